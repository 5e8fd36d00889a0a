#include "game/support/Game.h"

// The lobby's start prompt, made by the menu controller at (half the view
// width, 0) while the lobby is ready: it stands an eighth of a view below the
// lobby screen's top and bobs until START or Enter is pressed.  A LAN client
// waits for the server instead.
void qvl_Object_obj_start_lobby_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::didPress) = 0;
    g.Self(GameVar::warned) = 0;
    g.Self(GameVar::load_time) = 0;
    g.Self(GameVar::triggerLoad) = 1;
    g.Self(GameVar::total_pause_time) = Game_Equal(g.Builtin(GameVar::os_type), 15) ? 60 : 40;
    g.Self(GameVar::messageText) = "PRESS START/ENTER TO CONTINUE";
    if (Game_Truth(g.Global(GameVar::gConsole))) g.Self(GameVar::messageText) = "PRESS START TO CONTINUE";
    if (g.Global(GameVar::gNetworked).Int() > 0 && !Game_Truth(g.Global(GameVar::gServer)))
        g.Self(GameVar::messageText) = "Waiting for Server.";
    g.Self(GameVar::t) = g.Call(GameFn::irandom, 359);
    g.Self(GameVar::shifty) = 0;
    const double hview = g.Builtin(GameVar::view_hview, 0).Real();
    g.SetBuiltin(GameVar::y, hview / 8 + hview);
    g.Self(GameVar::yy) = g.Builtin(GameVar::y);
    g.Self(GameVar::yyy) = g.Builtin(GameVar::y);
    g.Self(GameVar::increment) = g.Call(GameFn::degtorad, 6);
    g.Self(GameVar::amplitude) = 8;
    g.Self(GameVar::widthThing) = 0;
    g.Self(GameVar::acceptText) = g.Call(GameFn::choose, "EXCELLENT DECISION", "LET'S GO", "ALLONS-Y", "3 - 2 - 1 -");
}
