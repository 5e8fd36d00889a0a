#include "game/menus/OptionsScreen.h"

// A level row makes its slider once, on the line under it, with the track
// from x 640 to x 896.
void qvl_Object_obj_PARENT_option_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace OptionsScreen;
    if (!Options_IsNoone(g.Self(GameVar::sliderChild)) || !Game_Equal(g.Self(GameVar::valueType), "INT")) return;
    g.Self(GameVar::sliderChild) = g.Call(GameFn::instance_create, 768, g.Builtin(GameVar::y).Real() + 32, kSlider);
    const CValue slider = g.Self(GameVar::sliderChild);
    g.SetVar(slider, GameVar::xMin, 640);
    g.SetVar(slider, GameVar::xMax, 896);
    g.SetVar(slider, GameVar::optParent, g.Builtin(GameVar::id));
}
