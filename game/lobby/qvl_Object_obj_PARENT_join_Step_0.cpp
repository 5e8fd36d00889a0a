#include "game/support/Game.h"

// Released, a panel closes a fifth of the way to the room's centre a step.
void qvl_Object_obj_PARENT_join_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double centre = g.Builtin(GameVar::room_width).Real() / 2, x = g.Builtin(GameVar::x).Real();
    if (Game_Truth(g.Self(GameVar::moveTime)) && Game_NotEqual(x, centre)) g.SetBuiltin(GameVar::x, (4 * x + centre) / 5);
}
