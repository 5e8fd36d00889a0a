// GoogleTest entry of every test executable.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Platform/MemoryManager.h"
#include "support/NetGuard.h"

namespace {

// A refusal of the network guard fails the test that made it (or, outside
// any test, the run).
void FailOnRefusal(const std::string& message)
{
    fprintf(stderr, "%s\n", message.c_str());
    ADD_FAILURE() << message;
}

// Before each test: the loopback broadcast and the guard's send filter, also
// where an earlier test in this process changed them.
class NetGuardPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { NetGuard_Reset(); }
};

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_CreateMutex();
    NetGuard_SetReport(FailOnRefusal);
    NetGuard_Reset();
    // Windows open on the offscreen driver: no test needs a display server.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Sound start-up opens the output device: on the dummy driver unless a
    // test names another.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new NetGuardPerTest);
    // Death tests fork; "threadsafe" re-executes the binary so that the child
    // starts from a clean runner state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
