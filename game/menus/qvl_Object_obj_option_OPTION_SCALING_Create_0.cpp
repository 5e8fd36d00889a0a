#include "game/menus/OptionsScreen.h"

// The "Game Area Scaling" row: -1 (Auto), 0 (1x) or 1 (2x), as its skin names them.
void qvl_Object_obj_option_OPTION_SCALING_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_ListCreate(g, "Game Area Scaling", -1, 1);
}
