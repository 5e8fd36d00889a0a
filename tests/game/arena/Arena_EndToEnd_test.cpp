// A whole round played by two players on one keyboard, from the count to
// the survivor's winner display and the score tally.

#include <gtest/gtest.h>

#include "tests/game/arena/arena_test_support.h"

namespace {

using namespace ArenaTest;

TEST(ArenaEndToEnd, TwoPlayersOnOneKeyboardPlayARoundToTheSurvivor)
{
    ArenaGame a;
    a.Start();
    Global(GameVar::freshGame) = 0;  // no shields: the shot reaches slot 1
    a.Enter();
    ASSERT_TRUE(a.PastCountdown());
    // Slot 0 walks right and down to (960, 864); slot 1 walks left to
    // (1152, 864) and shoots left along the row.
    auto walk = [&](int key) {
        a.Tap(key);
        a.h.Tick(20);
    };
    walk(kKeyD);
    walk(kKeyS);
    walk(kKeyJ);
    EXPECT_EQ(ArenaGame::Builtin(a.Character(0), GameVar::x), 960);
    EXPECT_EQ(ArenaGame::Builtin(a.Character(0), GameVar::y), 864);
    EXPECT_EQ(ArenaGame::Builtin(a.Character(1), GameVar::x), 1152);
    // Slot 0 fires first, to the right (N): slot 1 takes the shot.
    a.Tap(kKeyN);
    for (int i = 0; i < 60 && a.Character(1); ++i) a.h.Tick();
    ASSERT_EQ(a.Character(1), nullptr);
    ASSERT_NE(a.Character(0), nullptr);
    EXPECT_EQ(RValue_ToReal(&Global(GameVar::score_table).Read(0)), 1);
    for (int i = 0; i < 40 && a.Of(kWinner).empty(); ++i) a.h.Tick();
    ASSERT_EQ(a.Of(kWinner).size(), 1u);
    EXPECT_EQ(Var(a.Controller(), GameVar::winner).Real(), 0);
    EXPECT_EQ(Var(a.Of(kWinner)[0], GameVar::tie).Real(), 0);
    a.h.Tick(25);
    a.Tap(kReturn);
    a.h.Tick();
    EXPECT_EQ(a.Of(kScoreTally).size(), 1u);
}

}  // namespace
