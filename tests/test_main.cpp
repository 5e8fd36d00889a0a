// GoogleTest entry of every test executable.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/MemoryManager.h"

int main(int argc, char** argv)
{
    MemoryManager_CreateMutex();
    // Windows open on the offscreen driver: no test needs a display server.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Sound start-up opens the output device: on the dummy driver unless a
    // test names another.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork; "threadsafe" re-executes the binary so that the child
    // starts from a clean runner state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
