#pragma once
// What the destination warning (room 5) and the victory room's moon share:
// the level's music, read from the tileset instance the world map chose.

#include "game/support/Game.h"

// The music sound of the tileset instance named by the global `tileSet`, or
// nothing when `tileSet` names no live instance (a room entered without a
// world chosen): the callers then leave the level's music alone rather than
// act on sound 0.
std::optional<CValue> Worlds_LevelMusic(const CGameCode& g);
