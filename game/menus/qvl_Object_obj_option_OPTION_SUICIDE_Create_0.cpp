#include "game/menus/OptionsScreen.h"

// The "Walk off Ledges" row: an on/off flag for walking off ledges (OPTION_SUICIDE).
void qvl_Object_obj_option_OPTION_SUICIDE_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_RowCreate(g, "BOOL", "Walk off Ledges");
}
