#include "game/menus/OptionsScreen.h"

// The "Controller 4 Rumble" row: vibration of gamepad device 3 on or off.
void qvl_Object_obj_option_OPTION_RUMBLE_4_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_RowCreate(g, "BOOL", "Controller 4 Rumble");
}
