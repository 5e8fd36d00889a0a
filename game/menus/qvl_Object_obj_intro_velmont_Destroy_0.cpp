#include "game/support/Game.h"

// Where there is no controller card, the author card is the last page: its
// removal fades slowly to the menu room.
void qvl_Object_obj_intro_velmont_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Truth(g.Global(GameVar::gConsole))) return;
    const CValue fade = g.Call(GameFn::instance_create, 0, 0, GameObj::obj_fade_black);
    g.SetVar(fade, GameVar::target, 2);
    g.SetVar(fade, GameVar::increment, 0.025);
}
