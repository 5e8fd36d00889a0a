/*
 * Two helpers for scenes that arrive at a level: one reads the level's music from the tileset
 * instance named by a global, and the other spawns an expanding ring effect and sets it up.
 */
#include "game/worlds/Worlds_Arrival.h"

namespace {
constexpr double kFirstInstanceId = 100000;  // below: an object index, not an instance
}

std::optional<CValue> Worlds_LevelMusic(const CGameCode& g)
{
    const CCell tileset = g.Global(GameVar::tileSet);
    // The order matters here. Below 100000 the value is an object index, and instance_exists would
    // then only ask whether any instance of that object lives.
    if (!tileset.IsSet() || !Game_GreaterEqual(tileset.Real(), kFirstInstanceId) ||
        !g.Call(GameFn::instance_exists, tileset).Truth())
        return std::nullopt;
    return g.Var(tileset, GameVar::tileMusic);
}

CValue Worlds_MakeRing(const CGameCode& g, double x, double y, double r, double rInc, double width, double widthInc,
                       const CValue& colour)
{
    const CValue ring = g.Call(GameFn::instance_create, x, y, GameObj::obj_ring_expand);
    // These values are set after instance_create has already run the ring's Create, so they
    // override its defaults.
    g.SetVar(ring, GameVar::r, r);
    g.SetVar(ring, GameVar::rInc, rInc);
    g.SetVar(ring, GameVar::bones, 8);
    g.SetVar(ring, GameVar::angAdd, 360);
    g.SetVar(ring, GameVar::width, width);
    g.SetVar(ring, GameVar::widthInc, widthInc);
    g.SetVar(ring, GameVar::outline, 1);
    g.SetVar(ring, GameVar::colour, colour);
    return ring;
}
