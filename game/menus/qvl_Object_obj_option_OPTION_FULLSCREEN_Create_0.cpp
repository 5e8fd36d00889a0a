/*
 * A boolean row made by the shared Options_RowCreate helper.
 */
#include "game/menus/OptionsScreen.h"

// The "FullScreen" row.
void qvl_Object_obj_option_OPTION_FULLSCREEN_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_RowCreate(g, "BOOL", "FullScreen");
}
