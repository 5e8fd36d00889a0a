#include "game/menus/OptionsScreen.h"

// The "ScreenShake" row: an on/off flag for screen shake (OPTION_SHAKE).
void qvl_Object_obj_option_OPTION_SHAKE_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_RowCreate(g, "BOOL", "ScreenShake");
}
