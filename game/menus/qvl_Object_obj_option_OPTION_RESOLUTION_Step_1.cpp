#include "game/menus/OptionsScreen.h"

// Armed while the row holds the cursor; the row shows OPTION_RESOLUTION.
void qvl_Object_obj_option_OPTION_RESOLUTION_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_DeferredBeginStep(g, GameVar::OPTION_RESOLUTION);
}
