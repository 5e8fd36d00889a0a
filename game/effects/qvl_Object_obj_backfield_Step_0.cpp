#include "game/support/Game.h"

#include <cmath>

namespace {

constexpr double kNoone = -4;

// A shake offset: back to rest when it is off rest, else a random value
// within +-offset/2.
void Shake(CGameCode& g, const LinkNameRecord& var)
{
    if (std::trunc(g.Self(var).Real()) != 0) {
        g.Self(var) = 0;
        return;
    }
    const double offset = g.Self(GameVar::offset).Real();
    const double range = std::trunc(offset - std::fmod(offset, 2));
    g.Self(var) = g.Call(GameFn::irandom, range).Real() - offset / 2;
}

}  // namespace

// While its piece is there the tile eases to its rest height; without it the
// tile breaks into four pieces during play, or falls and fades once the round
// has a winner.  A falling node's tile shakes and sinks once two characters
// or fewer are left.
void qvl_Object_obj_backfield_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    if (g.Call(GameFn::instance_place, x, y, GameObj::obj_PARENT_arena).Real() != kNoone) {
        const double my = g.Self(GameVar::m_y).Real(), target = g.Self(GameVar::target_y).Real();
        g.Self(GameVar::m_y) = g.Script(qvl_Script_scr_steptowards, my, target, std::fabs(my - target) / 4);
        g.Self(GameVar::m_vspeed) = g.Script(qvl_Script_scr_steptowards, g.Self(GameVar::m_vspeed), 0, 0.1);
    } else if (!Game_Truth(g.Call(GameFn::instance_exists, GameObj::WINNER)) &&
               Game_Equal(g.Builtin(GameVar::vspeed).Real(), 0)) {
        g.Call(GameFn::instance_create, x - 12, y - 12, GameObj::obj_backfield_small);
        g.Call(GameFn::instance_create, x + 12, y - 12, GameObj::obj_backfield_small);
        g.Call(GameFn::instance_create, x - 12, y + 12, GameObj::obj_backfield_small);
        g.Call(GameFn::instance_create, x + 12, y + 12, GameObj::obj_backfield_small);
        g.Call(GameFn::instance_destroy);
    } else {
        g.Self(GameVar::m_vspeed) += 0.5;
        g.SetBuiltin(GameVar::image_xscale, g.Builtin(GameVar::image_xscale).Real() - 0.01);
        g.SetBuiltin(GameVar::image_yscale, g.Builtin(GameVar::image_yscale).Real() - 0.01);
        g.SetBuiltin(GameVar::image_alpha, g.Builtin(GameVar::image_alpha).Real() - 0.01);
    }
    if (std::trunc(g.Self(GameVar::doesFall).Real()) > 0 &&
        Game_LessEqual(g.Call(GameFn::instance_number, GameObj::obj_char).Real(), 2)) {
        Shake(g, GameVar::o_x);
        Shake(g, GameVar::o_y);
        g.Self(GameVar::o_y2) += 0.25;
        g.Self(GameVar::offset) += 0.025;
    }
}
