#pragma once
// A block of run-time room tiles of a legacy tile container element (kind 3):
// 32 tile records, of which the first `m_used` are filled, linked into the
// element's block list.  Blocks come from their own pool.

#include <cstdint>

#include "Files/Room/Room_Class.h"

constexpr int32_t LAYER_TILE_BLOCK_SIZE = 32;

struct CLayerTileBlock {
    CRoomTile m_tiles[LAYER_TILE_BLOCK_SIZE];
    int32_t m_used = 0;
    CLayerTileBlock* m_pNext = nullptr;
    CLayerTileBlock* m_pPrev = nullptr;
};
