#include "game/tally/Tally.h"

// The gem in the GUI layer in its player's colour, shifted with its panel's
// slide; the winning gem's halo (a faint disc growing by 5 for every gem it
// absorbed, turning) where the gem itself stands.
void qvl_Object_obj_gem_Draw_64(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace Tally;
    const CValue parent(g.Self(GameVar::parent));
    const CValue colour = PanelColour(g, parent);
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    if (!Game_Equal(g.Self(GameVar::myPower), 0)) {
        g.Call(GameFn::draw_set_colour, colour);
        g.Call(GameFn::draw_set_alpha, 0.25);
        g.Script(qvl_Script_draw_circle_curve, x, y, 5 * g.Self(GameVar::myPower).Real(), g.Self(GameVar::b),
                 g.Self(GameVar::a), 360, 1, 0);
    }
    g.Call(GameFn::draw_set_alpha, 1);
    g.Call(GameFn::draw_set_colour, kWhite);
    g.Call(GameFn::draw_sprite_ext, g.Builtin(GameVar::sprite_index), g.Builtin(GameVar::image_index),
           x.Real() - PanelShift(g, parent), y, g.Builtin(GameVar::image_xscale), g.Builtin(GameVar::image_yscale), 0,
           colour, g.Builtin(GameVar::image_alpha));
}
