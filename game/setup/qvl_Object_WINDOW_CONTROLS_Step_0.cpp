#include <cmath>

#include "game/support/Game.h"

namespace {

// One unit a step back towards 0 (a value within the epsilon of 0 stays).
void Settle(CCell displacement)
{
    if (Game_Greater(displacement, 0))
        displacement -= 1;
    else if (Game_Less(displacement, 0))
        displacement += 1;
}

}  // namespace

// The debug keys of development builds, and the shake of the "WIN" room's
// view: a shake started with shake_time 1 and shake_count n shakes on n + 1
// steps, then the view settles back by one unit a step.
void qvl_Object_WINDOW_CONTROLS_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Line(2);
    if (!Game_Truth(g.Global(GameVar::RELEASE))) {
        if (Game_Truth(g.Call(GameFn::keyboard_check_pressed, 122)))  // F11
            g.Global(GameVar::DEBUG) = Game_Truth(g.Global(GameVar::DEBUG)) ? 0 : 1;
        if (Game_Truth(g.Call(GameFn::keyboard_check_pressed, 121)))  // F10
            g.Global(GameVar::DEMO) = Game_Truth(g.Global(GameVar::DEMO)) ? 0 : 1;
    }

    g.Line(8);
    CValue name = g.Call(GameFn::room_get_name, g.Builtin(GameVar::room));
    if (!Game_Equal(name, "WIN")) return;

    Settle(g.Self(GameVar::yDisplacement));
    Settle(g.Self(GameVar::xDisplacement));

    g.Line(12);
    if (std::trunc(g.Self(GameVar::shake_time).Real()) > 0 && std::trunc(g.Global(GameVar::OPTION_SHAKE).Real()) > 0) {
        g.Script(qvl_Script_scr_screenshake);
        if (Game_Greater(g.Self(GameVar::shake_count), 0))
            g.Self(GameVar::shake_count) -= 1;
        else
            g.Self(GameVar::shake_time) = 0;
    }

    g.SetBuiltin(GameVar::view_xview, CValue(g.Self(GameVar::xDisplacement)), 0);
    g.SetBuiltin(GameVar::view_yview, CValue(g.Self(GameVar::yDisplacement)), 0);
}
