#include "game/support/Game.h"

#include <numbers>

// A floor tile under an arena piece: it starts 96 pixels below its rest
// height with a downward speed of 2 to 7, pulses from a random phase and
// wears the floor sprite of the level's tileset in a random frame.
void qvl_Object_obj_backfield_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::wave) = 0;
    g.Self(GameVar::doesFall) = 0;
    g.Call(GameFn::randomize);
    g.Self(GameVar::t) = g.Call(GameFn::irandom, 64);
    g.Self(GameVar::increment) = std::numbers::pi / 180;
    g.Self(GameVar::amplitude) = 8;
    g.SetBuiltin(GameVar::image_speed, 0);
    g.SetBuiltin(GameVar::image_index, 0);
    const double y = g.Builtin(GameVar::y).Real();
    g.SetBuiltin(GameVar::depth, g.Builtin(GameVar::room_height).Real() - y);
    g.Self(GameVar::m_y) = y + 96;
    g.Self(GameVar::o_y) = 0;
    g.Self(GameVar::o_y2) = 0;
    g.Self(GameVar::o_x) = 0;
    g.Self(GameVar::offset) = 2;
    g.Self(GameVar::target_y) = y + g.Call(GameFn::irandom, 8).Real();
    g.Self(GameVar::m_vspeed) = g.Call(GameFn::irandom_range, 2, 7);
    g.Self(GameVar::wave) = g.Call(GameFn::random, 1);
    g.SetBuiltin(GameVar::sprite_index, g.Var(g.Global(GameVar::tileSet), GameVar::tileFloor));
    g.SetBuiltin(GameVar::image_index, g.Call(GameFn::irandom, g.Builtin(GameVar::image_number).Real() - 1));
}
