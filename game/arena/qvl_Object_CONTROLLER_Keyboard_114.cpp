#include "game/support/Game.h"

// F3 held, a debug shortcut: the next stage at once.
void qvl_Object_CONTROLLER_Keyboard_114(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Truth(g.Global(GameVar::RELEASE))) return;
    g.Call(GameFn::event_user, 0);
}
