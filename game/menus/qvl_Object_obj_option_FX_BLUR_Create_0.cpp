#include "game/menus/OptionsScreen.h"

// The "Blur Effect" row: an on/off flag for motion blur (FX_BLUR).
void qvl_Object_obj_option_FX_BLUR_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_RowCreate(g, "BOOL", "Blur Effect");
}
