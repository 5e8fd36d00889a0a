#include "game/menus/OptionsScreen.h"

// The "Resolution" row: -1 (the display's own size) or one of the first five
// sizes of display_supported, applied once the cursor has left the row.
void qvl_Object_obj_option_OPTION_RESOLUTION_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_ListCreate(g, "Resolution", -1, 4);
    Options_DeferredCreate(g, GameVar::OPTION_RESOLUTION);
    g.Self(GameVar::changed) = 0;
}
