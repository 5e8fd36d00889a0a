/*
 * Draws the card's picture 128 pixels above its centre and the white recommendation 112 below it,
 * both centred. The font, alignment and colour stay set for later draws.
 */
#include "game/support/Game.h"

// The controller picture with its recommendation below.
void qvl_Object_obj_intro_controller_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    g.Call(GameFn::draw_sprite, GameSpr::spr_200, 0, x, y - 128);
    g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
    g.Call(GameFn::draw_set_halign, 1);
    g.Call(GameFn::draw_set_valign, 1);
    g.Call(GameFn::draw_set_colour, 16777215);
    g.Call(GameFn::draw_text, x, y + 112, "Controller Highly Recommended");
}
