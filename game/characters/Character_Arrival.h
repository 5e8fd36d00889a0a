#pragma once
// What the character's two node collisions share: the side-marker distance
// test, the approach test and the corner turn after arriving.

#include <algorithm>

#include "game/support/Game.h"

namespace Arrival {

constexpr int kBouncer = GameObj::obj_bouncer, kBouncerSide = GameObj::obj_bouncer_side;

// Far enough (32 pixels or more) from the nearest side marker; with none in
// the room the distance is 1,000,000 and the test passes.
inline bool ClearOfSideMarkers(CGameCode& g)
{
    const CValue side = g.Call(GameFn::instance_nearest, g.Builtin(GameVar::x), g.Builtin(GameVar::y), kBouncerSide);
    return Game_GreaterEqual(g.Call(GameFn::distance_to_object, side), 32);
}

// Within 2 pixels of the node and heading for its centre on either axis.
inline bool Approaching(CGameCode& g)
{
    if (!Game_Less(g.Call(GameFn::distance_to_object, g.BuiltinOf(TARGET_OTHER, GameVar::id)), 2)) return false;
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    const double nx = g.BuiltinOf(TARGET_OTHER, GameVar::x).Real(), ny = g.BuiltinOf(TARGET_OTHER, GameVar::y).Real();
    const double hspeed = g.Builtin(GameVar::hspeed).Real(), vspeed = g.Builtin(GameVar::vspeed).Real();
    return (Game_Greater(x, nx) && Game_Less(hspeed, 0)) || (Game_Less(x, nx) && Game_Greater(hspeed, 0)) ||
           (Game_Greater(y, ny) && Game_Less(vspeed, 0)) || (Game_Less(y, ny) && Game_Greater(vspeed, 0));
}

// On a corner bouncer's node, frame 0 turns a character that came moving
// left downwards and one that came moving up to the right.
inline void CornerTurn(CGameCode& g)
{
    g.Self(GameVar::o_bounceBlock) =
        g.Call(GameFn::instance_position, g.Builtin(GameVar::x), g.Builtin(GameVar::y), kBouncer);
    const CValue bouncer(g.Self(GameVar::o_bounceBlock));
    if (Game_Equal(bouncer, -4) || g.BuiltinOf(Game_Target(bouncer), GameVar::image_index).Int() != 0) return;
    const CValue arrived(g.Self(GameVar::direction_t));
    if (Game_Equal(arrived, 180)) {
        g.SetBuiltin(GameVar::direction, 270);
        g.SetBuiltin(GameVar::speed, g.Self(GameVar::movespeed));
    } else if (Game_Equal(arrived, 90)) {
        g.SetBuiltin(GameVar::direction, 0);
        g.SetBuiltin(GameVar::speed, g.Self(GameVar::movespeed));
    }
}

// The arrival both node kinds share before their own parts: the arrival
// direction, the node's centre as target and position, and a resting speed.
inline void Settle(CGameCode& g)
{
    g.Self(GameVar::direction_t) = g.Builtin(GameVar::direction);
    const CValue nx = g.BuiltinOf(TARGET_OTHER, GameVar::x), ny = g.BuiltinOf(TARGET_OTHER, GameVar::y);
    g.Self(GameVar::target_x) = nx;
    g.Self(GameVar::target_y) = ny;
    g.SetBuiltin(GameVar::speed, 0);
    g.SetBuiltin(GameVar::x, nx);
    g.SetBuiltin(GameVar::y, ny);
    g.Self(GameVar::is_travelling) = 0;
    g.Self(GameVar::did_bounce) = 0;
    g.Self(GameVar::hit_mark) = 999;
    g.Self(GameVar::did_bounce_block) = 0;
    g.Self(GameVar::target) = g.BuiltinOf(TARGET_OTHER, GameVar::id);
}

}  // namespace Arrival
