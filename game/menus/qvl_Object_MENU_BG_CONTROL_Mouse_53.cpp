#include "game/support/Game.h"

// A click anywhere on the main screen sends out a ring from the pointer.
void qvl_Object_MENU_BG_CONTROL_Mouse_53(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Equal(g.Global(GameVar::LEVEL_STATE), "MAIN")) return;
    const CValue ring = g.Call(GameFn::instance_create, g.Builtin(GameVar::mouse_x), g.Builtin(GameVar::mouse_y),
                               GameObj::obj_ring_expand);
    g.SetVar(ring, GameVar::r, 0);
    g.SetVar(ring, GameVar::rInc, 10);
    g.SetVar(ring, GameVar::bones, 8);
    g.SetVar(ring, GameVar::angAdd, 360);
    g.SetVar(ring, GameVar::width, 10);
    g.SetVar(ring, GameVar::widthInc, 1);
    g.SetVar(ring, GameVar::outline, 1);
}
