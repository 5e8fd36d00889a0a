// The LAN role harness (LanRoles.h) waits for what the game does on threads
// of its own in time, not in steps: a role is reached however many steps
// pass before the audio groups have loaded (on a busy machine the loader
// thread may get the processor seldom while the steps run unpaced).

#include <gtest/gtest.h>

#include "Files/Sound/Audio_Group.h"
#include "support/Wait.h"
#include "tests/fuzz/lan/LanRoles.h"

namespace {

// The steps the loader is held for: more than the intro and the main menu
// take together.
constexpr int64_t kHeldSteps = 4000;

LanRoles::Copy* g_copy = nullptr;

// Holds the loader thread after its first sound until the game has run
// kHeldSteps steps (a minute at most).
void HoldLoader(const CAudioGroup*)
{
    RunnerTest::WaitUntil([] { return g_copy->Steps() >= kHeldSteps; });
}

struct HeldLoader {
    explicit HeldLoader(LanRoles::Copy* copy)
    {
        g_copy = copy;
        AudioGroup_SetLoaderHook(HoldLoader);
    }
    ~HeldLoader()
    {
        AudioGroup_SetLoaderHook(nullptr);
        g_copy = nullptr;
    }
};

TEST(LanRolesHarness, ARoleIsReachedHoweverManyStepsTheAudioLoaderTakes)
{
    LanRoles::Copy copy;
    std::string why;
    {
        HeldLoader held(&copy);
        why = copy.Start(LanRoles::Role::Menu);
    }
    EXPECT_EQ(why, "");
    EXPECT_GE(copy.Steps(), kHeldSteps) << "the loader was held for fewer steps";
    EXPECT_TRUE(copy.InRole());
    copy.RemoveFolders();
}

}  // namespace
