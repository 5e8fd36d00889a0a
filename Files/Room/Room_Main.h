#pragma once
// The room table, views and cameras as start-up and the game data loader see
// them.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Room/Room_Class.h"

// Resets the room globals (start of the chunk walk).
void Room_ResetGlobals();
// Reads the ROOM chunk; false when the chunk is damaged.
bool Room_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// The header's room order: `count` little-endian u32 room indices (the bytes
// are inside the game data).
void Room_LoadOrder(const uint8_t* indices, uint32_t count);
// The header's last used instance and tile ids.
void Room_SetLastTileId(int32_t id);
void Room_Prepare();
// Frees every room (end of run).
void Room_FreeAll();

// The reset of the 32 views (core initialisation).
void View_ResetAll();
// Layer mode, start of the chunk walk: empties the camera manager and makes
// the default camera.
void CameraManager_Clear();
void Room_CreateDefaultCamera();

// The window colour (alpha forced to 0xFF).
void SetWindowColour(uint32_t colour);
uint32_t GetWindowColour();

// Stand-in until rooms exist: what the header gave, for tests.
int Room_StandIn_GetOrderCount();
int32_t Room_StandIn_GetOrder(int index);
int32_t Room_StandIn_GetLastInstanceId();
int32_t Room_StandIn_GetLastTileId();
