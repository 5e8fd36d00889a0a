#pragma once
// The tile_* built-ins: the legacy tiles of the current room (CRoom's tile
// array), found by tile id.  A tile_get_* built-in given an id that names no
// tile reports "Tile does not exist." (non-fatal) and answers 0; a tile_set_*
// built-in or tile_delete reports the same and changes nothing.

// Registers the tile built-ins (the graphics group's tile row).
void InitTileFunctions();
