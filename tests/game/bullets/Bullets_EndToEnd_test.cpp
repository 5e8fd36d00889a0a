// A player fires across the empty arena: the shot wraps round the play
// zone, comes back, is caught, and the player may fire again.  And on the
// tutorial's first stage, a shot at the crate beside the start: fired
// standing it comes straight back and is caught; fired while stepping down it
// flies on the row being left, between the border and the crate, until its
// shooter steps back into that row and catches it.

#include <gtest/gtest.h>

#include "game/support/Game.h"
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

// The tutorial's stages and borders, as the level list loads them, with
// player 1 (slot 0) on the second keyboard set (L I J K, shooting with the
// arrows) and player 2 on the first; stage 0, whose row 0 holds the start of
// slot 0 at (864, 768) with a crate on its right at (960, 768), inside a
// border closed all round.
class BulletOnTheFirstStage : public BulletGame {
protected:
    void SetUp() override
    {
        BulletGame::SetUp();
        CValue result(0.0);
        qvl_Script_map_tutorial(nullptr, nullptr, result.Get(), 0, nullptr);
        Global(GameVar::levelPointer) = 0;
        Global(GameVar::level_index) = 0;
        SetArray(GameVar::a_player_controller_assignment, {-1, -2, 0, 1});
    }

    bool BlockAt(double x, double y)
    {
        for (CInstance* b : a.Of(kBlock))
            if (X(b) == x && Y(b) == y) return true;
        return false;
    }

    // Steps until slot 0 has no bullet (caught) or `limit` steps went by.
    int UntilCaught(int limit)
    {
        int steps = 0;
        while (!a.Of(kBullet).empty() && steps < limit) {
            a.h.Tick();
            ++steps;
        }
        return steps;
    }
};

constexpr double kStartX = 864, kRow0 = 768, kRow1 = 864, kCrateX = 960, kBorderX = 672;

TEST_F(BulletOnTheFirstStage, AShotFiredWhileSteppingFliesOnTheRowBeingLeftUntilItsShooterStepsBack)
{
    Ready();
    CInstance* shooter = a.Character(0);
    ASSERT_NE(shooter, nullptr);
    ASSERT_EQ(X(shooter), kStartX);
    ASSERT_EQ(Y(shooter), kRow0);
    ASSERT_TRUE(BlockAt(kCrateX, kRow0)) << "the crate";
    ASSERT_TRUE(BlockAt(kBorderX, kRow0)) << "the border";

    // Standing: the shot bounces off the crate and is caught at once.
    a.Tap(kRight);
    ASSERT_EQ(a.Of(kBullet).size(), 1u);
    EXPECT_LT(UntilCaught(60), 60) << "caught";
    EXPECT_EQ(Real(shooter, GameVar::can_shoot), 1);

    // Stepping down (K), and three steps later a shot at the crate: it
    // leaves between the rows, nearer the row being left.
    a.Tap(kKeyK);
    a.h.Tick(2);
    ASSERT_EQ(Real(shooter, GameVar::is_travelling), 1);
    a.Tap(kRight);
    ASSERT_EQ(a.Of(kBullet).size(), 1u);
    CInstance* shot = a.Of(kBullet)[0];
    const double shotId = ArenaGame::Builtin(shot, GameVar::id);
    EXPECT_GT(Y(shot), kRow0);
    EXPECT_LT(Y(shot), (kRow0 + kRow1) / 2);

    // Sixteen seconds and more: the lanes hold it on the row being left,
    // and it bounces between the border and the crate, once per contact,
    // while the shooter stands on the row below and fires nothing.
    int turns = 0;
    double heading = ArenaGame::Builtin(shot, GameVar::direction);
    for (int step = 0; step < 16 * 60; ++step) {
        a.h.Tick();
        ASSERT_EQ(a.h.Find(int32_t(shotId)), shot) << "in flight at step " << step;
        if (step >= 60) {
            ASSERT_NEAR(Y(shot), kRow0, 0.5) << "on the row being left at step " << step;
        }
        ASSERT_GT(X(shot), kBorderX);
        ASSERT_LT(X(shot), kCrateX);
        const double now = ArenaGame::Builtin(shot, GameVar::direction);
        if (now != heading) ++turns;
        heading = now;
        if (step == 300) {
            a.Tap(kLeft);
            a.h.Tick();
            EXPECT_EQ(a.Of(kBullet).size(), 1u) << "no second shot while the first flies";
        }
    }
    EXPECT_EQ(X(shooter), kStartX);
    EXPECT_EQ(Y(shooter), kRow1);
    EXPECT_EQ(Real(shooter, GameVar::can_shoot), 0);
    EXPECT_GT(turns, 20) << "it went on bouncing";
    EXPECT_EQ(Real(shot, GameVar::can_hit), 1);

    // Stepping back up (I) into its row: the shot is caught, and the next
    // one fires.
    a.Tap(kKeyI);
    EXPECT_LT(UntilCaught(120), 120) << "caught";
    EXPECT_EQ(Y(shooter), kRow0);
    EXPECT_EQ(Real(shooter, GameVar::can_shoot), 1);
    ASSERT_NE(a.Character(1), nullptr) << "nobody was hit";
    a.h.Tick();
    a.Tap(kRight);
    ASSERT_EQ(a.Of(kBullet).size(), 1u);
    EXPECT_NE(ArenaGame::Builtin(a.Of(kBullet)[0], GameVar::id), shotId);
}

}  // namespace
