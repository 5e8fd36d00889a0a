#pragma once
// Run-wide state of the frame loop.

#include <cstdint>

// Pending room change: -1 none, -100 end the game, -200 restart, -300 load a
// saved game, -400 stop the run, 0 or more the room to go to.
extern int New_Room;

// The runner's pass stamp: every new instance copies it; an event pass visits
// only instances whose stamp does not exceed the pass's own.
extern uint64_t g_PassStamp;
