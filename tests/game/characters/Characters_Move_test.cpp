// A character on the arena grid, driven by its player's keys: moves from
// node to node, refused moves, the speed ramp, the super boop, two players
// on one keyboard, falling off, and the pads' rumble.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/arena/arena_test_support.h"
#include "tests/game/game_calls_support.h"

namespace {

using namespace ArenaTest;

class CharacterMoves : public testing::Test {
protected:
    void SetUp() override
    {
        a.Start();
        a.Enter();
        ASSERT_TRUE(a.PastCountdown());
        c0 = a.Character(0);
        c1 = a.Character(1);
        ASSERT_TRUE(c0 && c1);
    }
    double X(CInstance* c) { return ArenaGame::Builtin(c, GameVar::x); }
    double Y(CInstance* c) { return ArenaGame::Builtin(c, GameVar::y); }
    // Steps until the character rests again; the steps it took.
    int UntilRest(CInstance* c, int limit = 60)
    {
        for (int n = 1; n <= limit; ++n) {
            a.h.Tick();
            if (!Var(c, GameVar::is_travelling).Truth()) return n;
        }
        return -1;
    }
    std::vector<double> Sounds(const GameCalls::CallSpy& spy)
    {
        std::vector<double> out;
        for (const GameCalls::Record& r : spy.CallsOf("audio_play_sound")) out.push_back(r.Real(0));
        return out;
    }

    ArenaGame a;
    CInstance* c0 = nullptr;
    CInstance* c1 = nullptr;
};

TEST_F(CharacterMoves, OnePressMovesOneCellAndRests)
{
    GameCalls::CallSpy spy({"audio_play_sound"});
    a.Tap(kKeyD);
    EXPECT_TRUE(Var(c0, GameVar::is_travelling).Truth());
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::direction), 0);
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::hspeed), 7);
    EXPECT_GT(UntilRest(c0), 0);
    a.h.Tick(5);
    EXPECT_EQ(X(c0), 960);
    EXPECT_EQ(Y(c0), 768);
    EXPECT_EQ(Var(c0, GameVar::playerState).Real(), 0);
    EXPECT_EQ(Var(c0, GameVar::target_x).Real(), 960);
    EXPECT_EQ(Sounds(spy).front(), 33) << "the move sound";
    EXPECT_EQ(X(c1), 1248) << "the other player did not move";
}

TEST_F(CharacterMoves, RefusedMoveNudgesAndSounds)
{
    // Without the border ring (pack 1), slot 0 stands on the top row: up has
    // no cell; slot 1 on the right column: right has none.
    Global(GameVar::levelPointer) = 1;
    a.Enter();
    ASSERT_TRUE(a.PastCountdown());
    struct Row {
        int slot, key;
        const LinkNameRecord& nudged;
        double nudge;
    };
    const Row rows[] = {{0, kKeyW, GameVar::y_mock, -5}, {1, kKeyL, GameVar::x_mock, 5}};
    for (const Row& r : rows) {
        CInstance* c = a.Character(r.slot);
        GameCalls::CallSpy spy({"audio_play_sound"});
        const double x = X(c), y = Y(c);
        a.Tap(r.key);
        EXPECT_EQ(Var(c, r.nudged).Real(), r.nudge) << r.slot;
        EXPECT_FALSE(Var(c, GameVar::is_travelling).Truth());
        EXPECT_EQ(Sounds(spy), std::vector<double>{33}) << r.slot;
        a.h.Tick();
        EXPECT_EQ(Var(c, r.nudged).Real(), r.nudge - (r.nudge > 0 ? 1 : -1)) << "eased back a pixel a step";
        EXPECT_EQ(X(c), x);
        EXPECT_EQ(Y(c), y);
    }
}

TEST_F(CharacterMoves, QuickPressesRampTheSpeedUpToNine)
{
    // Right and left along the top row; each press comes 15 steps after the
    // previous move began.
    const double expected[] = {7, 7.5, 8, 8.5, 9, 9};
    for (size_t n = 0; n < std::size(expected); ++n) {
        a.Tap(n % 2 == 0 ? kKeyD : kKeyA);
        EXPECT_EQ(Var(c0, GameVar::movespeed).Real(), expected[n]) << "press " << n;
        a.h.Tick(14);
        ASSERT_FALSE(Var(c0, GameVar::is_travelling).Truth()) << "arrived before the next press";
    }
    // After both timers run out a press starts again from 7.
    a.h.Tick(30);
    a.Tap(kKeyD);
    EXPECT_EQ(Var(c0, GameVar::movespeed).Real(), 7);
}

TEST_F(CharacterMoves, HeldDirectionRepeatsEveryTwentySteps)
{
    a.h.KeyDown(kKeyS);
    a.h.Tick();
    std::vector<double> starts;
    for (int step = 1; step <= 45; ++step) {
        const bool was = Var(c0, GameVar::is_travelling).Truth();
        a.h.Tick();
        if (!was && Var(c0, GameVar::is_travelling).Truth()) starts.push_back(step);
    }
    a.h.KeyUp(kKeyS);
    EXPECT_EQ(starts, (std::vector<double>{20, 40}));
    EXPECT_EQ(Var(c0, GameVar::movespeed).Real(), 7) << "a held repeat runs at the minimum";
}

TEST(CharacterSuperBoop, MoveAgainstAShotWithinThreeStepsIsASuperBoop)
{
    // Slot 0 (keys N G V B through use_alt 4) shoots left, then moves right
    // k steps later.
    for (int k : {0, 1, 2, 3}) {
        SCOPED_TRACE(k);
        ArenaGame b;
        b.Start();
        b.Enter();
        ASSERT_TRUE(b.PastCountdown());
        CInstance* c = b.Character(0);
        ASSERT_EQ(Var(c, GameVar::use_alt).Real(), 4) << "slot 1 is on keyboard set 1";
        GameCalls::CallSpy spy({"audio_play_sound"});
        b.h.KeyDown(kKeyV);
        if (k == 0) b.h.KeyDown(kKeyD);
        b.h.Tick();
        b.h.KeyUp(kKeyV);
        EXPECT_EQ(Var(c, GameVar::cannon_direction).Real(), 180);
        EXPECT_EQ(b.Of(kBullet).size(), 1u);
        if (k > 0) {
            b.h.Tick(k - 1);
            b.Tap(kKeyD);
        } else {
            b.h.KeyUp(kKeyD);
        }
        const bool boop = k < 3;
        EXPECT_EQ(Var(c, GameVar::didSuperBoop).Real(), boop ? 1 : 0);
        EXPECT_EQ(Var(c, GameVar::movespeedFinal).Real(), boop ? 57 : 7);
        const std::vector<double> sounds = [&] {
            std::vector<double> out;
            for (const GameCalls::Record& r : spy.CallsOf("audio_play_sound")) out.push_back(r.Real(0));
            return out;
        }();
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 50.0), boop ? 1 : 0);
    }
}

TEST_F(CharacterMoves, TwoPlayersShareTheKeyboard)
{
    EXPECT_EQ(Var(c0, GameVar::keyboard_id).Real(), 0);
    EXPECT_EQ(Var(c1, GameVar::keyboard_id).Real(), 1);
    EXPECT_EQ(Var(c0, GameVar::use_alt).Real(), 4);
    EXPECT_EQ(Var(c1, GameVar::use_alt).Real(), 0);
    // Fire keys: slot 0 on N G V B (columns 8 to 11), slot 1 on the arrows;
    // the first found pressed aims: right before left before down before up.
    struct Row {
        std::vector<int> keys;
        int slot;
        double cannon;
    };
    const Row rows[] = {
        {{kKeyG}, 0, 90}, {{kKeyB}, 0, 270}, {{kKeyN, kKeyG}, 0, 0},
        {{kUp, kRight}, 1, 0}, {{kDown}, 1, 270}, {{kLeft, kDown}, 1, 180},
    };
    for (const Row& r : rows) {
        for (int k : r.keys) a.h.KeyDown(k);
        a.h.Tick();
        for (int k : r.keys) a.h.KeyUp(k);
        a.h.Tick();
        EXPECT_EQ(Var(a.Character(r.slot), GameVar::cannon_direction).Real(), r.cannon) << r.slot;
    }
    // Slot 0's column 4 (the arrows) fires nothing for it.
    const double before = Var(c0, GameVar::cannon_direction).Real();
    a.h.KeyDown(kRight);
    a.h.Tick();
    a.h.KeyUp(kRight);
    EXPECT_EQ(Var(c0, GameVar::cannon_direction).Real(), before);
}

TEST_F(CharacterMoves, FallOffTheFloorEndsInTheTenthStep)
{
    // Take the floor from under slot 0.
    for (CInstance* f : a.Of(kFloor))
        if (ArenaGame::Builtin(f, GameVar::x) == 864 && ArenaGame::Builtin(f, GameVar::y) == 768)
            RunTest::RunHarness::Destroy(f);
    a.h.Tick();
    ASSERT_TRUE(Var(c0, GameVar::is_falling).Truth());
    EXPECT_EQ(Var(c0, GameVar::image_xscale_mock).Real(), 1);
    int steps = 0;
    while (a.Character(0) && steps < 20) {
        a.h.Tick();
        ++steps;
    }
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(RValue_ToReal(&Global(GameVar::LvlDATA).Read(0, 1)), 1) << "an elimination for the world";
}

}  // namespace

namespace {

using namespace ArenaTest;

constexpr int kGpFace1 = 32769, kGpFace2 = 32770, kGpPadD = 32782, kGpAxisLH = 32785, kGpAxisRV = 32788;

// Slot 0 plays on pad 0 (its dead zone set to 0.5 by the arena's start).
class PadPlayer : public testing::Test {
protected:
    void SetUp() override
    {
        a.Start();
        Global(GameVar::a_player_controller_assignment).Write(0) = 0;
        pad = GamePads::Add();
        GamePads::Feed(pad);
        a.Enter();
        ASSERT_TRUE(a.PastCountdown());
        c0 = a.Character(0);
        ASSERT_NE(c0, nullptr);
    }
    // One step with the pad in this state.
    void Step(std::vector<int> held = {}, std::vector<std::pair<int, float>> axes = {})
    {
        GamePads::Feed(pad, held, axes);
        a.h.Tick();
    }
    ArenaGame a;
    GamepadDevice* pad = nullptr;
    CInstance* c0 = nullptr;
};

TEST_F(PadPlayer, StickAndPadMoveFaceButtonsAndRightStickFire)
{
    EXPECT_LT(Var(c0, GameVar::keyboard_id).Real(), 0) << "a pad player has no keyboard set";
    EXPECT_EQ(Var(c0, GameVar::use_alt).Real(), 0);
    EXPECT_NEAR(pad->axisDeadZone, 0.5, 1e-6);
    // Within the dead zone the stick moves nothing; past it, a move.
    Step({}, {{kGpAxisLH, 0.45f}});
    EXPECT_FALSE(Var(c0, GameVar::is_travelling).Truth());
    Step({}, {{kGpAxisLH, 0.95f}});
    EXPECT_TRUE(Var(c0, GameVar::is_travelling).Truth());
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::direction), 0);
    for (int i = 0; i < 20; ++i) Step();
    Step({kGpPadD});
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::direction), 270) << "the d-pad";
    for (int i = 0; i < 20; ++i) Step();
    // Face button 2 fires right; the right stick up fires up.
    Step({kGpFace2});
    EXPECT_EQ(Var(c0, GameVar::cannon_direction).Real(), 0);
    EXPECT_EQ(a.Of(kBullet).size(), 1u);
    Step({}, {{kGpAxisRV, -0.9f}});
    EXPECT_EQ(Var(c0, GameVar::cannon_direction).Real(), 90) << "aims while the bullet is out";
    EXPECT_EQ(a.Of(kBullet).size(), 1u);
    // Without face buttons, face button 1 does nothing.
    Var(c0, GameVar::face_buttons) = 0;
    Step({kGpFace1});
    EXPECT_EQ(Var(c0, GameVar::cannon_direction).Real(), 90);
}

TEST_F(PadPlayer, LostPadPausesAnOfflineGame)
{
    EXPECT_EQ(Global(GameVar::gPauseState).Real(), 0);
    Gamepad_SetConnected(pad, false);
    a.h.Tick();
    EXPECT_EQ(Global(GameVar::gPauseState).Real(), 2);
    const double x = ArenaGame::Builtin(c0, GameVar::x);
    a.h.KeyDown(kKeyL);
    a.h.Tick(3);
    EXPECT_EQ(ArenaGame::Builtin(a.Character(1), GameVar::x), 1248) << "paused: nobody moves";
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::x), x);
}

}  // namespace
