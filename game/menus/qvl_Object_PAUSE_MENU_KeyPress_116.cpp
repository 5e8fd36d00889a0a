#include "game/support/Game.h"

// F5: the next room, a development shortcut that release builds turn off.
void qvl_Object_PAUSE_MENU_KeyPress_116(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Truth(g.Global(GameVar::RELEASE))) g.Call(GameFn::room_goto_next);
}
