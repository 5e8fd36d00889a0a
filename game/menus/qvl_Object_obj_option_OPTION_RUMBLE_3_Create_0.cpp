#include "game/menus/OptionsScreen.h"

// The "Controller 3 Rumble" row: vibration of gamepad device 2 on or off.
void qvl_Object_obj_option_OPTION_RUMBLE_3_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_RowCreate(g, "BOOL", "Controller 3 Rumble");
}
