/*
 * Keeps one run-time room pointer per room index in a vector, with null for an empty entry. Reads
 * and writes outside the vector give null or do nothing. Shrinking frees each room that is cut
 * off, and clears the current room first if it is one of them.
 */
#include "Files/Run/Run_RoomArray.h"

#include <vector>

#include "Files/Room/Room_Class.h"

namespace {
std::vector<CRoom*> g_rooms;
}  // namespace

int32_t RoomArray_GetLength() { return int32_t(g_rooms.size()); }

CRoom* RoomArray_Get(int32_t index)
{
    return index >= 0 && size_t(index) < g_rooms.size() ? g_rooms[size_t(index)] : nullptr;
}

void RoomArray_Set(int32_t index, CRoom* room)
{
    if (index >= 0 && size_t(index) < g_rooms.size()) g_rooms[size_t(index)] = room;
}

void RoomArray_SetLength(int32_t count)
{
    if (count < 0) count = 0;
    for (size_t i = size_t(count); i < g_rooms.size(); ++i) {
        CRoom* room = g_rooms[i];
        g_rooms[i] = nullptr;
        if (!room) continue;
        // The current room goes with the array: nothing may point at it.
        if (room == Run_Room) SetCurrentRoom(nullptr, -1);
        room->Free();
        delete room;
    }
    // Growing fills the new entries with null. When shrinking, the loop has already freed and
    // nulled the rooms past `count`, so resize drops only null pointers.
    g_rooms.resize(size_t(count), nullptr);
}
