#pragma once
// The bands of the hegemon backdrop: growing octagonal rings whose centres
// wobble round the backdrop's fixed point.

#include "game/support/Game.h"

// The object the bands and octagons are instances of.
constexpr int32_t kRingExpand = GameObj::obj_ring_expand;  // obj_ring_expand

// A ring at the next band centre (`xxx`, `yyy`), drawn behind everything;
// its id.
CValue Hegemon_NewRing(const CGameCode& g);
// The band colour: the player slot colour 3 on a rare level, else 2.
CValue Hegemon_BandColour(const CGameCode& g);
// `t` one step further round the circle and (`xxx`, `yyy`) moved there.
void Hegemon_NextCentre(const CGameCode& g);
