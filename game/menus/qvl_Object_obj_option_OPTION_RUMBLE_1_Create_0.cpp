#include "game/menus/OptionsScreen.h"

// The "Controller 1 Rumble" row: vibration of gamepad device 0 on or off.
void qvl_Object_obj_option_OPTION_RUMBLE_1_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_RowCreate(g, "BOOL", "Controller 1 Rumble");
}
