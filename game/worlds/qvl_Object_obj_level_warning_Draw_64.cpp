#include "game/worlds/Worlds_Warning.h"

using namespace Warning;

// On the GUI layer, in its pixels (view 0's port has the layer's size): the
// banner across the middle; in approach mode the world's picture, the
// loader's track and the loader (once full it bursts outwards), "APPROACHING
// DESTINATION" and the world's name in white; in warning mode "WARNING" and
// "ANOMALOUS DESTINATION DETECTED" in red with the blinking prompt under
// them; then the black cover.
void qvl_Object_obj_level_warning_Draw_64(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double w = g.Builtin(GameVar::view_wport, 0).Real(), h = g.Builtin(GameVar::view_hport, 0).Real();
    g.Call(GameFn::draw_set_alpha, g.Self(GameVar::bannerAlpha));
    g.Call(GameFn::draw_set_colour, g.Self(GameVar::drawColour));
    g.Call(GameFn::draw_rectangle, 0, h / 2 - 64, w, h / 2 + 88, false);
    g.Call(GameFn::draw_set_halign, 1);
    g.Call(GameFn::draw_set_valign, 1);
    g.Call(GameFn::draw_set_alpha, g.Self(GameVar::textAlpha));
    if (Game_Equal(g.Self(GameVar::messageState), kApproachMode)) {
        g.Call(GameFn::draw_set_colour, g.Self(GameVar::drawColour));
        const int pack = g.Global(GameVar::levelPointer).Int();
        const double loader = g.Self(GameVar::loaderRing).Real();
        const double scale = 3 + loader / 720;
        g.Call(GameFn::draw_sprite_ext, g.Self(GameVar::a_worldSprites).Read(pack), 0, w / 2, h / 2, scale, scale, 0,
               g.Self(GameVar::drawColour), 0.25);
        g.Script(qvl_Script_draw_circle_curve, w / 2, h / 2, 256, 48, 90, 360, 4, 1);
        if (Game_LessEqual(loader, 360)) {
            g.Script(qvl_Script_draw_circle_curve, w / 2, h / 2, 256, 48, 90, loader, 24, 1);
        } else {
            // Once full the loader grows outwards; its width, 24 - (loader + 360)
            // / 10, is negative, which the arc takes as a band of that
            // thickness with its edges swapped.
            g.Script(qvl_Script_draw_circle_curve, w / 2, h / 2, 256 + loader - 360, 48, 90, 360,
                     24 - (loader + 360) / 10, 1);
        }
        g.Call(GameFn::draw_set_colour, kWhite);
        g.Call(GameFn::draw_set_font, GameFont::fnt_2);
        g.Call(GameFn::draw_text, w / 2, h / 2 - 16, "APPROACHING DESTINATION");
        g.Call(GameFn::draw_set_font, GameFont::fnt_10);
        g.Call(GameFn::draw_text, w / 2, h / 2 + 16, g.Self(GameVar::a_worldNames).Read(pack));
        g.Call(GameFn::draw_set_font, GameFont::fnt_8);
    } else if (Game_Equal(g.Self(GameVar::messageState), kWarningMode)) {
        g.Call(GameFn::draw_set_colour, g.Self(GameVar::drawColour));
        g.Call(GameFn::draw_set_font, GameFont::fnt_2);
        g.Call(GameFn::draw_text, w / 2, h / 2 - 16, "WARNING");
        g.Call(GameFn::draw_set_font, GameFont::fnt_10);
        g.Call(GameFn::draw_text, w / 2, h / 2 + 16, "ANOMALOUS DESTINATION DETECTED");
        g.Call(GameFn::draw_set_alpha, 1);
        g.Call(GameFn::draw_set_font, GameFont::fnt_8);
        g.Call(GameFn::draw_text, w / 2, h / 2 + 48, g.Self(GameVar::inputString).Read(g.Self(GameVar::blinkState).Int()));
    }
    g.Call(GameFn::draw_set_alpha, g.Self(GameVar::fadeInAlpha));
    g.Call(GameFn::draw_set_colour, 0);
    g.Call(GameFn::draw_rectangle, 0, 0, g.Builtin(GameVar::view_wview, 0), g.Builtin(GameVar::view_hview, 0), false);
    g.Call(GameFn::draw_set_alpha, 1);
    g.Call(GameFn::draw_set_colour, kWhite);
}
