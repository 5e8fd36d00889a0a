#include "game/menus/PauseMenu.h"

// Opens the pause: a running game becomes paused by a player (a lost
// controller or the console's own pause keep the state their caller set),
// the pads stop rumbling, and everything else around the room stops.
void qvl_Object_PAUSE_MENU_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Global(GameVar::gPauseState), 0)) g.Global(GameVar::gPauseState) = 1;
    g.Self(GameVar::kickTimer) = 0;
    for (int32_t pad = 0; pad < 4; ++pad)
        if (g.Call(GameFn::gamepad_is_connected, pad).Truth()) g.Call(GameFn::gamepad_set_vibration, pad, 0, 0);
    PauseMenu_SessionEvent(g, "PlayerSessionPause");
    const double w = g.Builtin(GameVar::room_width).Real(), h = g.Builtin(GameVar::room_height).Real();
    g.Call(GameFn::instance_deactivate_region, -0.5 * w, -0.5 * h, 3 * w, 3 * h, true, true);
    // The console account object keeps running while the match is paused:
    // it notices the host signing back in (which ends a pause for a signed-out
    // host) and the system suspending the game.
    g.Call(GameFn::instance_activate_object, GameObj::obj_xboxOne);
}
