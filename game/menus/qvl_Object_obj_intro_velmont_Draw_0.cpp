/*
 * Sets the font, centred alignment and white, then draws the line at the instance's position,
 * which its create event places mid-page.
 */
#include "game/support/Game.h"

// The author's credit line, centred on the card.
void qvl_Object_obj_intro_velmont_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
    g.Call(GameFn::draw_set_halign, 1);
    g.Call(GameFn::draw_set_valign, 1);
    g.Call(GameFn::draw_set_colour, 16777215);
    g.Call(GameFn::draw_text, g.Builtin(GameVar::x), g.Builtin(GameVar::y), "A game by Velmont");
}
