// Keeping Corvane in its start-up room.  The start-up object (INITIALIZE)
// leaves room 0 once its audio groups' load results have come, and they come
// when the loader threads finish: at a step that depends on the machine's
// speed.  A fixture that works in room 0 with instances of its own (freed
// when the room is left) takes that one event away, so that the room stays
// whatever the load.
#pragma once

#include <algorithm>

#include "support/RunHarness.h"

namespace RunTest {

inline void StayInStartUpRoom(RunHarness& h)
{
    constexpr int kInitialize = 49;
    constexpr uint32_t kAsyncSaveLoad = 72;
    auto& other = h.game.objects.at(kInitialize)->events.at(gdw::kEvOther);
    other.erase(std::remove_if(other.begin(), other.end(),
                               [](const gdw::Event& e) { return e.subtype == kAsyncSaveLoad; }),
                other.end());
}

}  // namespace RunTest
