// A player fires across the empty arena: the shot wraps round the play
// zone, comes back, is caught, and the player may fire again.

#include <gtest/gtest.h>

#include "tests/game/bullets/bullets_test_support.h"

namespace {

using namespace BulletTest;

class BulletEndToEnd : public BulletGame {};

TEST_F(BulletEndToEnd, AShotWrapsRoundComesBackIsCaughtAndThePlayerFiresAgain)
{
    Ready();
    CInstance* shooter = a.Character(0);
    ASSERT_NE(shooter, nullptr);
    EXPECT_EQ(Real(shooter, GameVar::can_shoot), 1);
    GameCalls::CallSpy spy({"audio_play_sound"});
    // Slot 0 fires right (N) along its row, which slot 1 is not on.
    a.Tap(kKeyN);
    ASSERT_EQ(a.Of(kBullet).size(), 1u);
    CInstance* shot = a.Of(kBullet)[0];
    const double shotId = ArenaGame::Builtin(shot, GameVar::id);
    EXPECT_EQ(Real(shooter, GameVar::can_shoot), 0);
    EXPECT_EQ(Hspeed(shot), Real(shooter, GameVar::bullet_speed));
    bool wrapped = false;
    for (int i = 0; i < 300 && a.h.Find(int32_t(shotId)); ++i) {
        a.h.Tick();
        if (a.h.Find(int32_t(shotId)) && X(shot) < X(shooter)) wrapped = true;
    }
    EXPECT_TRUE(wrapped) << "it came back from the left";
    EXPECT_EQ(a.h.Find(int32_t(shotId)), nullptr) << "caught";
    ASSERT_EQ(a.Character(0), shooter);
    EXPECT_NE(a.Character(1), nullptr);
    EXPECT_EQ(Real(shooter, GameVar::can_shoot), 1);
    EXPECT_EQ(Played(spy, {34}), 1) << "the catch";
    EXPECT_EQ(Played(spy, {51}), 1) << "its lane";
    // And fires again.
    a.h.Tick();
    a.Tap(kKeyN);
    ASSERT_EQ(a.Of(kBullet).size(), 1u);
    EXPECT_NE(ArenaGame::Builtin(a.Of(kBullet)[0], GameVar::id), shotId);
    EXPECT_EQ(Real(shooter, GameVar::can_shoot), 0);
}

}  // namespace
