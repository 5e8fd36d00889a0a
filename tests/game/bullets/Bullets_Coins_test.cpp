// Coins and rifts: the eleven coins of a kill flying to the killer, braking
// and homing, collected only by their target, gone silently without it; the
// rift made for a bullet, its colour, growth, fade and the count it gives
// back, drawn only on the four axis directions.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/game/bullets/bullets_test_support.h"
#include "tests/game/characters/game_pads.h"

// The coin and rift draw events, called straight from the tests with the instance as both self and
// other, so a spy sees only the draw calls of that one event.
void qvl_Object_obj_coin_Draw_0(CInstance* self, CInstance* other);
void qvl_Object_obj_rift_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace BulletTest;

// Adds two helpers to BulletGame's fixture: reading an instance id, and placing a coin aimed at a
// given target.
class CoinsAndRifts : public BulletGame {
protected:
    double IdOf(CInstance* i) { return ArenaGame::Builtin(i, GameVar::id); }
    // Reports a failed create as a test failure but still returns nullptr, because gtest's ASSERT
    // macros can only be used in functions returning void.
    CInstance* Coin(double x, double y, double target)
    {
        CInstance* coin = RunTest::RunHarness::Create(kCoin, float(x), float(y));
        EXPECT_NE(coin, nullptr);
        // Tests pass -4 for a coin whose target is no live instance.
        if (coin) Var(coin, GameVar::target) = target;
        return coin;
    }
};

TEST_F(CoinsAndRifts, ElevenCoinsOfAKillHomeOnTheKillerAndAreCollectedOneByOne)
{
    // A third player keeps the round going after the kill.
    SetTexts(GameVar::a_players, {"LOCKED", "LOCKED", "LOCKED", "JOIN"});
    // The extra pad gives the third player, whose slot the JOIN text opened.
    GamePads::Add();
    Ready();
    CInstance* killer = a.Character(1);
    ASSERT_NE(killer, nullptr);
    // Slot 1 moves up to slot 0's row and shoots left.
    a.Tap(kKeyI);
    // Twenty steps let the move finish, and 768 is slot 0's row, so the next shot runs along it.
    a.h.Tick(20);
    ASSERT_EQ(Y(killer), 768);
    // The spy is set before the shot, then cleared once the coins exist, so the pick-up loop
    // counts only collection sounds.
    GameCalls::CallSpy spy({"audio_play_sound"});
    a.Tap(kLeft);
    // Steps at most 60 times, stopping as soon as slot 0's character is gone.
    for (int i = 0; i < 60 && a.Character(0); ++i) a.h.Tick();
    ASSERT_EQ(a.Character(0), nullptr) << "slot 0 was shot";
    const auto coins = a.Of(kCoin);
    ASSERT_EQ(coins.size(), 11u);
    for (CInstance* coin : coins) {
        EXPECT_EQ(Real(coin, GameVar::target), IdOf(killer));
        EXPECT_EQ(Real(coin, GameVar::r), 255) << "the colour of slot 0's character";
        EXPECT_EQ(Real(coin, GameVar::g), 0);
    }
    spy.Clear();
    size_t left = coins.size();
    long pickUps = 0;
    // Played is taken as a running count since the last Clear, so the rise since the previous step
    // is that step's pick-ups. For example, 11 coins falling to 9 must match the total going from
    // 0 to 2.
    for (int i = 0; i < 200 && left > 0; ++i) {
        a.h.Tick();
        const size_t now = a.Of(kCoin).size();
        const long sounds = Played(spy, {53, 54, 55, 56});
        EXPECT_EQ(long(left - now), sounds - pickUps) << "a sound for every coin collected";
        pickUps = sounds;
        left = now;
    }
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(pickUps, 11);
    std::set<double> chosen;
    // Only sounds 53 to 56 are pick-ups; each is checked for a second argument of 5, and the
    // distinct ids are collected.
    for (const GameCalls::Record& r : spy.CallsOf("audio_play_sound"))
        if (r.Real(0) >= 53 && r.Real(0) <= 56) {
            chosen.insert(r.Real(0));
            EXPECT_EQ(r.Real(1), 5);
        }
    EXPECT_GE(chosen.size(), 2u) << "chosen at random from the four";
    EXPECT_NE(a.Character(2), nullptr);
}

TEST_F(CoinsAndRifts, ACoinBrakesThenHomesATenthOfTheWayAStep)
{
    // With two players only, the coin is made directly rather than by a kill.
    Ready();
    CInstance* target = a.Character(1);
    CInstance* coin = Coin(kFreeColumn, kFreeRow, IdOf(target));
    // Stage 0 is the braking stage, and temp keeps the random scale the coin was given.
    EXPECT_EQ(Real(coin, GameVar::stage), 0);
    const double scale = ArenaGame::Builtin(coin, GameVar::image_xscale);
    EXPECT_GE(scale, 0.25);
    EXPECT_LT(scale, 0.75);
    EXPECT_NEAR(Real(coin, GameVar::temp), scale, 1e-6);
    ArenaGame::SetBuiltin(coin, GameVar::speed, 2);
    // Braking divides the speed by 1.1 each step: from 2 it is about 1.818 after one step and
    // 2/1.1^21 after twenty-one.
    a.h.Tick(21);
    EXPECT_EQ(Real(coin, GameVar::stage), 0);
    EXPECT_NEAR(Speed(coin), 2 / std::pow(1.1, 21), 1e-6);
    // The twenty-second step switches to stage 1 and zeroes the speed, so from then on only the
    // homing moves the coin.
    a.h.Tick();
    EXPECT_EQ(Real(coin, GameVar::stage), 1) << "homing from its 22nd step";
    EXPECT_EQ(Speed(coin), 0);
    const double x = X(coin), y = Y(coin);
    // Each homing step covers a tenth of the remaining gap, so a target 100 pixels away draws the
    // coin 10 pixels nearer.
    a.h.Tick();
    EXPECT_NEAR(X(coin), x + (X(target) - x) * 0.1, 1e-4);
    EXPECT_NEAR(Y(coin), y + (Y(target) - y) * 0.1, 1e-4);
}

TEST_F(CoinsAndRifts, OnlyItsTargetCollectsACoinAndWithoutItTheCoinGoesSilently)
{
    Ready();
    CInstance* c0 = a.Character(0);
    CInstance* c1 = a.Character(1);
    GameCalls::CallSpy spy({"audio_play_sound"});
    // Over character 0 but meant for character 1: left alone.
    CInstance* notMine = Coin(X(c0), Y(c0), IdOf(c1));
    // With speed 0 it stays over character 0 instead of drifting away.
    ArenaGame::SetBuiltin(notMine, GameVar::speed, 0);
    // Over character 1, its target, while still braking: collected at once.
    CInstance* mine = Coin(X(c1), Y(c1), IdOf(c1));
    // A speed of 0.3 keeps this coin in stage 0, so this checks that collection does not wait for
    // homing.
    ArenaGame::SetBuiltin(mine, GameVar::speed, 0.3);
    const double mineId = IdOf(mine), notMineId = IdOf(notMine);
    // A coin with target -4 follows no one.
    CInstance* nobodys = Coin(kFreeColumn, kFreeRow, -4);
    const double nobodysId = IdOf(nobodys);
    // After one step, the wrongly aimed coin is still there, while the collected coin and the
    // targetless one are gone.
    a.h.Tick();
    EXPECT_NE(a.h.Find(int32_t(notMineId)), nullptr);
    EXPECT_EQ(a.h.Find(int32_t(mineId)), nullptr);
    EXPECT_EQ(a.h.Find(int32_t(nobodysId)), nullptr);
    // Only one pick-up sound plays, because the targetless coin leaves silently.
    EXPECT_EQ(Played(spy, {53, 54, 55, 56}), 1);
    EXPECT_EQ(Real(c1, GameVar::image_xscale_mock) > 1, true) << "the collector swells";
    // Its target gone, the other coin goes too, without a sound.
    spy.Clear();
    // Destroying character 1 leaves the remaining coin without its target.
    RunTest::RunHarness::Destroy(c1);
    a.h.Tick();
    EXPECT_EQ(a.h.Find(int32_t(notMineId)), nullptr);
    EXPECT_EQ(Played(spy, {53, 54, 55, 56}), 0);
}

TEST_F(CoinsAndRifts, ACoinIsDrawnAtTwiceItsScaleInItsColour)
{
    Ready();
    CInstance* coin = Coin(kFreeColumn, kFreeRow, -4);
    Var(coin, GameVar::r) = 10;
    Var(coin, GameVar::g) = 20;
    Var(coin, GameVar::b) = 30;
    ArenaGame::SetBuiltin(coin, GameVar::image_angle, 33);
    const double scale = ArenaGame::Builtin(coin, GameVar::image_xscale);
    GameCalls::CallSpy spy({"draw_sprite_ext"}, GameCalls::kRecordOnly);
    // The draw event is called directly, so exactly one sprite call is expected.
    qvl_Object_obj_coin_Draw_0(coin, coin);
    ASSERT_EQ(spy.Count("draw_sprite_ext"), 1);
    const GameCalls::Record r = spy.Calls()[0];
    EXPECT_EQ(r.Real(0), ArenaGame::Builtin(coin, GameVar::sprite_index));
    EXPECT_GE(r.Real(0), 0) << "the coin has a sprite";
    EXPECT_EQ(r.Real(1), 0);
    EXPECT_EQ(r.Real(4), 2 * scale);
    EXPECT_EQ(r.Real(5), 2 * scale);
    EXPECT_EQ(r.Real(6), 33);
    // Colours pack as r + 256·g + 65536·b, so 10, 20 and 30 give 1971210.
    EXPECT_EQ(r.Real(7), 10 + 20 * 256 + 30 * 65536);
    EXPECT_EQ(r.Real(8), 1);
}

TEST_F(CoinsAndRifts, ARiftTakesItsMakersColourGrowsFadesAndGivesTheCountBack)
{
    Ready();
    // The bullet has direction 90, speed 0 and the last argument 0; after one step it takes
    // kColours[0] as its blend.
    CInstance* b = Fire(kFreeColumn, kFreeRow, 90, 0, 0);
    a.h.Tick();
    EXPECT_EQ(ArenaGame::Builtin(b, GameVar::image_blend), kColours[0]);
    {
        CGameCode g("test", b, b);
        // The rift script runs as the bullet, making one rift at 45 degrees and one upright at 90.
        g.Script(qvl_Script_scr_create_rift, 1000, 1100, 45, 1);
        g.Script(qvl_Script_scr_create_rift, 1000, 1000, 90, 1);
    }
    // myRift reads -2 while both rifts live and changes only in the step they both go, as checked
    // at the end.
    EXPECT_EQ(Real(b, GameVar::myRift), -2);
    const auto rifts = a.Of(kRift);
    ASSERT_EQ(rifts.size(), 2u);
    // The two rifts are told apart by the y they were made at, 1100 for the slanted one.
    CInstance* slanted = Y(rifts[0]) == 1100 ? rifts[0] : rifts[1];
    CInstance* upright = slanted == rifts[0] ? rifts[1] : rifts[0];
    for (CInstance* r : rifts) {
        EXPECT_EQ(Real(r, GameVar::c_colour), kColours[0]);
        EXPECT_EQ(Real(r, GameVar::parent), ArenaGame::Builtin(b, GameVar::id));
        // Every rift starts at alpha 0.9, width 0 and speed 1, and keeps its maker's colour and
        // id.
        EXPECT_NEAR(ArenaGame::Builtin(r, GameVar::image_alpha), 0.9, 1e-6);
        EXPECT_EQ(ArenaGame::Builtin(r, GameVar::image_xscale), 0);
        EXPECT_EQ(Speed(r), 1);
    }
    EXPECT_EQ(ArenaGame::Builtin(slanted, GameVar::direction), 45);
    // One step: alpha 0.9 − 0.015 = 0.885, x scale 0 + 0.05, speed 1 down to 0.7, and the angle
    // turns to 3.
    a.h.Tick();
    EXPECT_NEAR(ArenaGame::Builtin(upright, GameVar::image_alpha), 0.885, 1e-6);
    EXPECT_NEAR(ArenaGame::Builtin(upright, GameVar::image_xscale), 0.05, 1e-6);
    EXPECT_NEAR(Speed(upright), 0.7, 1e-6);
    EXPECT_EQ(ArenaGame::Builtin(upright, GameVar::image_angle), 3);

    // Drawn only on an axis direction: two layers turning apart.
    GameCalls::CallSpy spy({"draw_sprite_ext"}, GameCalls::kRecordOnly);
    qvl_Object_obj_rift_Draw_0(slanted, slanted);
    EXPECT_EQ(spy.Count("draw_sprite_ext"), 0) << "a rift at 45 degrees is never drawn";
    qvl_Object_obj_rift_Draw_0(upright, upright);
    ASSERT_EQ(spy.Count("draw_sprite_ext"), 2);
    // The first layer is frame 1, white (16777215), at angle −3 and full alpha; the second is
    // frame 0, in the maker's colour, at angle +3 and half alpha.
    const GameCalls::Record white = spy.Calls()[0], tinted = spy.Calls()[1];
    EXPECT_EQ(white.Real(0), 193);
    EXPECT_EQ(white.Real(1), 1);
    EXPECT_EQ(white.Real(6), -3);
    EXPECT_EQ(white.Real(7), 16777215);
    EXPECT_NEAR(white.Real(8), 0.885, 1e-6);
    EXPECT_EQ(tinted.Real(1), 0);
    EXPECT_EQ(tinted.Real(6), 3);
    EXPECT_EQ(tinted.Real(7), kColours[0]);
    EXPECT_NEAR(tinted.Real(8), 0.885 / 2, 1e-6);

    // Full size after 20 steps; faded out after 60 steps of 0.015, which in
    // the single precision the runner keeps alpha in leaves 6e-7 (above the
    // runtime's epsilon): gone in the 61st.
    a.h.Tick(19);
    EXPECT_NEAR(ArenaGame::Builtin(upright, GameVar::image_xscale), 1, 1e-6);
    // Sixty steps in all, and 0.9 − 60 × 0.015 is 0 in double precision, yet both rifts still
    // exist.
    a.h.Tick(40);
    EXPECT_NEAR(ArenaGame::Builtin(upright, GameVar::image_alpha), 0, 1e-6);
    EXPECT_EQ(a.Of(kRift).size(), 2u);
    EXPECT_EQ(Real(b, GameVar::myRift), -2);
    a.h.Tick();
    EXPECT_TRUE(a.Of(kRift).empty());
    EXPECT_EQ(Real(b, GameVar::myRift), -4);
}

TEST_F(CoinsAndRifts, ARiftOutlivesItsBullet)
{
    Ready();
    CInstance* b = Fire(kFreeColumn, kFreeRow, 90, 0, 0);
    {
        CGameCode g("test", b, b);
        g.Script(qvl_Script_scr_create_rift, 1000, 1000, 0, 1);
    }
    // Destroying the bullet at once shows the rift's own fade still counts its 60 steps and ends
    // it in the 61st.
    RunTest::RunHarness::Destroy(b);
    a.h.Tick(60);
    EXPECT_EQ(a.Of(kRift).size(), 1u);
    a.h.Tick();
    EXPECT_TRUE(a.Of(kRift).empty());
}

}  // namespace
