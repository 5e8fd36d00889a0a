#include "game/support/Game.h"

#include <cmath>

// scr_textoutline(x, y, halign, valign, text, offset, red, green, blue): the
// text with a hard black outline: eight black copies around the position,
// then the text in the colour given.  Alignment and draw colour stay as set.
RValue* qvl_Script_scr_textoutline(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const double x = g.Arg(0).Real(), y = g.Arg(1).Real(), o = g.Arg(5).Real();
    g.Call(GameFn::draw_set_halign, g.Arg(2));
    g.Call(GameFn::draw_set_valign, g.Arg(3));
    g.Call(GameFn::draw_set_colour, 0);
    // Left, right, above, below, then the four corners.
    static const int kAround[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : kAround) {
        const double dx = d[0] < 0 ? x - o : d[0] > 0 ? x + o : x;
        const double dy = d[1] < 0 ? y - o : d[1] > 0 ? y + o : y;
        g.Call(GameFn::draw_text, dx, dy, g.Arg(4));
    }
    g.Call(GameFn::draw_set_colour, g.Call(GameFn::make_colour_rgb, std::trunc(g.Arg(6).Real()),
                                           std::trunc(g.Arg(7).Real()), std::trunc(g.Arg(8).Real())));
    g.Call(GameFn::draw_text, x, y, g.Arg(4));
    return g.Return();
}
