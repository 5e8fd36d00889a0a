#include "game/support/Game.h"

// The pop-up over the window: a dark veil, a grey band that narrows while
// closing, "WARNING:", the message wrapped at 500 pixels, and the prompt
// with the A button in its gap (the prompt ends with that gap and
// " to continue >"), all fading with `as`.  It covers the whole GUI layer,
// which is the game area whatever the window's size (the start-up sets it),
// not the view's port, which on a window smaller than the game area is only
// part of it; the text, laid out for an area 1280 pixels wide, stands in the
// middle of the layer's width.
void qvl_Object_obj_parent_warning_Draw_64(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double w = g.Call(GameFn::display_get_gui_width).Real(), h = g.Call(GameFn::display_get_gui_height).Real();
    const double left = w / 2 - 640;
    const double as = g.Self(GameVar::as).Real();
    g.Call(GameFn::draw_set_colour, 0);
    g.Call(GameFn::draw_set_alpha, 0.9 - as);
    g.Call(GameFn::draw_rectangle, 0, 0, w, h, false);
    g.Call(GameFn::draw_set_colour, 4210752);
    g.Call(GameFn::draw_set_alpha, 0.9 - as);
    g.Call(GameFn::draw_rectangle, 0, h / 2 - 192 + 64 * as, w, h / 2 + 192 - 32 * as, false);
    g.Call(GameFn::draw_set_colour, 16777215);
    g.Call(GameFn::draw_set_alpha, 1 - as);
    g.Call(GameFn::draw_set_halign, 0);
    g.Call(GameFn::draw_set_valign, 1);
    g.Call(GameFn::draw_set_font, GameFont::fnt_2);
    g.Call(GameFn::draw_text, left + 400, h / 2 - 128, "WARNING:");
    g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
    g.Call(GameFn::draw_text_ext, left + 400, h / 2 - 72, g.Self(GameVar::myMessage), 28, 500);
    g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
    g.Call(GameFn::draw_set_halign, 2);
    g.Call(GameFn::draw_text, left + 700, h / 2 + 112, g.Self(GameVar::myPrompt));
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_178, 0, left + 566, h / 2 + 112, 0.5 + as / 2, 0.5 + as / 2, 0,
           16777215, 1 - as);
}
