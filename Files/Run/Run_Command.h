#pragma once
// The commands behind the room, game and instance built-ins.
//
// Stand-in until the frame loop's commands land: only the room request that
// the room built-in variable makes.

#include <cstdint>

// Requests the room for the end of the step: New_Room = the room, transition
// kind 0.  A room that does not exist is the fatal error "Unexisting room
// number: <n>" and the request becomes -400 (stop).
void Command_RoomGoto(int32_t room);
