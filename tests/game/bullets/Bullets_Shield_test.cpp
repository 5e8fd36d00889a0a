// The shields the arena gives its characters in a fresh game: the owner's
// bullets pass, a foreign one breaks the shield and is sent back, the ring
// tightens after 180 steps, and a shield without its character breaks where
// it is and goes 20 steps later.

#include <gtest/gtest.h>

#include "tests/game/bullets/bullets_test_support.h"

// Draw event of the shield object, declared here so the last test can run it directly with the
// shield as both self and other and record the drawing calls it makes.
void qvl_Object_obj_shield_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace BulletTest;

// Fixture for shield tests: the base set-up leaves shields out, and this one brings them back so
// that entering the arena gives each character a shield.
class BulletShield : public BulletGame {
protected:
    void SetUp() override
    {
        // The base set-up must run first, since it sets freshGame to 0; setting the flag to 1
        // afterwards is what makes the shields appear.
        BulletGame::SetUp();
        Global(GameVar::freshGame) = 1;
    }
    // Matches each shield's parent variable against the slot's character id. It returns null when
    // the slot has no character or when no shield points at it, so callers assert non-null before
    // use.
    CInstance* ShieldOf(int slot)
    {
        CInstance* c = a.Character(slot);
        if (!c) return nullptr;
        for (CInstance* s : a.Of(kShield))
            if (Real(s, GameVar::parent) == ArenaGame::Builtin(c, GameVar::id)) return s;
        return nullptr;
    }
    // Alarm 1 is the shield's countdown to removal, which a break sets to 20.
    static double Alarm(CInstance* i, int n) { return ArenaGame::Builtin(i, GameVar::alarm, n); }
};

TEST_F(BulletShield, TheOwnersBulletPassesAForeignOneBreaksTheShieldAndTurnsBack)
{
    Ready();
    CInstance* shield = ShieldOf(0);
    ASSERT_NE(shield, nullptr);
    GameCalls::CallSpy spy({"audio_play_sound"});

    // Slot 0's own bullet starts 30 pixels right of character 0 at (864, 768) and flies right at
    // 2. After three steps it has moved 6 pixels and is still inside the ring of radius 64, yet it
    // passes unchanged and no sound plays.
    CInstance* own = Fire(864 + 30, 768, 0, 2, 0);
    a.h.Tick(3);
    EXPECT_EQ(Real(shield, GameVar::wasHit), 0);
    EXPECT_EQ(Hspeed(own), 2);
    EXPECT_EQ(Real(own, GameVar::can_bounce_shield), 1);
    EXPECT_EQ(Real(own, GameVar::hasLooped), 0);
    EXPECT_EQ(ArenaGame::Builtin(own, GameVar::image_xscale), 1);
    EXPECT_EQ(Played(spy, {42}), 0);
    RunTest::RunHarness::Destroy(own);

    // Slot 1's bullet starts 120 pixels right and flies left at 8, so it covers the 56 pixels to
    // the ring in about seven steps. The loop stops as soon as its hspeed turns positive, with 20
    // steps at most.
    CInstance* foreign = Fire(864 + 120, 768, 180, 8, 1);
    for (int i = 0; i < 20 && Hspeed(foreign) < 0; ++i) a.h.Tick();
    ASSERT_GT(Hspeed(foreign), 0) << "sent back";
    ASSERT_NE(a.Character(0), nullptr) << "before it reached the character";
    EXPECT_EQ(Played(spy, {42}), 1);
    EXPECT_EQ(Played(spy, {21}), 1);
    EXPECT_EQ(Played(spy, {18}), 1);
    // A bullet the shield has just turned cannot be turned again while it is still inside the
    // ring. It may now hit, and it is drawn stretched.
    EXPECT_EQ(Real(foreign, GameVar::can_bounce_shield), 0);
    EXPECT_EQ(Real(foreign, GameVar::hasLooped), 1);
    EXPECT_EQ(Real(foreign, GameVar::can_hit), 1);
    EXPECT_EQ(ArenaGame::Builtin(foreign, GameVar::image_xscale), 1.5);
    // The break.
    EXPECT_EQ(Real(shield, GameVar::wasHit), 1);
    // The radius stays at 64, but the arc changes: 8 bones, and ii is -4, so the ring turns
    // backwards, and 20 steps remain before removal.
    EXPECT_EQ(Real(shield, GameVar::r), 64);
    EXPECT_EQ(Real(shield, GameVar::bones), 8);
    EXPECT_EQ(Real(shield, GameVar::ii), -4);
    EXPECT_EQ(Real(shield, GameVar::rampupgoal), 0);
    EXPECT_EQ(Alarm(shield, 1), 20);

    // A second foreign bullet is sent back too, without a second break.
    a.h.Tick(2);
    // The alarm is read two steps after the break so the next check can show that a second hit
    // leaves the countdown running instead of setting it back to 20.
    const double left = Alarm(shield, 1);
    // The second bullet starts 120 pixels below the shield and flies up, so its vspeed starts
    // negative.
    CInstance* second = Fire(864, 768 + 120, 90, 8, 1);
    for (int i = 0; i < 20 && Vspeed(second) < 0; ++i) a.h.Tick();
    EXPECT_GT(Vspeed(second), 0);
    EXPECT_EQ(Played(spy, {42}), 1);
    EXPECT_LT(Alarm(shield, 1), left) << "alarm 1 runs on";
    // Away from the shield the bullet may be sent back again.
    for (int i = 0; i < 20 && Real(foreign, GameVar::can_bounce_shield) == 0; ++i) a.h.Tick();
    EXPECT_EQ(Real(foreign, GameVar::can_bounce_shield), 1);
    EXPECT_GT(std::abs(X(foreign) - X(shield)), 64);
}

TEST_F(BulletShield, AlarmZeroTightensTheRingAfter180Steps)
{
    a.Enter();
    // Plain Enter without Ready, so the 180 steps are counted from entering the room.
    CInstance* shield = ShieldOf(1);
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(Real(shield, GameVar::r), 64);
    EXPECT_EQ(Real(shield, GameVar::bones), 5);
    EXPECT_EQ(Real(shield, GameVar::ii), 4);
    EXPECT_EQ(Real(shield, GameVar::rampupgain), 0.01);
    EXPECT_EQ(ArenaGame::Builtin(shield, GameVar::depth), -2000);
    int steps = 0;
    // The cap of 200 makes a shield that never tightens fail at 200 instead of looping forever.
    while (Real(shield, GameVar::r) == 64 && steps < 200) {
        a.h.Tick();
        ++steps;
    }
    EXPECT_EQ(steps, 180);
    EXPECT_EQ(Real(shield, GameVar::r), 54);
    EXPECT_EQ(Real(shield, GameVar::bones), 24);
    EXPECT_EQ(Real(shield, GameVar::ii), 6);
    EXPECT_EQ(Real(shield, GameVar::rampupgain), 0.3);
    EXPECT_EQ(Real(shield, GameVar::wasHit), 0);
    // It turns by ii a step within 0..360, and its arc eases towards 360.
    const double a0 = Real(shield, GameVar::a), ramp0 = Real(shield, GameVar::rampup);
    a.h.Tick();
    const double a1 = Real(shield, GameVar::a);
    // The angle wraps within 0..360. For example, a0 = 358 gives 364 - 360 = 4.
    EXPECT_NEAR(a1, a0 + 6 > 360 ? a0 + 6 - 360 : a0 + 6, 1e-9);
    // The arc eases by 0.3 of the remaining distance. For example, rampup 200 becomes 200 + 160 ×
    // 0.3 = 248.
    EXPECT_NEAR(Real(shield, GameVar::rampup), ramp0 + (360 - ramp0) * 0.3, 1e-9);
}

TEST_F(BulletShield, AShieldWhoseCharacterIsGoneStaysAndGoesTwentyStepsLater)
{
    Ready();
    CInstance* shield = ShieldOf(0);
    ASSERT_NE(shield, nullptr);
    // The shield stands where character 0 stands.
    const double x = X(shield), y = Y(shield);
    EXPECT_EQ(x, 864);
    EXPECT_EQ(y, 768);
    // The id is kept so the shield's removal can be checked with Find, without relying on the
    // pointer.
    const double id = ArenaGame::Builtin(shield, GameVar::id);
    GameCalls::CallSpy spy({"audio_play_sound"});
    RunTest::RunHarness::Destroy(a.Character(0));
    a.h.Tick();
    // Losing its character counts as a break, one step after the destroy.
    EXPECT_EQ(Real(shield, GameVar::wasHit), 1);
    EXPECT_EQ(Alarm(shield, 1), 20);
    EXPECT_EQ(Played(spy, {42}), 0) << "no sound without a bullet";
    // Unwinding: the angle goes down by 4 a step, past 0 if it must.
    const double a0 = Real(shield, GameVar::a);
    a.h.Tick(19);
    // 19 steps at -4 lower the angle by 76 with no wrap. For example, 30 becomes -46.
    EXPECT_NEAR(Real(shield, GameVar::a), a0 - 4 * 19, 1e-9);
    ASSERT_NE(a.h.Find(int32_t(id)), nullptr);
    EXPECT_EQ(X(shield), x);
    EXPECT_EQ(Y(shield), y);
    // The twentieth step after the break removes the shield, and it stays where it was until then.
    a.h.Tick();
    EXPECT_EQ(a.h.Find(int32_t(id)), nullptr);
}

TEST_F(BulletShield, TheRingIsThreeCurvesInItsColourAndWhite)
{
    Ready();
    CInstance* shield = ShieldOf(1);
    ASSERT_NE(shield, nullptr);
    // The colour is checked as a value and is not matched against the bullet palette.
    EXPECT_EQ(Real(shield, GameVar::c_blend), 65280) << "character 1's colour";
    GameCalls::CallSpy spy({"draw_set_colour", "draw_set_alpha", "draw_primitive_begin"}, GameCalls::kRecordOnly);
    qvl_Object_obj_shield_Draw_0(shield, shield);
    std::vector<std::string> names;
    std::vector<double> values;
    // Keeps each call's name and first argument, which is the colour or the alpha.
    for (const GameCalls::Record& r : spy.Calls()) {
        names.push_back(r.name);
        values.push_back(r.Real(0));
    }
    // Three curves are drawn: two in the shield's colour at alpha 0.25 and then 0.1, and a third
    // in white at 0.25. Alpha ends back at 1.
    EXPECT_EQ(names, (std::vector<std::string>{"draw_set_colour", "draw_set_alpha", "draw_primitive_begin",
                                               "draw_set_alpha", "draw_primitive_begin", "draw_set_colour",
                                               "draw_set_alpha", "draw_primitive_begin", "draw_set_alpha"}));
    EXPECT_EQ(values[0], 65280);
    EXPECT_EQ(values[1], 0.25);
    EXPECT_EQ(values[3], 0.1);
    EXPECT_EQ(values[5], 16777215);
    EXPECT_EQ(values[6], 0.25);
    EXPECT_EQ(values[8], 1);
}

}  // namespace
