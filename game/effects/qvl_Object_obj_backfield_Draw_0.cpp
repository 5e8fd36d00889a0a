#include "game/support/Game.h"

#include <cmath>

// The tile at its drawn height with its shake and sink, rippling when the
// wave effect is on (never the slip-node sprites 126, 128 and 129, which
// would show their seams); a wave cycle takes 1000 drawn frames.
void qvl_Object_obj_backfield_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue sprite = g.Builtin(GameVar::sprite_index);
    const double x = g.Builtin(GameVar::x).Real() + g.Self(GameVar::o_x).Real();
    const double y = g.Self(GameVar::m_y).Real() + g.Self(GameVar::o_y).Real() + g.Self(GameVar::o_y2).Real();
    const double s = sprite.Real();
    if (std::trunc(g.Global(GameVar::FX_WAVE).Real()) > 0 && !Game_Equal(s, 126) && !Game_Equal(s, 129) &&
        !Game_Equal(s, 128)) {
        g.Script(qvl_Script_draw_sprite_wave_ext, sprite, g.Builtin(GameVar::image_index), x, y, 0, 128, 2,
                 g.Self(GameVar::wave), 1, 1, g.Builtin(GameVar::image_blend), g.Builtin(GameVar::image_alpha), 32);
    } else {
        g.Call(GameFn::draw_sprite_ext, sprite, g.Builtin(GameVar::image_index), x, y, g.Builtin(GameVar::image_xscale),
               g.Builtin(GameVar::image_yscale), 0, g.Builtin(GameVar::image_blend), g.Builtin(GameVar::image_alpha));
    }
    g.Self(GameVar::wave) += 0.001;
    if (Game_GreaterEqual(g.Self(GameVar::wave).Real(), 1)) g.Self(GameVar::wave) = 0;
}
