#include "game/support/Game.h"

namespace {

struct CardRow {
    int font;  // -1: `fnt_notice`
    double x, dy;
    const char* text;
};

// The key rows under the panel, top to bottom; the separator goes after the
// fourth.
constexpr CardRow kRows[] = {
    {10, 256, 64, "1 PLAYER ON KEYBOARD:"},
    {-1, 304, 112, "Player 1"},
    {-1, 352, 136, "     Movement:        Shooting:"},
    {-1, 352, 160, "       [W,A,S,D]             [Arrow Keys]"},
    {10, 256, 260, "2 PLAYERS ON KEYBOARD:"},
    {-1, 304, 308, "Player 1"},
    {-1, 352, 332, "     Movement:        Shooting:"},
    {-1, 352, 356, "       [W,A,S,D]             [G,V,B,N]"},
    {-1, 304, 396, "Player 2"},
    {-1, 352, 420, "     Movement:        Shooting:"},
    {-1, 352, 444, "       [I,J,K,L]                 [Arrow Keys]"},
};

}  // namespace

// The controls card: a dark panel, the picture with MOVEMENT and SHOOTING on
// either side, the title, and the keyboard bindings for one and two players.
// A card without a picture draws none.  Leaves white, alpha 1, `fnt_notice`,
// left and middle alignment.
//
// The card is a 1920 x 1080 room, shown smaller in smaller windows (two
// thirds at 1280 x 720).  Sampled texel by texel, the small notice font
// loses strokes one texel thin there ("Player 2" reads "Player 7", "G" reads
// "C"), so the texts are drawn with their textures filtered, which keeps
// every stroke at any scale; the picture is drawn before, unfiltered, so its
// pixel art stays sharp, and filtering is off again (as the game draws
// everything else) when the card is done.
void qvl_Object_obj_controls_temp_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double w = g.Builtin(GameVar::room_width).Real(), rh = g.Builtin(GameVar::room_height).Real();
    const double r = rh / 3;
    g.Call(GameFn::draw_set_colour, 0);
    g.Call(GameFn::draw_set_alpha, 0.6);
    g.Call(GameFn::draw_rectangle, 232, r + 40, 3 * w / 4 + 24, r + 516, false);
    g.Call(GameFn::draw_set_colour, 16777215);
    g.Call(GameFn::draw_set_alpha, 1);
    if (Game_GreaterEqual(g.Builtin(GameVar::sprite_index), 0)) g.Call(GameFn::draw_self);
    g.Call(GameFn::texture_set_interpolation, true);
    g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    const double quarter = g.Builtin(GameVar::sprite_width).Real() / 4;
    g.Script(qvl_Script_scr_textoutline, x - quarter, y - 96, 1, 1, "MOVEMENT", 1, 255, 255, 255);
    g.Script(qvl_Script_scr_textoutline, x + quarter, y - 96, 1, 1, "SHOOTING", 1, 255, 255, 255);
    g.Call(GameFn::draw_set_font, GameFont::fnt_2);
    g.Script(qvl_Script_scr_textoutline, w / 2, rh / 16, 1, 1, "CONTROLS", 3, 255, 255, 255);
    g.Call(GameFn::draw_set_halign, 0);
    g.Call(GameFn::draw_set_colour, 16777215);
    int font = -2;
    int drawn = 0;
    for (const CardRow& row : kRows) {
        if (row.font != font) {
            font = row.font;
            g.Call(GameFn::draw_set_font, font < 0 ? CValue(g.Global(GameVar::fnt_notice)) : CValue(font));
        }
        g.Call(GameFn::draw_text, row.x, r + row.dy, row.text);
        if (++drawn == 4) g.Call(GameFn::draw_line_width, 272, r + 218, 3 * w / 4 - 16, r + 218, 3);
    }
    g.Call(GameFn::texture_set_interpolation, false);
}
