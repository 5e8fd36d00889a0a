#include "game/menus/OptionsScreen.h"

// The "SFX Level" row: a level 0 to 100 with a slider.
void qvl_Object_obj_option_OPTION_AUDIO_SFX_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_RowCreate(g, "INT", "SFX Level");
}
