// Bullets placed by hand in the arena room: the round of the arena tests on
// a stage without a border (the play zone is 672..1344 on both axes, the two
// characters stand at (864, 768) and (1248, 864)), shields only where a test
// asks for them, and helpers that fire a bullet as the shooting script does
// and count the sounds played.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/game/arena/arena_test_support.h"
#include "tests/game/game_calls_support.h"

namespace BulletTest {

using namespace ArenaTest;

constexpr int kLeadingBullet = 168, kCoin = 47, kRift = 48, kShootExplosion = 44;
constexpr double kZoneLeft = 672, kZoneRight = 1344, kZoneTop = 672, kZoneBottom = 1344;
// A row and columns that no character stands on.
constexpr double kFreeRow = 1056, kFreeColumn = 960;
constexpr int kBulletSprite = 47, kTailSprite = 57;

inline double X(CInstance* i) { return ArenaGame::Builtin(i, GameVar::x); }
inline double Y(CInstance* i) { return ArenaGame::Builtin(i, GameVar::y); }
inline double Hspeed(CInstance* i) { return ArenaGame::Builtin(i, GameVar::hspeed); }
inline double Vspeed(CInstance* i) { return ArenaGame::Builtin(i, GameVar::vspeed); }
inline double Speed(CInstance* i) { return ArenaGame::Builtin(i, GameVar::speed); }
inline double Real(CInstance* i, const LinkNameRecord& var) { return Var(i, var).Real(); }

// How often each of `sounds` was played in the calls the spy saw.
inline long Played(const GameCalls::CallSpy& spy, std::vector<double> sounds)
{
    long n = 0;
    for (const GameCalls::Record& r : spy.CallsOf("audio_play_sound"))
        for (double s : sounds) n += r.Real(0) == s ? 1 : 0;
    return n;
}

class BulletGame : public testing::Test {
protected:
    void SetUp() override
    {
        a.Start();
        Global(GameVar::levelPointer) = 1;  // a pack without border blocks
        Global(GameVar::freshGame) = 0;     // no shields unless a test wants them
    }

    // The arena, built, its count over.
    void Ready()
    {
        a.Enter();
        ASSERT_TRUE(a.PastCountdown());
    }

    // A bullet as the shooting script makes one: at (x, y), flying
    // `direction` at `speed`, of player slot `owner` (its character as
    // parent when there is one) in the slot's colour.
    CInstance* Fire(double x, double y, double direction, double speed, int owner)
    {
        CInstance* b = RunTest::RunHarness::Create(kBullet, float(x), float(y));
        EXPECT_NE(b, nullptr);
        if (!b) return nullptr;
        CGameCode code("test", b, b);
        code.SetBuiltin(GameVar::direction, direction);
        code.SetBuiltin(GameVar::speed, speed);
        Var(b, GameVar::actual_id) = owner;
        Var(b, GameVar::c) = kColours[owner & 3];
        CInstance* shooter = a.Character(owner);
        Var(b, GameVar::parent) = shooter ? ArenaGame::Builtin(shooter, GameVar::id) : -4.0;
        Var(b, GameVar::charSelect) = owner & 3;
        return b;
    }

    CInstance* Controller() { return a.Controller(); }

    static constexpr double kColours[4] = {4210943, 16744512, 4259648, 4259839};
    ArenaGame a;
};

}  // namespace BulletTest
