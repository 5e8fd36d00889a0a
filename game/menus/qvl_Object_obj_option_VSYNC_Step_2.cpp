#include "game/menus/OptionsScreen.h"

// The value goes into OPTION_VSYNC at once; the display is reset with it once
// the cursor has left the row with a value other than the one last applied.
void qvl_Object_obj_option_VSYNC_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Options_DeferredEndStep(g, GameVar::OPTION_VSYNC)) return;
    g.Self(GameVar::thing) = 0;
    g.Self(GameVar::originalValue) = g.Self(GameVar::value);
    g.Call(GameFn::display_reset, g.Global(GameVar::OPTION_AA), g.Global(GameVar::OPTION_VSYNC));
}
