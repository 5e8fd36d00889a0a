#include "game/support/Game.h"

// Rumbles the pad of the character's player for 20 steps (alarm 0 stops
// it), when the player has a pad and allows rumble.  Pad 0 rumbles like any
// other pad.
void qvl_Object_obj_char_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue pad(g.Global(GameVar::a_player_controller_assignment).Read(g.Self(GameVar::actual_id).Int()));
    if (!Game_GreaterEqual(pad, 0)) return;
    if (!Game_Truth(g.Global(GameVar::OPTION_RUMBLE).Read(pad.Int()))) return;
    g.SetBuiltin(GameVar::alarm, 20, 0);
    g.Call(GameFn::gamepad_set_vibration, pad, g.Global(GameVar::gRumbleStrength), g.Global(GameVar::gRumbleStrength));
}
