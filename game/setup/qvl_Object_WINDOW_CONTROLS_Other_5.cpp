#include "game/support/Game.h"

// Room end: the match room (6) and the room after a match (7) write the
// progress.
void qvl_Object_WINDOW_CONTROLS_Other_5(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    CValue room = g.Builtin(GameVar::room);
    if (Game_Equal(room, 6) || Game_Equal(room, 7)) g.Call(GameFn::event_user, 0);
}
