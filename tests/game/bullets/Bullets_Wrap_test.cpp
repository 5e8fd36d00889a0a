// Leaving the play zone: the wrap to the opposite side, the rift pairs and
// the count that limits them, the bump against a bullet waiting at the
// re-entry point, and the clash of two overlapping bullets.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/bullets/bullets_test_support.h"

namespace {

using namespace BulletTest;

class BulletWrap : public BulletGame {};

TEST_F(BulletWrap, ABulletPastTheRightSideReappearsOnTheLeftBetweenRifts)
{
    Ready();
    CInstance* b = Fire(1300, kFreeRow, 0, 8, 0);
    double before = X(b);
    int steps = 0;
    while (X(b) >= before && steps < 30) {
        before = X(b);
        a.h.Tick();
        ++steps;
        if (X(b) >= before) {
            EXPECT_EQ(Real(b, GameVar::hasLooped), 0);
        }
    }
    ASSERT_LT(X(b), before) << "wrapped";
    // The pass that found it beyond playZone10 + 52 put it at playZone00 - 48;
    // the step's motion then moved it on by its speed.
    EXPECT_GT(before, kZoneRight + 52);
    EXPECT_EQ(X(b), kZoneLeft - 48 + 8);
    EXPECT_EQ(Real(b, GameVar::hasLooped), 1);
    EXPECT_EQ(Real(b, GameVar::can_hit), 1);
    EXPECT_EQ(Real(b, GameVar::bounce_pointer), -1);
    EXPECT_EQ(Hspeed(b), 8);

    // Three pairs at most (the count started at -4): one rift just outside
    // each side, both moving into the zone, in the bullet's colour.
    EXPECT_EQ(Real(b, GameVar::myRift), 2);
    const auto rifts = a.Of(kRift);
    ASSERT_EQ(rifts.size(), 6u);
    int right = 0, left = 0;
    for (CInstance* r : rifts) {
        const double direction = ArenaGame::Builtin(r, GameVar::direction);
        if (direction == 180) {
            ++right;
            EXPECT_NEAR(X(r), kZoneRight + 12, 3.5);
        } else {
            ++left;
            EXPECT_EQ(direction, 0);
            EXPECT_NEAR(X(r), kZoneLeft - 12, 3.5);
        }
        EXPECT_NEAR(Y(r), kFreeRow, 1);
        EXPECT_EQ(Var(r, GameVar::c_colour).Real(), kColours[0]);
        EXPECT_EQ(Var(r, GameVar::parent).Real(), ArenaGame::Builtin(b, GameVar::id));
    }
    EXPECT_EQ(right, 3);
    EXPECT_EQ(left, 3);

    // Once they have faded the count is back where it started.
    for (int i = 0; i < 60 && !a.Of(kRift).empty(); ++i) a.h.Tick();
    EXPECT_TRUE(a.Of(kRift).empty());
    EXPECT_EQ(Real(b, GameVar::myRift), -4);
}

TEST_F(BulletWrap, EachSideWrapsToTheOppositeOne)
{
    Ready();
    struct Row {
        double x, y, direction;
        double wrappedX, wrappedY;  // after the wrap and one step of motion
    };
    const Row rows[] = {
        {kZoneLeft - 50, kFreeRow, 180, kZoneRight + 48 - 4, kFreeRow},
        {kFreeColumn, kZoneBottom + 50, 270, kFreeColumn, kZoneTop - 48 + 4},
        {kFreeColumn, kZoneTop - 50, 90, kFreeColumn, kZoneBottom + 48 - 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.direction);
        CInstance* b = Fire(r.x, r.y, r.direction, 4, 0);
        a.h.Tick(2);
        EXPECT_NEAR(X(b), r.wrappedX, 0.5);
        EXPECT_NEAR(Y(b), r.wrappedY, 0.5);
        EXPECT_EQ(Real(b, GameVar::hasLooped), 1);
        RunTest::RunHarness::Destroy(b);
        a.h.Tick();
    }
}

TEST_F(BulletWrap, PastTheRightSideOnlyABulletFlyingRightWraps)
{
    Ready();
    CInstance* b = Fire(kZoneRight + 60, kFreeRow, 90, 2, 0);
    a.h.Tick();
    EXPECT_EQ(X(b), kZoneRight + 60) << "neither wrapped nor bumped";
    EXPECT_EQ(Real(b, GameVar::hasLooped), 0);
    EXPECT_EQ(Real(b, GameVar::can_hit), 1);
}

TEST_F(BulletWrap, ABulletWaitingAtTheReEntryPointMakesBothTurnBack)
{
    Ready();
    CInstance* leaving = Fire(kZoneRight + 50, kFreeRow, 0, 4, 0);
    CInstance* waiting = Fire(kZoneLeft + 20, kFreeRow, 180, 1, 1);
    GameCalls::CallSpy spy({"audio_play_sound"});
    a.h.Tick();  // leaving reaches 1398
    EXPECT_GT(Hspeed(leaving), 0);
    spy.Clear();
    a.h.Tick();
    EXPECT_LT(Hspeed(leaving), 0) << "bumped back instead of wrapping";
    EXPECT_GT(X(leaving), kZoneRight);
    EXPECT_EQ(Real(leaving, GameVar::hasLooped), 0);
    EXPECT_GT(Hspeed(waiting), 0) << "the waiting bullet turned back too";
    EXPECT_EQ(Real(waiting, GameVar::can_hit), 1);
    EXPECT_EQ(Real(leaving, GameVar::can_hit), 1);
    EXPECT_EQ(ArenaGame::Builtin(leaving, GameVar::image_xscale), 1.5);
    EXPECT_EQ(Played(spy, {21}), 1);
    EXPECT_EQ(Played(spy, {18}), 1);
    EXPECT_EQ(a.Of(kShootExplosion).size(), 1u);
}

TEST_F(BulletWrap, OverlappingBulletsClashOnceEachWhileTheyOverlap)
{
    Ready();
    // Same owner, one over the other on opposite courses: the look-ahead
    // leaves them alone (neither has the larger slot and each will meet the
    // other), the overlap does not.  Each bullet's pass clashes with the
    // other once and records it, so the pair turns twice in that step and
    // never again while it overlaps.
    CInstance* first = Fire(kFreeColumn, kFreeRow, 90, 0.5, 0);
    CInstance* second = Fire(kFreeColumn + 4, kFreeRow, 270, 0.5, 0);
    GameCalls::CallSpy spy({"audio_play_sound"});
    a.h.Tick();
    EXPECT_EQ(Real(first, GameVar::bounce_pointer), ArenaGame::Builtin(second, GameVar::id));
    EXPECT_EQ(Real(second, GameVar::bounce_pointer), ArenaGame::Builtin(first, GameVar::id));
    EXPECT_EQ(ArenaGame::Builtin(first, GameVar::direction), 90);
    EXPECT_EQ(ArenaGame::Builtin(second, GameVar::direction), 270);
    for (CInstance* b : {first, second}) {
        EXPECT_EQ(Real(b, GameVar::hasLooped), 1);
        EXPECT_EQ(Real(b, GameVar::can_hit), 1);
        EXPECT_EQ(Real(b, GameVar::can_bounce), 0) << "still overlapping";
        EXPECT_EQ(ArenaGame::Builtin(b, GameVar::image_xscale), 1.5);
    }
    EXPECT_EQ(Played(spy, {18}), 2);
    EXPECT_EQ(a.Of(kShootExplosion).size(), 2u);
    spy.Clear();
    a.h.Tick(5);
    EXPECT_EQ(Played(spy, {18}), 0) << "bounce_pointer keeps the pair from clashing again";
    EXPECT_EQ(ArenaGame::Builtin(first, GameVar::direction), 90);
}

}  // namespace
