#include "game/support/Game.h"

// draw_short_text(text, x, y, max_length): the text in white with a black
// outline, left-aligned and centred vertically on (x, y); a text longer than
// max_length characters shows its first max_length characters and "...".
RValue* qvl_Script_draw_short_text(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    CValue s("");
    if (Game_LessEqual(g.Call(GameFn::string_length, g.Arg(0)), g.Arg(3))) {
        s = CValue(g.Arg(0));
    } else {
        const double limit = g.Arg(3).Real() + 1;
        for (double i = 1; Game_Less(i, limit); i += 1) *s.Get() += g.Call(GameFn::string_char_at, g.Arg(0), i);
        *s.Get() += "...";
    }
    g.Script(qvl_Script_scr_textoutline, g.Arg(1), g.Arg(2), 0, 1, s, 1, 255, 255, 255);
    return g.Return();
}
