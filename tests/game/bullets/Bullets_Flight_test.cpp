// A bullet's step with the bullets, blocks and pistons around it: one pass
// per live bullet (counts, the distance statistic and the slow motion), the
// block bounce and its latch, pistons at rest and moving, the head-on clash
// of two players' bullets, and the pull onto the lane lines.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/bullets/bullets_test_support.h"

namespace {

using namespace BulletTest;

class BulletFlight : public BulletGame {
protected:
    // Steps until the bullet flying right has turned; the spy keeps only
    // the calls of that last step.
    void TickUntilTurned(CInstance* b, GameCalls::CallSpy& spy)
    {
        // Clears the spy before each step so only the calls of the turning step remain. It gives
        // up after 30 steps, leaving the caller's ASSERT on Hspeed to catch a bullet that never
        // turned.
        for (int steps = 0; Hspeed(b) > 0 && steps < 30; ++steps) {
            spy.Clear();
            a.h.Tick();
        }
    }
};

TEST_F(BulletFlight, EachBulletPassesOncePerLiveBulletAndTheDistanceIsSentAt300)
{
    Ready();
    // Turning on gSteamAPI lets the distance statistic be sent.
    Global(GameVar::gSteamAPI) = 1;
    // Three bullets at rest, so each step gives every bullet three passes, one per live bullet,
    // each adding 1 to its distance.
    CInstance* bullets[3] = {Fire(768, kFreeRow, 0, 0, 0), Fire(kFreeColumn, kFreeRow, 0, 0, 0),
                             Fire(1152, kFreeRow, 0, 0, 1)};
    GameCalls::CallSpy spy({"steam_set_stat_int"}, GameCalls::kRecordOnly);
    a.h.Tick();
    for (CInstance* b : bullets) EXPECT_EQ(Real(b, GameVar::distance_travelled), 3);
    // After 1 + 98 = 99 steps, each bullet has 3 × 99 = 297, still short of the 300 that triggers
    // a send.
    a.h.Tick(98);
    for (CInstance* b : bullets) EXPECT_EQ(Real(b, GameVar::distance_travelled), 297);
    EXPECT_EQ(spy.Count("steam_set_stat_int"), 0);
    // In the 100th step, each bullet passes 300, resets to 0 and adds 300 to a shared total. The
    // three sends therefore carry 300, 600 and 900, and entry 17 of a_player_stats ends at 900.
    a.h.Tick();
    // Each reaches 300 in this step and adds it to the players' total.
    for (CInstance* b : bullets) EXPECT_EQ(Real(b, GameVar::distance_travelled), 0);
    ASSERT_EQ(spy.Count("steam_set_stat_int"), 3);
    double sent = 0;
    for (const GameCalls::Record& r : spy.CallsOf("steam_set_stat_int")) {
        sent += 300;
        EXPECT_EQ(r.Text(0), "bullet_distance");
        EXPECT_EQ(r.Real(1), sent);
    }
    EXPECT_EQ(RValue_ToReal(&Global(GameVar::a_player_stats).Read(17)), 900);
}

TEST_F(BulletFlight, WithoutSteamTheDistanceIsOnlyCounted)
{
    Ready();
    CInstance* b = Fire(kFreeColumn, kFreeRow, 0, 0, 0);
    GameCalls::CallSpy spy({"steam_set_stat_int"}, GameCalls::kRecordOnly);
    // One bullet gives one pass a step, so 300 steps reach 300 and reset the counter, yet nothing
    // is sent or added to the stats.
    a.h.Tick(300);
    EXPECT_EQ(Real(b, GameVar::distance_travelled), 0);
    EXPECT_EQ(spy.Count("steam_set_stat_int"), 0);
    EXPECT_EQ(RValue_ToReal(&Global(GameVar::a_player_stats).Read(17)), 0);
}

TEST_F(BulletFlight, SlowMotionTakesAFifthOfASegmentPerPassWithinZeroAndTwenty)
{
    Ready();
    // Three bullets: one slowing, one nearly at rest, one beyond the limit.
    CInstance* slowing = Fire(768, 1152, 90, 10, 0);
    CInstance* resting = Fire(kFreeColumn, kFreeRow, 270, 0.02, 0);
    CInstance* fast = Fire(700, 1248, 0, 25, 1);
    a.h.Tick();
    EXPECT_DOUBLE_EQ(Speed(slowing), 10) << "no slow motion before the round is decided";
    const double segment = Global(GameVar::slowSegment).Real();
    ASSERT_EQ(segment, 0.05);
    // A positive winTimer marks the round as decided, which starts the slow motion.
    Var(Controller(), GameVar::winTimer) = 5;
    a.h.Tick();
    ASSERT_GT(Real(Controller(), GameVar::winTimer), 0);
    // Three live bullets give three passes, each taking segment/5 = 0.01, so 10 becomes 9.97.
    EXPECT_NEAR(Speed(slowing), 10 - 3 * segment / 5, 1e-5);  // speeds are kept in single precision
    // Resting would reach 0.02 − 0.03 < 0, but is clamped at 0.
    EXPECT_EQ(Speed(resting), 0) << "never below 0";
    // Fast is clamped from 25 to 20 in its first pass, and the other two passes take 0.02, leaving
    // 19.98.
    EXPECT_NEAR(Speed(fast), 20 - 2 * segment / 5, 1e-5) << "clamped to 20 in its first pass";
    EXPECT_EQ(ArenaGame::Builtin(slowing, GameVar::direction), 90) << "the course stays";
}

TEST_F(BulletFlight, ABlockAheadSendsTheBulletBackOncePerContact)
{
    Ready();
    // The block is placed on the bullet's row ahead of it, at x 1152.
    CInstance* block = RunTest::RunHarness::Create(kBlock, 1152, float(kFreeRow));
    ASSERT_NE(block, nullptr);
    CInstance* b = Fire(1000, kFreeRow, 0, 8, 0);
    GameCalls::CallSpy spy({"audio_play_sound"});
    TickUntilTurned(b, spy);
    ASSERT_LT(Hspeed(b), 0) << "bounced";
    // The bounce reverses the course but keeps the speed of 8.
    EXPECT_EQ(Speed(b), 8);
    EXPECT_EQ(Real(b, GameVar::can_hit), 1);
    EXPECT_EQ(Real(b, GameVar::hasLooped), 1);
    EXPECT_EQ(Real(b, GameVar::bounce_pointer), 999);
    EXPECT_EQ(Real(b, GameVar::can_bounce_shield), 1);
    EXPECT_EQ(Played(spy, {21}), 1);
    EXPECT_EQ(Played(spy, {18}), 0) << "a block gives one bounce sound";
    EXPECT_LT(Var(block, GameVar::image_xscale_mock).Real(), 0.8) << "the block's own reaction";
    // The squash: 1.5 in the bounce pass, back to 1 in ten passes.
    EXPECT_NEAR(Real(b, GameVar::image_xscale_mock), 1.45, 1e-9);
    a.h.Tick(8);
    EXPECT_NEAR(Real(b, GameVar::image_xscale_mock), 1.05, 1e-9);
    a.h.Tick();
    EXPECT_NEAR(Real(b, GameVar::image_yscale_mock), 1, 1e-9);
    a.h.Tick();
    EXPECT_NEAR(Real(b, GameVar::image_yscale_mock), 1, 1e-9);
    // Free of the block again: it may bounce off the next.
    EXPECT_EQ(Real(b, GameVar::can_bounce_two), 1);
}

TEST_F(BulletFlight, ABulletInsideABlockBouncesOnceUntilItIsOut)
{
    Ready();
    RunTest::RunHarness::Create(kBlock, 1152, float(kFreeRow));
    // Starting at 1140, the bullet is already touching the block at 1152 and turns in the first
    // step.
    CInstance* b = Fire(1140, kFreeRow, 0, 4, 0);
    GameCalls::CallSpy spy({"audio_play_sound"});
    a.h.Tick();
    EXPECT_LT(Hspeed(b), 0);
    // can_bounce_two is the latch: at 0 it blocks a further bounce while the contact lasts.
    EXPECT_EQ(Real(b, GameVar::can_bounce_two), 0);
    // It crosses the block leftwards without turning again.
    int inside = 0;
    while (X(b) > 1080 && inside < 40) {
        a.h.Tick();
        ++inside;
        // The latch is asserted only while x > 1112, because nearer the block's edge the contact
        // may already have ended.
        if (X(b) > 1104 + 8) {
            EXPECT_EQ(Real(b, GameVar::can_bounce_two), 0) << "still in contact at " << X(b);
        }
    }
    EXPECT_LT(Hspeed(b), 0);
    EXPECT_EQ(Played(spy, {21}), 1);
    EXPECT_EQ(Real(b, GameVar::can_bounce_two), 1) << "out of the block";
}

TEST_F(BulletFlight, ARestingPistonLetsABulletThroughAMovingOneSendsItBack)
{
    Ready();
    CInstance* piston = RunTest::RunHarness::Create(kPiston, 1152, float(kFreeRow));
    ASSERT_NE(piston, nullptr);
    CInstance* through = Fire(1020, kFreeRow, 0, 8, 0);
    // Forty steps at 8 take the bullet from 1020 past 1260, straight through the piston while its
    // image_speed stays at the created value.
    for (int i = 0; i < 40; ++i) a.h.Tick();
    EXPECT_GT(Hspeed(through), 0);
    EXPECT_GT(X(through), 1260) << "passed the resting piston";
    EXPECT_EQ(Real(through, GameVar::can_bounce_two), 1);
    RunTest::RunHarness::Destroy(through);

    // With image_speed set to 1, the piston counts as moving and now sends bullets back.
    ArenaGame::SetBuiltin(piston, GameVar::image_speed, 1);
    CInstance* back = Fire(1020, kFreeRow, 0, 8, 0);
    GameCalls::CallSpy spy({"audio_play_sound", "scr_particle"});
    TickUntilTurned(back, spy);
    ASSERT_LT(Hspeed(back), 0) << "sent back by the moving piston";
    EXPECT_EQ(Real(back, GameVar::can_bounce_two), 0);
    EXPECT_EQ(Real(back, GameVar::can_hit), 1);
    EXPECT_EQ(Real(back, GameVar::hasLooped), 0) << "a piston does not count as a loop";
    EXPECT_EQ(Played(spy, {21}), 1);
    // The scale reads exactly 1.5 because no pass has shrunk it after the bounce.
    EXPECT_NEAR(Real(back, GameVar::image_xscale_mock), 1.5, 1e-9) << "the collision comes after the step";
}

TEST_F(BulletFlight, TwoPlayersBulletsMeetingHeadOnBothTurnBackOnce)
{
    Ready();
    // They close by 16 a step and meet by their look-ahead 20 pixels apart,
    // before they overlap.
    CInstance* left = Fire(900, kFreeRow, 0, 8, 0);
    // The bullets start 196 apart and close by 16 a step.
    CInstance* right = Fire(1096, kFreeRow, 180, 8, 1);
    GameCalls::CallSpy spy({"audio_play_sound"});
    TickUntilTurned(left, spy);
    ASSERT_LT(Hspeed(left), 0);
    EXPECT_GT(Hspeed(right), 0) << "both turned in the same pass";
    EXPECT_EQ(Played(spy, {21}), 1);
    EXPECT_EQ(Played(spy, {18}), 1);
    // The clash plays both bounce sounds once and leaves a single explosion.
    EXPECT_EQ(a.Of(kShootExplosion).size(), 1u);
    for (CInstance* b : {left, right}) {
        EXPECT_EQ(Real(b, GameVar::can_hit), 1);
        EXPECT_EQ(Real(b, GameVar::hasLooped), 1);
        EXPECT_EQ(ArenaGame::Builtin(b, GameVar::image_xscale), 1.5);
    }
    spy.Clear();
    // Twenty more steps bring no second turn and no sound, so the clash happens once per meeting.
    a.h.Tick(20);
    EXPECT_LT(Hspeed(left), 0) << "no second clash";
    EXPECT_GT(Hspeed(right), 0);
    EXPECT_EQ(Played(spy, {21, 18}), 0);
}

TEST_F(BulletFlight, LaneWindowsGrowByTenAPassUpToFifty)
{
    Ready();
    CInstance* b = Fire(kFreeColumn, kFreeRow, 0, 0, 0);
    std::vector<double> bottom, top;
    for (int i = 0; i < 6; ++i) {
        a.h.Tick();
        bottom.push_back(Real(b, GameVar::tendLimit_bot));
        top.push_back(Real(b, GameVar::tendLimit_top));
    }
    // A single bullet means one pass a step, so the window grows by 10 a step up to 50.
    EXPECT_EQ(bottom, (std::vector<double>{13, 23, 33, 43, 50, 50}));
    EXPECT_EQ(top, bottom);
    // A second bullet: two passes a step.
    CInstance* second = Fire(1152, kFreeRow, 0, 0, 1);
    a.h.Tick();
    EXPECT_EQ(Real(second, GameVar::tendLimit_bot), 23);
}

TEST_F(BulletFlight, ABulletOnALaneLineAlternatesByHalfAPixelAndSoundsOnce)
{
    Ready();
    struct Row {
        double x, y, direction;
        const LinkNameRecord* across;
        std::vector<double> seen;  // the position across the course after each step
    };
    // Each row sets a direction, the coordinate across the course, and the values expected after
    // each of four steps.
    const Row rows[] = {
        {kFreeColumn, kFreeRow, 0, &GameVar::y, {1055.5, 1056, 1055.5, 1056}},
        {kFreeColumn, kFreeRow, 180, &GameVar::y, {1055.5, 1056, 1055.5, 1056}},
        {kFreeColumn + 1, kFreeRow, 90, &GameVar::x, {960.5, 960, 959.5, 960}},
        {kFreeColumn + 90, kFreeRow, 270, &GameVar::x, {1050.5, 1051, 1051.5, 1052}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.direction);
        CInstance* b = Fire(r.x, r.y, r.direction, 0, 0);
        GameCalls::CallSpy spy({"audio_play_sound"});
        std::vector<double> seen, squash;
        for (int i = 0; i < 4; ++i) {
            a.h.Tick();
            seen.push_back(ArenaGame::Builtin(b, *r.across));
            squash.push_back(Real(b, GameVar::image_xscale_mock));
        }
        EXPECT_EQ(seen, r.seen);
        EXPECT_EQ(Played(spy, {51}), 1) << "once in the bullet's life";
        EXPECT_NEAR(squash[0], 0.25, 1e-9) << "squashed to 0.2 in the first pass";
        // Eleven more steps make fifteen passes, with the y scale at 0.95; the sixteenth brings it
        // to 1.
        a.h.Tick(11);
        EXPECT_NEAR(Real(b, GameVar::image_yscale_mock), 0.95, 1e-9);
        a.h.Tick();
        EXPECT_NEAR(Real(b, GameVar::image_yscale_mock), 1, 1e-9) << "back to 1 in sixteen passes";
        // The bullet is removed and one step is run, so the next row starts with no bullet left
        // from this one.
        RunTest::RunHarness::Destroy(b);
        a.h.Tick();
    }
}

TEST_F(BulletFlight, TheLeadingMarkerKeeps672PixelsBehindAndGoesWithTheBullet)
{
    Ready();
    // Direction 90 moves up (y decreasing), so the marker trails 672 pixels below the bullet.
    CInstance* b = Fire(kFreeColumn, 1200, 90, 4, 0);
    const double id = Real(b, GameVar::child);
    CInstance* marker = a.h.Find(int32_t(id));
    ASSERT_NE(marker, nullptr);
    const double y0 = Y(b);
    a.h.Tick();
    EXPECT_NEAR(X(marker), kFreeColumn, 1e-9);
    // The marker is placed from the bullet's position before that step's move.
    EXPECT_NEAR(Y(marker), y0 + 672, 1e-9) << "placed before the bullet moved";
    EXPECT_EQ(ArenaGame::Builtin(marker, GameVar::image_angle), 90);
    // It writes its angle beside itself when it is made visible.
    ArenaGame::SetBuiltin(marker, GameVar::visible, 1);
    GameCalls::CallSpy spy({"draw_text", "draw_self"}, GameCalls::kRecordOnly);
    a.h.Tick();
    ASSERT_EQ(spy.Count("draw_text"), 1);
    const GameCalls::Record text = spy.CallsOf("draw_text")[0];
    // The angle text is drawn 8 pixels left of the marker and 12 pixels above it.
    EXPECT_EQ(text.Real(0), X(marker) - 8);
    EXPECT_EQ(text.Real(1), Y(marker) - 12);
    EXPECT_EQ(text.Text(2), "90");
    EXPECT_EQ(spy.Count("draw_self"), 1);
    // Destroying the bullet also removes its marker within the next step.
    RunTest::RunHarness::Destroy(b);
    a.h.Tick();
    EXPECT_EQ(a.h.Find(int32_t(id)), nullptr);
}

}  // namespace
