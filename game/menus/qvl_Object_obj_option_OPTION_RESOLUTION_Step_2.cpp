#include "game/menus/OptionsScreen.h"

// The value goes into OPTION_RESOLUTION at once; the window and the application
// surface take the size once the cursor has left the row with a value other
// than the one last applied.  The size chosen is kept in display_width and
// display_height; the effective size of start-up stays as it was.
void qvl_Object_obj_option_OPTION_RESOLUTION_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Options_DeferredEndStep(g, GameVar::OPTION_RESOLUTION)) return;
    const CValue value = g.Self(GameVar::value);
    if (Game_Equal(value, -1)) {
        g.Global(GameVar::display_height) = g.Call(GameFn::display_get_height);
        g.Global(GameVar::display_width) = g.Call(GameFn::display_get_width);
    } else {
        const int32_t row = value.Int();
        g.Global(GameVar::display_width) = g.Global(GameVar::display_supported).Read(row, 0);
        g.Global(GameVar::display_height) = g.Global(GameVar::display_supported).Read(row, 1);
    }
    g.Call(GameFn::window_set_size, g.Global(GameVar::display_width), g.Global(GameVar::display_height));
    g.Call(GameFn::surface_resize, g.Builtin(GameVar::application_surface), g.Global(GameVar::display_width),
           g.Global(GameVar::display_height));
    g.Self(GameVar::thing) = 0;
    g.Call(GameFn::display_reset, g.Global(GameVar::OPTION_AA), g.Global(GameVar::OPTION_VSYNC));
    g.Self(GameVar::originalValue) = value;
}
