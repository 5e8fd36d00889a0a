/*
 * Ends the game when F4 is pressed while Alt is held.
 */
#include "game/support/Game.h"

// Alt+F4 ends the game.
void qvl_Object_PAUSE_MENU_KeyPress_115(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (g.Call(GameFn::keyboard_check, 18).Truth()) g.Call(GameFn::game_end);
}
