#include "game/support/Game.h"
#include "game/victory/Victory.h"

using namespace Victory;

// The winning line in red, 3 pixels wide across the room, 16 pixels higher
// for every point the match asks for; the white band across the upper part
// of the room; then the interface font at full opacity for the markers'
// phrases.  The slots' flags stay as the gems raised them: a marker rises
// once its gem has stood at the line, whatever the order the gems and this
// display draw in.
void qvl_Object_WINCONTROL_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_set_colour, kRed);
    g.Call(GameFn::draw_set_alpha, 0.75);
    g.Self(GameVar::i_temp) = kLineBase - g.Global(GameVar::win_score).Real() * kPixelsPerPoint;
    const CValue line(g.Self(GameVar::i_temp));
    g.Call(GameFn::draw_line_width, 0, line, g.Builtin(GameVar::room_width), line, 3);
    g.Call(GameFn::draw_set_colour, kWhite);
    const double fifth = g.Builtin(GameVar::room_height).Real() / 5;
    g.Call(GameFn::draw_rectangle, 0, fifth - 24, g.Builtin(GameVar::room_width), fifth + 88, false);
    g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
    g.Call(GameFn::draw_set_alpha, 1);
}
