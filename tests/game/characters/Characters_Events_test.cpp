// The character's smaller events and the objects around it: the spawn
// marker, the rumble of user event 0 and its alarm, the F2 key, bumps,
// catching the own bullet, the bullet's create, destroy and report, and the
// drawing of the body.

#include <gtest/gtest.h>

#include <cmath>

#include "Files/IO/IO_Gamepad.h"
#include "Files/Object/Object_Event.h"
#include "tests/game/arena/arena_test_support.h"
#include "tests/game/game_calls_support.h"

namespace {

using namespace ArenaTest;

// Object indices counted with a.Of. kChar and kBullet come from the arena support.
constexpr int kSpawnChar = 11, kShootExplosion = 44, kLeadingBullet = 168;

// Each test starts one step into the arena, so both characters and their spawn markers already
// exist.
class CharacterEvents : public testing::Test {
protected:
    void SetUp() override
    {
        a.Start();
        a.Enter();
        a.h.Tick();
        c0 = a.Character(0);
        c1 = a.Character(1);
        ASSERT_TRUE(c0 && c1);
    }
    // User event n is EVENT_OTHER with subtype 10 + n.
    static void User(CInstance* c, int n) { PerformEventForInstance(c, c, EVENT_OTHER, 10 + n); }

    ArenaGame a;
    CInstance* c0 = nullptr;
    CInstance* c1 = nullptr;
};

TEST_F(CharacterEvents, SpawnMarkerGlidesDownAndShowsTheCharacter)
{
    // The first step made one marker per character, 64 pixels above it.
    ASSERT_EQ(a.Of(kSpawnChar).size(), 2u);
    CInstance* marker = nullptr;
    for (CInstance* m : a.Of(kSpawnChar))
        if (Var(m, GameVar::target).Real() == ArenaGame::Builtin(c0, GameVar::id)) marker = m;
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(Var(c0, GameVar::spawnObj).Real(), ArenaGame::Builtin(marker, GameVar::id));
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::visible), 0);
    EXPECT_EQ(ArenaGame::Builtin(marker, GameVar::y), 768 - 64);
    a.h.Tick();
    // The marker moves 16 pixels in its first step, from 64 above the character to 48 above it.
    EXPECT_DOUBLE_EQ(ArenaGame::Builtin(marker, GameVar::y), 768 - 48);
    int steps = 1;
    while (!a.Of(kSpawnChar).empty() && steps < 20) {
        a.h.Tick();
        ++steps;
    }
    EXPECT_EQ(steps, 7) << "within 3 pixels in its seventh step, before its alarm";
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::visible), 1);
    EXPECT_EQ(a.Of(kShootExplosion).size(), 2u) << "a burst at each character";
}

TEST_F(CharacterEvents, SpawnMarkerWithoutItsCharacterEndsQuietly)
{
    // Destroys character 0 while its marker is still gliding. The marker must end without an error
    // in the console and without stopping the run.
    RunTest::RunHarness::Destroy(c0);
    a.h.ClearConsole();
    a.h.Tick(2);
    EXPECT_EQ(a.Of(kSpawnChar).size(), 1u) << "only the marker of slot 1 is left";
    EXPECT_EQ(a.h.Console().find("ERROR"), std::string::npos) << a.h.Console();
    EXPECT_TRUE(a.h.Running());
}

TEST_F(CharacterEvents, RumbleForEveryPadThatAllowsIt)
{
    GamepadDevice* pads[3] = {GamePads::Add(), GamePads::Add(), GamePads::Add()};
    // Rumble is allowed per pad slot, and slot 2 has it switched off.
    SetArray(GameVar::OPTION_RUMBLE, {1, 1, 0, 1, 1, 1, 1, 1});
    struct Row {
        double pad;
        bool rumbles;
    };
    // Pad -2 stands for no assigned pad. Neither a forbidden pad nor a missing one sets alarm 0,
    // which stays at the -1 written before each row.
    for (const Row& r : {Row{0, true}, Row{1, true}, Row{2, false}, Row{-2, false}}) {
        // Each row starts with zeroed motors and alarm 0 at -1, so every row is judged on its own.
        for (GamepadDevice* p : pads) p->vibrationLeft = p->vibrationRight = 0;
        Global(GameVar::a_player_controller_assignment).Write(0) = r.pad;
        ArenaGame::SetBuiltin(c0, GameVar::alarm, -1);
        User(c0, 0);
        EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::alarm, 0), r.rumbles ? 20 : -1) << "pad " << r.pad;
        if (r.pad >= 0) {
            EXPECT_NEAR(pads[int(r.pad)]->vibrationLeft, r.rumbles ? 0.6 : 0, 1e-6) << "pad " << r.pad;
        }
    }
    // Alarm 0 stops it.
    Global(GameVar::a_player_controller_assignment).Write(0) = 1;
    // Starts the rumble on pad 1 so that alarm 0 can be shown to zero its motor.
    User(c0, 0);
    PerformEventForInstance(c0, c0, EVENT_ALARM, 0);
    EXPECT_EQ(pads[1]->vibrationLeft, 0);
}

TEST_F(CharacterEvents, F2HandsTheWinningScoreOnlyInDebugBuilds)
{
    // With RELEASE at 1, slot 1's score stays 0. With RELEASE at 0, the key hands it 16.
    for (double release : {1.0, 0.0}) {
        SetArray(GameVar::score_table, {0, 0, 0, 0});
        Global(GameVar::RELEASE) = release;
        PerformEventForInstance(c1, c1, EVENT_KEYPRESS, 113);
        EXPECT_EQ(RValue_ToReal(&Global(GameVar::score_table).Read(1)), release > 0.5 ? 0 : 16);
    }
}

TEST_F(CharacterEvents, BumpsReverseAHeadOnPairOnceAndPushAStandingCharacter)
{
    // Head-on: both travelling towards each other.
    for (CInstance* c : {c0, c1}) Var(c, GameVar::is_travelling) = 1;
    ArenaGame::SetBuiltin(c0, GameVar::direction, 0);
    ArenaGame::SetBuiltin(c1, GameVar::direction, 180);
    // Both sides of the head-on collision are run. The pair turns around only once: after both
    // events the directions are swapped, and only c0, whose event ran first, carries hit_mark.
    PerformEventForInstance(c0, c1, EVENT_COLLISION, kChar);
    PerformEventForInstance(c1, c0, EVENT_COLLISION, kChar);
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::direction), 180);
    EXPECT_EQ(ArenaGame::Builtin(c1, GameVar::direction), 0);
    EXPECT_EQ(Var(c0, GameVar::hit_mark).Real(), 1);
    EXPECT_EQ(Var(c1, GameVar::hit_mark).Real(), 0);
    EXPECT_EQ(Var(c0, GameVar::image_xscale_mock).Real(), 1.5);
    // The same pair again: each has the other in bounce_pointer, nothing more.
    PerformEventForInstance(c0, c1, EVENT_COLLISION, kChar);
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::direction), 180);

    // A travelling super-booper into a standing character.
    Var(c0, GameVar::bounce_pointer) = 999;
    Var(c1, GameVar::is_travelling) = 0;
    Var(c0, GameVar::didSuperBoop) = 1;
    ArenaGame::SetBuiltin(c0, GameVar::direction, 270);
    ArenaGame::SetBuiltin(c0, GameVar::speed, 7);
    // The standing c1 takes c0's direction 270 and its speed 7, which is a vspeed of +7. c0 turns
    // back to 90.
    PerformEventForInstance(c0, c1, EVENT_COLLISION, kChar);
    EXPECT_EQ(Var(c1, GameVar::is_travelling).Real(), 1);
    EXPECT_EQ(ArenaGame::Builtin(c1, GameVar::direction), 270);
    EXPECT_NEAR(ArenaGame::Builtin(c1, GameVar::vspeed), 7, 1e-9);
    EXPECT_EQ(Var(c1, GameVar::did_bounce).Real(), 1);
    EXPECT_EQ(Var(c1, GameVar::wasSuperBooped).Real(), 1);
    EXPECT_EQ(ArenaGame::Builtin(c0, GameVar::direction), 90) << "the bumper turns back";
}

TEST_F(CharacterEvents, OwnBulletPassesUntilItMayHitThenIsCaught)
{
    ASSERT_TRUE(a.PastCountdown());
    // Past the countdown, one tap fires slot 0's bullet, along with its leading marker.
    a.Tap(kKeyN);
    ASSERT_EQ(a.Of(kBullet).size(), 1u);
    CInstance* bullet = a.Of(kBullet)[0];
    EXPECT_EQ(Var(c0, GameVar::can_shoot).Real(), 0);
    EXPECT_EQ(Var(c0, GameVar::myBullet).Real(), ArenaGame::Builtin(bullet, GameVar::id));
    EXPECT_EQ(Var(bullet, GameVar::actual_id).Real(), 0);
    EXPECT_EQ(Var(bullet, GameVar::parent).Real(), ArenaGame::Builtin(c0, GameVar::id));
    EXPECT_EQ(ArenaGame::Builtin(bullet, GameVar::speed), 10);
    EXPECT_EQ(a.Of(kLeadingBullet).size(), 1u);
    // While can_hit is 0 the collision leaves the bullet alone. Once can_hit is 1 it is caught,
    // and the removal shows after a step.
    PerformEventForInstance(c0, bullet, EVENT_COLLISION, kBullet);
    EXPECT_EQ(a.Of(kBullet).size(), 1u) << "a bullet that may not hit passes";
    Var(bullet, GameVar::can_hit) = 1;
    PerformEventForInstance(c0, bullet, EVENT_COLLISION, kBullet);
    a.h.Tick();
    EXPECT_TRUE(a.Of(kBullet).empty()) << "caught";
    EXPECT_TRUE(a.Of(kLeadingBullet).empty()) << "its marker went with it";
    EXPECT_EQ(Var(c0, GameVar::can_shoot).Real(), 1);
    EXPECT_EQ(Var(c0, GameVar::myBullet).Real(), -4);
    EXPECT_EQ(Var(c0, GameVar::localEvent).Real(), 0);
}

TEST_F(CharacterEvents, BulletReportsATripleKillOnce)
{
    Global(GameVar::gSteamAPI) = 1;
    // The achievement count is taken after the destroy, so a report from both user event 0 and the
    // destroy would show up here as 2.
    for (double kills : {2.0, 3.0}) {
        GameCalls::CallSpy spy({"steam_set_achievement"});
        CInstance* bullet = RunTest::RunHarness::Create(kBullet, 100, 100);
        Var(bullet, GameVar::num_kills) = kills;
        PerformEventForInstance(bullet, bullet, EVENT_OTHER, 10);
        EXPECT_EQ(Var(bullet, GameVar::updateSent).Real(), 1);
        RunTest::RunHarness::Destroy(bullet);
        EXPECT_EQ(spy.Count("steam_set_achievement"), kills > 2 ? 1 : 0) << kills << " kills, reported once";
    }
}

TEST_F(CharacterEvents, BodyIsDrawnOffsetMirroredAndStretched)
{
    GameCalls::CallSpy spy({"draw_sprite_ext"}, GameCalls::kRecordOnly);
    struct Row {
        double cannon, bonus, xMock;
        double facing, xscale, yscale, drawnMock;
    };
    // Row order matters. The 90 row keeps the facing of -1 left by the row before it. An x_mock of
    // 40 is drawn as 16.
    const Row rows[] = {
        {180, 0, 0, 1, 2, 2, 0},   {0, 0, 40, -1, -2, 2, 16},
        {90, 0, -3, -1, -2, 2, -3}, // up keeps the facing
        {180, 50, 0, 1, 3, 1, 0},  {0, 50, 0, -1, -1, 1, 0},
    };
    for (const Row& r : rows) {
        spy.Clear();
        Var(c0, GameVar::cannon_direction) = r.cannon;
        Var(c0, GameVar::moveSpeedShootBonus) = r.bonus;
        Var(c0, GameVar::x_mock) = r.xMock;
        PerformEventForInstance(c0, c0, EVENT_DRAW, 0);
        const std::vector<GameCalls::Record> draws = spy.CallsOf("draw_sprite_ext");
        ASSERT_EQ(draws.size(), 2u) << "the may-fire marker and the body";
        EXPECT_EQ(draws[0].Real(0), 46);
        const GameCalls::Record& body = draws[1];
        EXPECT_EQ(body.Real(0), 33) << "slot 0's character";
        EXPECT_EQ(Var(c0, GameVar::playerFacing).Real(), r.facing);
        EXPECT_EQ(Var(c0, GameVar::x_mock).Real(), r.drawnMock) << "clamped to 16";
        // The body is drawn 1.25 pixels per unit of x_mock off 864. For example, x_mock 16 gives
        // 884 + xx.
        EXPECT_NEAR(body.Real(2), 864 + 1.25 * r.drawnMock + Var(c0, GameVar::xx).Real(), 1e-9);
        EXPECT_EQ(body.Real(4), r.xscale);
        EXPECT_EQ(body.Real(5), r.yscale);
    }
    // Without a shot to fire, no marker.
    Var(c0, GameVar::can_shoot) = 0;
    spy.Clear();
    PerformEventForInstance(c0, c0, EVENT_DRAW, 0);
    EXPECT_EQ(spy.Count("draw_sprite_ext"), 1);
}

}  // namespace
