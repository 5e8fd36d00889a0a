#include "game/menus/OptionsScreen.h"

// The console platform's options room is seen at the game's chosen size, its page in the middle.
void qvl_Room_OPTIONS_CONSOLE_Create(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_ViewOnPage(g);
}
