/*
 * Draws the start prompt each frame from the state its Step event keeps: a dark band whose
 * half-width grows toward half the view, and one line of text at the bobbing height yyy, where the
 * didPress flag swaps the prompt for the acceptance line.
 */
#include "game/support/Game.h"

// A translucent band widening to the view's width, and on it the prompt (the
// START button's picture on the console) or, once pressed, the acceptance.
void qvl_Object_obj_start_lobby_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    const double half = g.Self(GameVar::widthThing).Real();
    g.Call(GameFn::draw_set_alpha, 0.25);
    g.Call(GameFn::draw_set_colour, g.Call(GameFn::make_colour_rgb, 11, 4, 11));
    g.Call(GameFn::draw_rectangle, x - half, y - 48, x + half, y + 48, false);
    // The band eases a tenth of the remaining gap each draw, and it is drawn from the value read
    // before this update: in a 1280-wide view the half-width goes 0, 64, 121.6.
    g.Self(GameVar::widthThing) =
        g.Call(GameFn::lerp, g.Self(GameVar::widthThing), g.Builtin(GameVar::view_wview, 0).Real() / 2, 0.1);
    g.Call(GameFn::draw_set_alpha, 1);
    g.Call(GameFn::draw_set_colour, 16777215);
    const CValue yyy(g.Self(GameVar::yyy));
    if (Game_Truth(g.Self(GameVar::didPress))) {
        g.Script(qvl_Script_scr_textoutline, x, yyy, 1, 1, g.Self(GameVar::acceptText), 1, 255, 255, 255);
    } else if (Game_Equal(g.Builtin(GameVar::os_type), 15)) {
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_178, 4, x - 25, yyy, 0.55, 0.55, 0, 16777215, 1);
        g.Script(qvl_Script_scr_textoutline, x - 58, yyy, 2, 1, "PRESS", 1, 255, 255, 255);
        g.Script(qvl_Script_scr_textoutline, x + 11, yyy, 0, 1, "TO CONTINUE", 1, 255, 255, 255);
    } else {
        g.Script(qvl_Script_scr_textoutline, x, yyy, 1, 1, g.Self(GameVar::messageText), 1, 255, 255, 255);
    }
}
