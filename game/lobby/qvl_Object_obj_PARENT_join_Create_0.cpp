#include "game/support/Game.h"

// A lobby panel starts twice as far from the room's centre as placed, held
// there until the menu controller releases it (moveTime).
void qvl_Object_obj_PARENT_join_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double x = g.Builtin(GameVar::x).Real();
    g.SetBuiltin(GameVar::x, x + (x - g.Builtin(GameVar::room_width).Real() / 2));
    g.Self(GameVar::moveTime) = 0;
    g.Self(GameVar::player_id) = 999;
}
