#include "game/menus/OptionsScreen.h"

// The "VSync" row, applied once the cursor has left the row.
void qvl_Object_obj_option_VSYNC_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_RowCreate(g, "BOOL", "VSync");
    Options_DeferredCreate(g, GameVar::OPTION_VSYNC);
}
