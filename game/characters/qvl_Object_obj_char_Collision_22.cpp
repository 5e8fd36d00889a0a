#include "game/characters/Character_Arrival.h"

// Arrival on an ordinary node: the character stops on its centre, unless
// a side marker is near or another character is one step ahead (the bump
// with it decides).  Arriving ends a fall-node rumble.
void qvl_Object_obj_char_Collision_22(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Arrival::ClearOfSideMarkers(g)) return;
    const double d = std::max(g.Self(GameVar::movespeed).Real(), g.Self(GameVar::movespeedFinal).Real());
    const CValue direction = g.Builtin(GameVar::direction);
    if (g.Call(GameFn::place_meeting, g.Builtin(GameVar::x).Real() + g.Call(GameFn::lengthdir_x, d, direction).Real(),
               g.Builtin(GameVar::y).Real() + g.Call(GameFn::lengthdir_y, d, direction).Real(), GameObj::obj_char)
            .Truth())
        return;
    if (!Arrival::Approaching(g)) return;
    Arrival::Settle(g);
    g.Self(GameVar::onFallNode) = 0;
    if (g.Self(GameVar::onFallRumble).Truth()) {
        g.Self(GameVar::onFallRumble) = 0;
        const CValue pad(g.Global(GameVar::a_player_controller_assignment).Read(g.Self(GameVar::actual_id).Int()));
        if (Game_GreaterEqual(pad, 0)) g.Call(GameFn::gamepad_set_vibration, pad, 0, 0);
    }
    g.Self(GameVar::playerState) = 0;
    Arrival::CornerTurn(g);
}
