#include "game/worlds/Worlds_Arrival.h"

namespace {
constexpr double kFirstInstanceId = 100000;  // below: an object index, not an instance
}

std::optional<CValue> Worlds_LevelMusic(const CGameCode& g)
{
    const CCell tileset = g.Global(GameVar::tileSet);
    if (!tileset.IsSet() || !Game_GreaterEqual(tileset.Real(), kFirstInstanceId) ||
        !g.Call(GameFn::instance_exists, tileset).Truth())
        return std::nullopt;
    return g.Var(tileset, GameVar::tileMusic);
}
