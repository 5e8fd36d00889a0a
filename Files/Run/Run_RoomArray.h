#pragma once
// The runtime room array: one runtime room per room of the room table, null
// where the room has no runtime copy.
//
// Stand-in until the frame loop's room start and end land: a plain array
// that the game load fills; the frame loop keeps these names or the game
// load follows its own.

#include <cstdint>

class CRoom;

int32_t RoomArray_GetLength();
CRoom* RoomArray_Get(int32_t index);
void RoomArray_Set(int32_t index, CRoom* room);
// Resizes the array (new entries null); entries cut off are destroyed
// (CRoom::Free), so a length of 0 destroys every runtime room.
void RoomArray_SetLength(int32_t count);
