// Building a stage: the pieces of the stage string, the border ring, the
// characters of the locked-in slots with their rings and shields, the view
// and play zone of the controller.

#include <gtest/gtest.h>

#include "tests/game/arena/arena_test_support.h"

namespace {

using namespace ArenaTest;

class ArenaBuild : public testing::Test {
protected:
    void SetUp() override { a.Start(); }
    ArenaGame a;
};

TEST_F(ArenaBuild, TutorialStageWithClosedRing)
{
    a.Enter();
    EXPECT_EQ(a.Of(kNode).size(), 36u);
    int border = 0;
    for (CInstance* b : a.Of(kBlock)) {
        if (Var(b, GameVar::isBorder).Real() != 1) continue;
        ++border;
        EXPECT_EQ(ArenaGame::Builtin(b, GameVar::depth), 0);
        EXPECT_EQ(ArenaGame::Builtin(b, GameVar::sprite_index), 90);
    }
    EXPECT_EQ(border, 28);
    ASSERT_EQ(a.Of(kChar).size(), 2u);
    CInstance* c0 = a.Character(0);
    CInstance* c1 = a.Character(1);
    ASSERT_TRUE(c0 && c1);
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::x), 864);
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::y), 768);
    EXPECT_EQ(ArenaGame::Builtin(c1, GameVar::x), 1248);
    EXPECT_EQ(ArenaGame::Builtin(c1, GameVar::y), 864);
    EXPECT_EQ(a.Of(kShield).size(), 2u) << "a fresh game shields every character";
    EXPECT_EQ(Global(GameVar::ZeroPosX).Real(), 480);
    EXPECT_EQ(Global(GameVar::ZeroPosY).Real(), 480);
    CInstance* ctl = a.Controller();
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(Var(ctl, GameVar::camera_target_x).Real(), 48);
    EXPECT_EQ(Var(ctl, GameVar::camera_target_y).Real(), 468);
    EXPECT_EQ(Global(GameVar::freshGame).Real(), 0);
}

}  // namespace
