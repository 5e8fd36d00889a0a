#include "game/menus/OptionsScreen.h"

// The "3D Background Precision" row: 1 (whole quads) to 10 (cells a tenth of
// a side).
void qvl_Object_obj_option_BACKGROUND_PRECISION_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_ListCreate(g, "3D Background Precision", 1, 10);
}
