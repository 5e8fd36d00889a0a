#pragma once
// The run-time room array: one run-time room per room of the room table, null
// where the room has no run-time copy (not entered yet, or left while not
// persistent).  Room start fills it, room end and game end empty it; a game
// load replaces it.

#include <cstdint>

class CRoom;

int32_t RoomArray_GetLength();
// The run-time room of that index, or null (also outside the array).
CRoom* RoomArray_Get(int32_t index);
// Stores a room in an entry of the array (nothing outside it); the previous
// occupant is not destroyed.
void RoomArray_Set(int32_t index, CRoom* room);
// Resizes the array (new entries null); entries cut off are destroyed
// (CRoom::Free), so a length of 0 destroys every runtime room.
void RoomArray_SetLength(int32_t count);
