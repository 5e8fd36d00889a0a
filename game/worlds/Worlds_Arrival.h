#pragma once
// What the destination warning (room 5) and the victory room's moon share:
// the level's music, read from the tileset instance the world map chose.

#include "game/support/Game.h"

// The music sound of the tileset instance named by the global `tileSet`, or
// nothing when `tileSet` names no live instance (a room entered without a
// world chosen): the callers then leave the level's music alone rather than
// act on sound 0.
std::optional<CValue> Worlds_LevelMusic(const CGameCode& g);

// A full ring of eight segments at (x, y) that the ring effect draws as a band
// of `width`, its radius and width growing by `rInc` and `widthInc` a drawn
// frame; its id.
CValue Worlds_MakeRing(const CGameCode& g, double x, double y, double r, double rInc, double width, double widthInc,
                       const CValue& colour);
