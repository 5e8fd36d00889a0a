// A player fires across the empty arena: the shot wraps round the play
// zone, comes back, is caught, and the player may fire again.  And on the
// tutorial's first stage, beside the crate next to the start: a shot fired
// standing comes straight back and is caught; one fired across a step flies
// along the row or column its shooter enters (or turns back to, off the
// crate) and is caught there; one fired along a step leaves from the shooter;
// and a shot whose shooter steps away waits on its row, bouncing between the
// border and the crate, until the shooter steps back and catches it.

#include <gtest/gtest.h>

#include <cmath>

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

    // Slot 0's shooter, at its start beside the crate, inside the border.
    CInstance* AtTheStart()
    {
        CInstance* shooter = a.Character(0);
        EXPECT_NE(shooter, nullptr);
        if (!shooter) return nullptr;
        EXPECT_EQ(X(shooter), 864);
        EXPECT_EQ(Y(shooter), 768);
        EXPECT_TRUE(BlockAt(960, 768)) << "the crate";
        EXPECT_TRUE(BlockAt(672, 768)) << "the border";
        return shooter;
    }
};

constexpr double kStartX = 864, kRow0 = 768, kRow1 = 864, kCrateX = 960, kBorderX = 672;

// A shot of slot 0 (L I J K to step, the arrows to shoot), fired `ticks`
// steps after the step's key (none: standing; kTogether: its key goes down
// in the same step as the step's, as a player pressing both at once gives
// it, and the shot is the step's like one fired a step later): the lane it
// starts on across
// its line (the column `startX` of a vertical shot, the row `startY` of a
// horizontal one; `atShooter`: the shooter's own), and where the shooter
// comes to rest with it caught.
struct StepShot {
    const char* what;
    int step, ticks, shot;
    bool atShooter;
    double startX, startY, restX, restY;
};

void PrintTo(const StepShot& c, std::ostream* os) { *os << c.what; }

constexpr int kTogether = -1;

class BulletStepShot : public BulletOnTheFirstStage, public testing::WithParamInterface<StepShot> {};

TEST_P(BulletStepShot, StartsOnTheLaneItsShooterComesToAndIsCaughtThere)
{
    const StepShot& c = GetParam();
    Ready();
    CInstance* shooter = AtTheStart();
    ASSERT_NE(shooter, nullptr);
    // The shooter's place when it fires (its start, when the step starts
    // with the shot).
    double firedX = X(shooter), firedY = Y(shooter);
    GameCalls::CallSpy spy({"audio_play_sound"});
    if (c.step && c.ticks == kTogether) {
        a.h.KeyDown(c.step);
        a.Tap(c.shot);
        a.h.KeyUp(c.step);
        ASSERT_EQ(Real(shooter, GameVar::is_travelling), 1) << "the step started with the shot";
    } else if (c.step) {
        a.Tap(c.step);
        a.h.Tick(c.ticks);
        ASSERT_EQ(Real(shooter, GameVar::is_travelling), 1);
        // Still in the step's first half, and still heading the step's way
        // (towards the crate, when it steps at it).
        const double dx = X(shooter) - kStartX, dy = Y(shooter) - kRow0;
        ASSERT_LT(std::fabs(dx) + std::fabs(dy), 48);
        ASSERT_GT(dx * Hspeed(shooter) + dy * Vspeed(shooter), 0);
    }
    if (c.ticks != kTogether) {
        firedX = X(shooter);
        firedY = Y(shooter);
        a.Tap(c.shot);
    }
    ASSERT_EQ(a.Of(kBullet).size(), 1u);
    CInstance* shot = a.Of(kBullet)[0];
    const double shotId = ArenaGame::Builtin(shot, GameVar::id);
    const bool horizontal = Hspeed(shot) != 0;
    EXPECT_EQ(Speed(shot), Real(shooter, GameVar::bullet_speed));
    // Across its line it starts on its lane (within the half pixel of lane
    // tending), along it from its shooter (within a step of its flight).
    const double across = horizontal ? Y(shot) : X(shot), along = horizontal ? X(shot) : Y(shot);
    const double lane = c.atShooter ? (horizontal ? firedY : firedX) : (horizontal ? c.startY : c.startX);
    EXPECT_NEAR(across, lane, 0.5) << "its lane";
    EXPECT_NEAR(along, horizontal ? firedX : firedY, Speed(shot)) << "from its shooter";

    // It keeps to that lane until its shooter catches it, which then comes
    // to rest where it was going, and the next shot fires.
    int steps = 0;
    for (; a.h.Find(int32_t(shotId)) && steps < 400; ++steps) {
        ASSERT_NEAR(horizontal ? Y(shot) : X(shot), lane, 0.5) << "on its lane at step " << steps;
        a.h.Tick();
    }
    EXPECT_LT(steps, 400) << "caught";
    EXPECT_EQ(Played(spy, {51}), 1) << "its lane, which holds it from the start";
    for (int i = 0; i < 30 && Real(shooter, GameVar::is_travelling) != 0; ++i) a.h.Tick();
    EXPECT_EQ(X(shooter), c.restX);
    EXPECT_EQ(Y(shooter), c.restY);
    EXPECT_EQ(Real(shooter, GameVar::can_shoot), 1);
    ASSERT_NE(a.Character(1), nullptr) << "nobody was hit";
    a.h.Tick();
    a.Tap(c.shot);
    ASSERT_EQ(a.Of(kBullet).size(), 1u) << "the next shot";
    EXPECT_NE(ArenaGame::Builtin(a.Of(kBullet)[0], GameVar::id), shotId);
}

INSTANTIATE_TEST_SUITE_P(
    FirstStage, BulletStepShot,
    testing::Values(
        StepShot{"StandingAtTheCrate", 0, 0, kRight, true, 0, 0, kStartX, kRow0},
        StepShot{"DownThenLeftAlongTheRowEntered", kKeyK, 2, kLeft, false, kStartX, kRow1, kStartX, kRow1},
        StepShot{"LeftThenUpAlongTheColumnEntered", kKeyJ, 2, kUp, false, 768, kRow0, 768, kRow0},
        StepShot{"AtTheCrateThenDownAlongTheColumnItTurnsBackTo", kKeyL, 1, kDown, false, kStartX, kRow0,
                 kStartX, kRow0},
        StepShot{"DownThenDownFromTheShooter", kKeyK, 2, kDown, true, 0, 0, kStartX, kRow1},
        StepShot{"DownAndLeftTogetherAlongTheRowEntered", kKeyK, kTogether, kLeft, false, kStartX, kRow1, kStartX,
                 kRow1},
        StepShot{"LeftAndUpTogetherAlongTheColumnEntered", kKeyJ, kTogether, kUp, false, 768, kRow0, 768, kRow0},
        StepShot{"AtTheCrateAndDownTogetherAlongTheColumnItTurnsBackTo", kKeyL, kTogether, kDown, false, kStartX,
                 kRow0, kStartX, kRow0},
        StepShot{"DownAndDownTogetherFromTheShooter", kKeyK, kTogether, kDown, true, 0, 0, kStartX, kRow1}),
    [](const testing::TestParamInfo<StepShot>& info) { return std::string(info.param.what); });

// Fired standing at the border, the shot is on its way when its shooter
// steps down out of the row: it flies on its row, bouncing between the
// border and the crate once per contact, for sixteen seconds and more, and
// its shooter fires nothing meanwhile; stepping back up into the row it
// catches it, and the next one fires.
TEST_F(BulletOnTheFirstStage, AShotWaitsOnItsRowWhileItsShooterIsAwayUntilItStepsBack)
{
    Ready();
    CInstance* shooter = AtTheStart();
    ASSERT_NE(shooter, nullptr);
    a.Tap(kLeft);
    ASSERT_EQ(a.Of(kBullet).size(), 1u);
    CInstance* shot = a.Of(kBullet)[0];
    const double shotId = ArenaGame::Builtin(shot, GameVar::id);
    a.Tap(kKeyK);
    int turns = 0;
    double heading = ArenaGame::Builtin(shot, GameVar::direction);
    for (int step = 0; step < 16 * 60; ++step) {
        a.h.Tick();
        ASSERT_EQ(a.h.Find(int32_t(shotId)), shot) << "in flight at step " << step;
        ASSERT_NEAR(Y(shot), kRow0, 0.5) << "on its row at step " << step;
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
