#include "game/menus/OptionsScreen.h"

// The "Wave Effect" row: an on/off flag for the wave effect (FX_WAVE).
void qvl_Object_obj_option_FX_WAVE_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_RowCreate(g, "BOOL", "Wave Effect");
}
