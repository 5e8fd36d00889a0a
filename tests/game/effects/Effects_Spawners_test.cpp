// The scripts that start or end effects: particles, debris, the nova, the
// smoke puff, the fade-and-kill and the screen shake, on the real game.

#include <cmath>

#include "tests/game/effects/effects_fixture.h"

namespace {

using namespace EffectsTest;

class Spawners : public EffectsFixture {};

TEST_F(Spawners, ScreenShakeAddsOneWholeJoltPerAxisVerticalFirst)
{
    // The four jolts the script should draw are found first by replaying the seed through the same
    // expression, −8 + round(random(16)).
    const double seed = 1234;
    CallBuiltin("random_set_seed", {seed});
    double jolts[4];
    for (double& j : jolts) j = -8 + CallBuiltin("round", {CallBuiltin("random", {16})});
    // If each pair matched, swapping the axes would go unnoticed, so the seed must give a pair
    // that differs.
    ASSERT_FALSE(jolts[0] == jolts[1] && jolts[2] == jolts[3]) << "pick a seed whose axes differ";

    Set(caller, GameVar::yDisplacement, 3);
    Set(caller, GameVar::xDisplacement, -2);
    // Reseeding makes the script draw exactly those four values in its first two calls.
    CallBuiltin("random_set_seed", {seed});
    Run(qvl_Script_scr_screenshake);
    EXPECT_EQ(Get(caller, GameVar::amounty1), jolts[0]) << "the vertical jolt is drawn first";
    EXPECT_EQ(Get(caller, GameVar::amountx1), jolts[1]);
    // Each jolt is added to the existing displacement: 3 + jolt for y, −2 + jolt for x.
    EXPECT_EQ(Get(caller, GameVar::yDisplacement), 3 + jolts[0]);
    EXPECT_EQ(Get(caller, GameVar::xDisplacement), -2 + jolts[1]);
    Run(qvl_Script_scr_screenshake);
    EXPECT_EQ(Get(caller, GameVar::yDisplacement), 3 + jolts[0] + jolts[2]) << "displacements add up";
    EXPECT_EQ(Get(caller, GameVar::xDisplacement), -2 + jolts[1] + jolts[3]);

    // Every jolt is a whole number from -8 to 8, both ends included.
    double low = 0, high = 0;
    // Four hundred calls give 800 jolts; low and high start at 0, so both ends, −8 and 8, must
    // actually be drawn.
    for (int k = 0; k < 400; ++k) {
        Run(qvl_Script_scr_screenshake);
        for (const LinkNameRecord* v : {&GameVar::amounty1, &GameVar::amountx1}) {
            const double j = Get(caller, *v);
            ASSERT_EQ(j, std::trunc(j));
            low = std::min(low, j);
            high = std::max(high, j);
        }
    }
    EXPECT_EQ(low, -8);
    EXPECT_EQ(high, 8);
}

TEST_F(Spawners, ParticleOnlyWhileSwitchedOnBehindItsCaller)
{
    // Arguments in order: x, y, direction, speed, r, g, b, decay, x scale, y scale, alpha and
    // frame, as the expectations below map them.
    CValue args[12] = {100, 50, 90, 3, 10, 20, 30, 0.05, 1.5, 0.5, 0.8, 2};
    RValue* pointers[12];
    // The script takes raw RValue pointers, so each argument is passed by the address of its
    // value.
    for (int k = 0; k < 12; ++k) pointers[k] = args[k].Get();

    // With the particle toggle off the script creates nothing and leaves result untouched, which
    // the 7 checks.
    SetGlobal(GameVar::PARTICLE_TOGGLE, 0);
    CValue result(7.0);
    qvl_Script_scr_particle(caller, caller, result.Get(), 12, pointers);
    EXPECT_EQ(result.Real(), 7.0) << "the result is left as it was";
    EXPECT_TRUE(Live(kParticle).empty());

    SetGlobal(GameVar::PARTICLE_TOGGLE, 1);
    // Caller depth 0 is the base for the particle's depth 51; a larger depth draws behind in
    // GameMaker.
    Set(caller, GameVar::depth, 0);
    qvl_Script_scr_particle(caller, caller, result.Get(), 12, pointers);
    ASSERT_EQ(Live(kParticle).size(), 1u);
    CInstance* p = Live(kParticle)[0];
    // When it runs, the script returns the new particle's id.
    EXPECT_EQ(result.Real(), double(p->i_id));
    struct Expect {
        const LinkNameRecord* var;
        double value;
    };
    const Expect expected[] = {{&GameVar::x, 100},         {&GameVar::y, 50},          {&GameVar::direction, 90},
                               {&GameVar::image_angle, 270}, {&GameVar::speed, 3},     {&GameVar::r, 10},
                               {&GameVar::g, 20},          {&GameVar::b, 30},          {&GameVar::decay, 0.05},
                               {&GameVar::image_xscale, 1.5}, {&GameVar::image_yscale, 0.5},
                               {&GameVar::image_alpha, 0.8}, {&GameVar::image_index, 2}, {&GameVar::visible, 1},
                               {&GameVar::depth, 51}};
    for (const Expect& e : expected) EXPECT_NEAR(Get(p, *e.var), e.value, 1e-6) << e.var->name;
}

TEST_F(Spawners, ChunkFliesOffTurnedBackFromItsDirection)
{
    // Direction 90, speed 5 and frame 2 come through as given, while image_angle comes out −45.
    const CValue id = Run(qvl_Script_scr_chunk, 10, 20, 90, 5, 2);
    ASSERT_EQ(Live(kChunk).size(), 1u);
    CInstance* c = Live(kChunk)[0];
    EXPECT_EQ(id.Real(), double(c->i_id));
    EXPECT_EQ(Get(c, GameVar::image_angle), -45);
    EXPECT_EQ(Get(c, GameVar::direction), 90);
    EXPECT_EQ(Get(c, GameVar::speed), 5);
    EXPECT_EQ(Get(c, GameVar::image_index), 2);
    EXPECT_EQ(Get(c, GameVar::image_speed), 0) << "its own create event ran first";
}

TEST_F(Spawners, SmokePuffLiesOnTheSegmentFromOtherToSelf)
{
    // other is a ring at (20, 40) and the caller sits at (100, 0), so the puff should lie on the
    // segment between them.
    other = RunTest::RunHarness::Create(kRingExpand, 20, 40);
    Set(caller, GameVar::x, 100);
    Set(caller, GameVar::y, 0);
    struct Case {
        double ratio, x, y;
    };
    // The puff sits ratio / (ratio + 1) of the way from other to self: ratio 3 gives 3/4, so 20 +
    // 80 × 3/4 = 80 and 40 − 40 × 3/4 = 10.
    const Case cases[] = {{0, 20, 40}, {1, 60, 20}, {3, 80, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE("ratio " + std::to_string(c.ratio));
        // The angle and scale are drawn with seed 77 in the order irandom then random_range, and
        // the seed is reset so the script draws the same two values.
        CallBuiltin("random_set_seed", {77});
        const double angle = CallBuiltin("irandom", {360}), scale = CallBuiltin("random_range", {0.75, 1.25});
        CallBuiltin("random_set_seed", {77});
        CValue result(-7.0);
        // The ratio is passed as the single argument.
        RValue* none[1] = {nullptr};
        CValue ratio(c.ratio);
        none[0] = ratio.Get();
        qvl_Script_scr_smokePuff(caller, other, result.Get(), 1, none);
        EXPECT_EQ(result.Real(), -7.0) << "no result";
        // The script returns nothing; the puff is found through the id left in the caller's
        // o_temp.
        CInstance* puff = h.Find(int32_t(Get(caller, GameVar::o_temp)));
        ASSERT_NE(puff, nullptr) << "o_temp holds the puff";
        EXPECT_EQ(puff->i_objindex, kShootExplosionSmall);
        EXPECT_NEAR(Get(puff, GameVar::x), c.x, 1e-4);
        EXPECT_NEAR(Get(puff, GameVar::y), c.y, 1e-4);
        for (const LinkNameRecord* v : {&GameVar::r, &GameVar::g, &GameVar::b}) EXPECT_EQ(Get(puff, *v), 255);
        EXPECT_EQ(Get(puff, GameVar::image_angle), angle) << "the angle is drawn first";
        EXPECT_FLOAT_EQ(float(Get(puff, GameVar::image_xscale)), float(scale));
        EXPECT_FLOAT_EQ(float(Get(puff, GameVar::image_yscale)), float(scale)) << "one scale for both axes";
    }
}

TEST_F(Spawners, NovaRumblesSwellsSoundsAndShrinksAway)
{
    // Rumble is switched on for all eight entries of OPTION_RUMBLE.
    CCell option = CGameCode::Global(GameVar::OPTION_RUMBLE);
    for (int k = 0; k < 8; ++k) option.Write(k) = 1;
    SetGlobal(GameVar::gRumbleStrength, 0.6);
    GameCalls::CallSpy spy({"gamepad_set_vibration", "audio_play_sound"}, GameCalls::kRecordOnly);
    // The last argument 0 picks entry 0; rumble is on there, so device 0 vibrates at once with
    // 0.54 on both motors under strength 0.6.
    const CValue id = Run(qvl_Script_scr_nova, 50, 60, 10, 20, 30, 0);
    ASSERT_EQ(Live(kNova).size(), 1u);
    CInstance* n = Live(kNova)[0];
    EXPECT_EQ(id.Real(), double(n->i_id));
    ASSERT_EQ(spy.Count("gamepad_set_vibration"), 1);
    const GameCalls::Record start = spy.Calls()[0];
    EXPECT_EQ(start.Real(0), 0);
    EXPECT_DOUBLE_EQ(start.Real(1), 0.54);
    EXPECT_DOUBLE_EQ(start.Real(2), 0.54);
    // rumble_timer starts at 10, and the stop call comes in step 10.
    EXPECT_EQ(Get(n, GameVar::rumble_timer), 10) << "the nova itself stops the rumble";
    EXPECT_EQ(Get(n, GameVar::actual_id), 0);
    EXPECT_EQ(Get(n, GameVar::visible), 1);

    spy.Clear();
    int stopAt = 0, soundAt = 0, goneAt = 0;
    // Only calls added during each step are inspected, so each one is tied to the step that made
    // it.
    for (int step = 1; step <= 60 && !goneAt; ++step) {
        const size_t before = spy.Calls().size();
        Event(n, EVENT_STEP);
        for (size_t k = before; k < spy.Calls().size(); ++k) {
            const GameCalls::Record& r = spy.Calls()[k];
            if (r.name == "gamepad_set_vibration") {
                EXPECT_EQ(stopAt, 0) << "stopped once";
                stopAt = step;
                EXPECT_EQ(r.Real(0), 0);
                EXPECT_EQ(r.Real(1), 0);
                EXPECT_EQ(r.Real(2), 0);
            } else {
                EXPECT_EQ(soundAt, 0) << "one sound";
                soundAt = step;
                EXPECT_EQ(r.Real(0), 29);
                EXPECT_EQ(r.Real(1), 10);
                EXPECT_EQ(r.Real(2), 0);
            }
        }
        // The nova's tint is the packed r + g × 256 + b × 65536 from arguments 10, 20 and 30.
        if (step == 1) { EXPECT_EQ(Get(n, GameVar::image_blend), 10 + 20 * 256 + 30 * 65536); }
        if (!n->IsLive()) goneAt = step;
    }
    EXPECT_EQ(stopAt, 10);
    EXPECT_EQ(soundAt, 20) << "in the step the scale reaches 2";
    EXPECT_EQ(goneAt, 40);

    // With the rumble off for the slot the nova still shows, and no pad is touched.
    option.Write(1) = 0;
    spy.Clear();
    // Entry 1 is off, so rumble_timer stays 0 and 15 steps send nothing to the pad.
    Run(qvl_Script_scr_nova, 50, 60, 10, 20, 30, 1);
    ASSERT_EQ(Live(kNova).size(), 1u);
    CInstance* quiet = Live(kNova)[0];
    EXPECT_EQ(Get(quiet, GameVar::visible), 1);
    EXPECT_EQ(Get(quiet, GameVar::rumble_timer), 0);
    for (int step = 0; step < 15; ++step) Event(quiet, EVENT_STEP);
    EXPECT_EQ(spy.Count("gamepad_set_vibration"), 0);
}

TEST_F(Spawners, FadeKillEndsForEveryStartingAlpha)
{
    struct Case {
        double start, end;  // the alpha it ends with: one step of 0.01 past the last above 0
    };
    // The cases cover alpha above 0, exactly 0, less than one step, and negative: at least one
    // 0.01 step is always taken, so 0 ends at −0.01 and −0.3 at −0.31.
    const Case cases[] = {{1, 0}, {0.5, 0}, {0.005, -0.005}, {-0.3, -0.31}, {0, -0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE("alpha " + std::to_string(c.start));
        CInstance* i = RunTest::RunHarness::Create(kRingExpand, 0, 0);
        Set(i, GameVar::image_alpha, c.start);
        // The script runs with i as both self and other, so it fades and destroys i itself.
        CGameCode g("test", i, i);
        g.Script(qvl_Script_scr_fadekill);
        EXPECT_FALSE(i->IsLive()) << "destroyed in the same call";
        EXPECT_NEAR(Get(i, GameVar::image_alpha), c.end, 1e-6);
    }
}

}  // namespace
