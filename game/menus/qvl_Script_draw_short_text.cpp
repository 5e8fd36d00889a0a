#include "game/support/Game.h"

// Stand-in until the menus' short-text drawing: the text, cut to its first
// argument3 characters followed by "..." when it is longer, drawn white at
// (argument1, argument2), left-aligned and vertically centred, without the
// outline.
RValue* qvl_Script_draw_short_text(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    CValue text(g.Arg(0));
    const CValue longest(g.Arg(3));
    if (Game_Greater(g.Call(GameFn::string_length, text), longest))
        text = CValue(g.Call(GameFn::string_copy, text, 1, longest)) + CValue("...");
    g.Call(GameFn::draw_set_halign, 0);
    g.Call(GameFn::draw_set_valign, 1);
    g.Call(GameFn::draw_set_colour, 16777215);
    g.Call(GameFn::draw_text, CValue(g.Arg(1)), CValue(g.Arg(2)), text);
    return g.Return();
}
