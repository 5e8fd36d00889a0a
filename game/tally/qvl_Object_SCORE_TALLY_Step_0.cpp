#include "game/tally/Tally.h"

// A confirm press (Return or a gamepad's face button), once every panel has
// run the award and unless a match point is being played out, checks for a
// match winner and, with none, moves the match controller to the next stage.
// A LAN client waits for the server's next stage instead.
void qvl_Object_SCORE_TALLY_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace Tally;
    constexpr int kReturn = 13, kGpFace1 = 32769;
    if (Game_Truth(g.Global(GameVar::gNetworked)) && !Game_Truth(g.Global(GameVar::gServer))) return;
    const bool confirm = g.Script(qvl_Script_scr_checkAllControllers, kGpFace1).Truth() ||
                         g.Call(GameFn::keyboard_check_pressed, kReturn).Truth();
    if (!confirm) return;
    // Waits for the award on the panels that exist: a tally with fewer
    // panels than joined players must still be able to end.
    const CValue panels = g.Call(GameFn::instance_number, kPanel);
    if (!Game_GreaterEqual(g.Self(GameVar::doneCount2), panels) || !Game_Truth(g.Self(GameVar::canSkip))) return;
    g.Call(GameFn::event_user, 0);
    if (Game_Truth(g.Self(GameVar::test))) return;
    for (CInstance* controller : g.With(kController)) {
        (void)controller;
        g.Call(GameFn::event_user, 0);
    }
}
