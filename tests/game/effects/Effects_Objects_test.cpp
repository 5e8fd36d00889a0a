// The effect objects' events on the real game: the expanding ring and the
// score pop-up, particles, debris, shot bursts and the spawn ring.

#include <cmath>

#include "tests/game/effects/effects_fixture.h"

namespace {

using namespace EffectsTest;
using GameCalls::CallSpy;
using GameCalls::kRecordOnly;

class Objects : public EffectsFixture {};

TEST_F(Objects, RingExpandGrowsEachDrawUntilTwiceThePortWidth)
{
    CallSpy spy({"draw_primitive_begin", "draw_vertex", "draw_primitive_end", "draw_set_colour",
                 "draw_set_blend_mode", "draw_set_blend_mode_ext"},
                kRecordOnly);
    CInstance* ring = RunTest::RunHarness::Create(kRingExpand, 300, 200);
    // view_wport[0] is 1280, so the ring's limit is r above 2 × 1280 = 2560.
    Set(ring, GameVar::view_wport, 1280, 0);
    // rInc is added to r and bonesInc to bones on each draw; colour 255 is red in GameMaker's BGR
    // packing, and outline 1 draws a band rather than a filled sector.
    SetAll(ring, {{&GameVar::rInc, 10}, {&GameVar::colour, 255}, {&GameVar::outline, 1}, {&GameVar::bonesInc, 1}});
    int draws = 0;
    // The cap of 400 draws keeps a ring that never ends from looping forever.
    while (ring->IsLive() && draws < 400) {
        // Clearing before each draw leaves only the last draw's calls in the spy.
        spy.Clear();
        Event(ring, EVENT_DRAW);
        ++draws;
    }
    // r = 2560 after 256 draws does not end the ring; draw 257 takes r to 2570, above the limit,
    // and that draw is the last.
    EXPECT_EQ(draws, 257);
    EXPECT_EQ(Get(ring, GameVar::r), 2570);
    EXPECT_EQ(Get(ring, GameVar::bones), 257);
    // With 257 bones the final draw emits 1 + 2 × 257 + 2 = 517 vertices.
    EXPECT_EQ(spy.Count("draw_vertex"), 1 + 2 * 257 + 2) << "drawn once more in the frame it ends";
    const std::vector<GameCalls::Record> colours = spy.CallsOf("draw_set_colour");
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].Real(0), 255);
    // 16777215 is 0xFFFFFF, white.
    EXPECT_EQ(colours[1].Real(0), 16777215) << "left white";
    const GameCalls::Record ext = spy.CallsOf("draw_set_blend_mode_ext").at(0);
    EXPECT_EQ(ext.Real(0), 11);
    EXPECT_EQ(ext.Real(1), 4);
    EXPECT_EQ(spy.CallsOf("draw_set_blend_mode").at(0).Real(0), 0) << "left at bm_normal";
    // The colour and blend are set before the curve and put back after it.
    std::vector<std::string> order;
    // Vertices are dropped so only the state changes and the primitive bracket are compared in
    // order.
    for (const std::string& n : spy.Names())
        if (n != "draw_vertex") order.push_back(n);
    EXPECT_EQ(order, (std::vector<std::string>{"draw_set_colour", "draw_set_blend_mode_ext", "draw_primitive_begin",
                                               "draw_primitive_end", "draw_set_blend_mode", "draw_set_colour"}));
}

TEST_F(Objects, UnconfiguredRingDrawsAMinimalSectorAndStays)
{
    CallSpy spy({"draw_primitive_begin", "draw_vertex", "draw_primitive_end", "draw_set_colour",
                 "draw_set_blend_mode", "draw_set_blend_mode_ext"},
                kRecordOnly);
    CInstance* ring = RunTest::RunHarness::Create(kRingExpand, 300, 200);
    Set(ring, GameVar::view_wport, 1280, 0);
    // The spy is not cleared here, so the counts below cover all 300 draws: 5 vertices each, 1500
    // in all.
    for (int k = 0; k < 300; ++k) Event(ring, EVENT_DRAW);
    EXPECT_TRUE(ring->IsLive());
    EXPECT_EQ(spy.Count("draw_vertex"), 300 * 5) << "a sector of three segments each time";
    EXPECT_EQ(spy.CallsOf("draw_primitive_begin").at(0).Real(0), 6);
    // With no colour set the curve is drawn white.
    EXPECT_EQ(spy.CallsOf("draw_set_colour").at(0).Real(0), 16777215);
}

TEST_F(Objects, FadeNumberFadesOutInTwentyStepsAndShowsOnlyANumber)
{
    CallSpy spy({"draw_text", "draw_set_alpha", "draw_set_font", "draw_set_colour", "draw_set_halign",
                 "draw_set_valign"},
                kRecordOnly);
    CInstance* plain = RunTest::RunHarness::Create(kFadeNumber, 10, 10);
    // Speed 5 is set so its decay can be seen: 5 × 0.8 = 4 after one step.
    Set(plain, GameVar::speed, 5);
    // value −1 is the created default, which the draw treats as no number.
    EXPECT_EQ(Get(plain, GameVar::value), -1);
    int goneAt = 0;
    // Step and draw run in that order each loop until the instance is gone; 25 is only a bound.
    for (int step = 1; step <= 25 && !goneAt; ++step) {
        Event(plain, EVENT_STEP);
        Event(plain, EVENT_DRAW);
        if (step == 1) { EXPECT_NEAR(Get(plain, GameVar::speed), 4, 1e-5) << "slows to 0.8 a step"; }
        if (!plain->IsLive()) goneAt = step;
    }
    // Twenty steps match the first draw's alpha of 0.95 below: losing 0.05 a step, 1 − 20 × 0.05 =
    // 0.
    EXPECT_EQ(goneAt, 20);
    EXPECT_TRUE(spy.Calls().empty()) << "nothing drawn without a number";

    struct Case {
        double value;
        const char* text;
    };
    // Whole values print with a plus sign and no decimals, others with two decimals: 2.5 shows as
    // +2.50.
    const Case cases[] = {{10, "+10"}, {2.5, "+2.50"}};
    // fnt_futura is set to 3 so the font passed to draw_set_font can be checked against it.
    SetGlobal(GameVar::fnt_futura, 3);
    for (const Case& c : cases) {
        spy.Clear();
        CInstance* n = RunTest::RunHarness::Create(kFadeNumber, 30, 40);
        Set(n, GameVar::value, c.value);
        Event(n, EVENT_STEP);
        Event(n, EVENT_DRAW);
        const std::vector<GameCalls::Record> texts = spy.CallsOf("draw_text");
        // Of the nine draw_text calls per draw, the last carries the shown text at the instance's
        // x and y.
        ASSERT_EQ(texts.size(), 9u) << "outline and text";
        EXPECT_EQ(texts.back().Text(2), c.text);
        EXPECT_EQ(texts.back().Real(0), 30);
        EXPECT_EQ(texts.back().Real(1), 40);
        const std::vector<GameCalls::Record> alphas = spy.CallsOf("draw_set_alpha");
        ASSERT_EQ(alphas.size(), 2u);
        EXPECT_NEAR(alphas[0].Real(0), 0.95, 1e-6);
        EXPECT_EQ(alphas[1].Real(0), 1) << "alpha put back";
        EXPECT_EQ(spy.CallsOf("draw_set_colour").back().Real(0), 16777215) << "white text";
        EXPECT_EQ(spy.CallsOf("draw_set_font").at(0).Real(0), 3) << "the interface font";
    }
}

TEST_F(Objects, ParticleTintsOnceFadesAndShrinks)
{
    // Creating a particle while DEBUG is on ends it at once; DEBUG is reset before the real
    // checks.
    SetGlobal(GameVar::DEBUG, 1);
    CInstance* debug = RunTest::RunHarness::Create(kParticle, 0, 0);
    EXPECT_FALSE(debug->IsLive()) << "no particles under the debug overlay";
    SetGlobal(GameVar::DEBUG, 0);

    CInstance* p = RunTest::RunHarness::Create(kParticle, 0, 0);
    ASSERT_TRUE(p->IsLive());
    EXPECT_EQ(Get(p, GameVar::image_speed), 0);
    Set(p, GameVar::r, 10);
    Set(p, GameVar::g, 20);
    Set(p, GameVar::b, 30);
    Set(p, GameVar::decay, 0.25);
    Event(p, EVENT_STEP);
    // The tint packs r + g × 256 + b × 65536: 10 + 5120 + 1966080 = 1971210.
    const double tint = 10 + 20 * 256 + 30 * 65536;
    EXPECT_EQ(Get(p, GameVar::image_blend), tint);
    // Each step takes decay 0.25 off alpha and both scales: 1 − 0.25 = 0.75.
    EXPECT_EQ(Get(p, GameVar::image_alpha), 0.75);
    EXPECT_EQ(Get(p, GameVar::image_xscale), 0.75);
    EXPECT_EQ(Get(p, GameVar::image_yscale), 0.75);
    // Changing r after the first step shows the blend is taken only once.
    Set(p, GameVar::r, 200);
    Event(p, EVENT_STEP);
    EXPECT_EQ(Get(p, GameVar::image_blend), tint) << "the first tint stays";
    Event(p, EVENT_STEP);
    // Four steps bring alpha and scale to 1 − 4 × 0.25 = 0, yet the particle lives until the
    // fifth.
    Event(p, EVENT_STEP);
    EXPECT_TRUE(p->IsLive());
    Event(p, EVENT_STEP);
    EXPECT_FALSE(p->IsLive()) << "worn down to 0, it ends in the next step";

    // Frame 1 never fades but still shrinks away.
    CInstance* lit = RunTest::RunHarness::Create(kParticle, 0, 0);
    // Frame 1 keeps alpha 1 but still loses decay from its scale: 0.5 − 2 × 0.25 = 0 after two
    // steps, and the third step ends it.
    Set(lit, GameVar::image_index, 1);
    Set(lit, GameVar::image_xscale, 0.5);
    Set(lit, GameVar::decay, 0.25);
    Event(lit, EVENT_STEP);
    Event(lit, EVENT_STEP);
    EXPECT_EQ(Get(lit, GameVar::image_alpha), 1);
    EXPECT_EQ(Get(lit, GameVar::image_xscale), 0);
    EXPECT_TRUE(lit->IsLive());
    Event(lit, EVENT_STEP);
    EXPECT_FALSE(lit->IsLive());
}

TEST_F(Objects, ChunkSpinsOneWayAndStopsBelowAHundredth)
{
    // Both spin directions are checked: flip_flop 1 turns the angle down, 0 turns it up.
    for (int flip : {0, 1}) {
        SCOPED_TRACE("flip_flop " + std::to_string(flip));
        CInstance* c = RunTest::RunHarness::Create(kChunk, 0, 0);
        EXPECT_EQ(Get(c, GameVar::image_speed), 0);
        Set(c, GameVar::flip_flop, flip);
        Set(c, GameVar::speed, 1);
        double angle = 0, turned = 0;
        int steps = 0;
        // The loop ends when speed reaches 0; 100 is only a bound.
        while (Get(c, GameVar::speed) > 0 && steps < 100) {
            const double before = Get(c, GameVar::speed);
            Event(c, EVENT_STEP);
            ++steps;
            const double a = Get(c, GameVar::image_angle);
            const double d = a - angle;
            // Each step turns the chunk by 0, 1 or 2 degrees in its own direction, except the step
            // that sets speed to 0.
            EXPECT_TRUE(d == 0 || d == (flip ? -1 : 1) || d == (flip ? -2 : 2) || Get(c, GameVar::speed) == 0)
                << "a turn of 0 to 2 degrees one way";
            turned += std::abs(d);
            angle = a;
            // While speed is at least 0.01 it is divided by 1.4 each step.
            if (before >= 0.01) { EXPECT_NEAR(Get(c, GameVar::speed), before / 1.4, 1e-6); }
        }
        // After 14 steps speed is 1 / 1.4^14 ≈ 0.0089; the fifteenth step finds it under 0.01 and
        // sets it to 0.
        EXPECT_EQ(steps, 15) << "1 / 1.4^14 is below 0.01";
        EXPECT_GT(turned, 0);
        const double rest = Get(c, GameVar::image_angle);
        Event(c, EVENT_STEP);
        EXPECT_EQ(Get(c, GameVar::image_angle), rest) << "a chunk at rest no longer turns";
        // A stopped chunk is not destroyed.
        EXPECT_TRUE(c->IsLive());
    }
}

TEST_F(Objects, ShotBurstsTreatWhiteApartAndEndWithTheirAnimation)
{
    CInstance* white = RunTest::RunHarness::Create(kShootExplosion, 0, 0);
    CInstance* red = RunTest::RunHarness::Create(kShootExplosion, 0, 0);
    // A shot explosion starts at scale 2; with the default white blend its first step leaves alpha
    // at 0.5, while a red blend (255) keeps alpha 1.
    EXPECT_EQ(Get(white, GameVar::image_xscale), 2);
    EXPECT_EQ(Get(white, GameVar::image_yscale), 2);
    Set(red, GameVar::image_blend, 255);
    Event(white, EVENT_STEP);
    Event(red, EVENT_STEP);
    EXPECT_EQ(Get(white, GameVar::image_alpha), 0.5);
    EXPECT_EQ(Get(red, GameVar::image_alpha), 1);

    CInstance* flash = RunTest::RunHarness::Create(kShootParticle, 0, 0);
    EXPECT_EQ(Get(flash, GameVar::speed), 2);
    EXPECT_EQ(Get(flash, GameVar::image_speed), 0.5);
    EXPECT_EQ(Get(flash, GameVar::target), -4);
    Set(flash, GameVar::rotSpeed, 0.25);
    Set(flash, GameVar::image_angle, 10);
    // One step takes 0.1 off rotSpeed (0.25 to 0.15) and then turns the angle by the new value, 10
    // + 0.15 = 10.15; the x scale also loses 0.1.
    Event(flash, EVENT_STEP);
    EXPECT_EQ(Get(flash, GameVar::image_alpha), 0.25);
    EXPECT_NEAR(Get(flash, GameVar::image_xscale), 0.9, 1e-6);
    EXPECT_NEAR(Get(flash, GameVar::rotSpeed), 0.15, 1e-9);
    EXPECT_NEAR(Get(flash, GameVar::speed), 1.5, 1e-6);
    EXPECT_NEAR(Get(flash, GameVar::image_angle), 10.15, 1e-4);
    // Eleven more steps take the x scale to 0.9 − 11 × 0.1 = −0.2.
    for (int k = 0; k < 11; ++k) Event(flash, EVENT_STEP);
    EXPECT_LT(Get(flash, GameVar::image_xscale), 0) << "nothing stops the shrinking at 0";

    CInstance* tinted = RunTest::RunHarness::Create(kShootParticle, 0, 0);
    // A tinted particle (green, 65280) fades only to 0.975 in a step and keeps its scale of 1,
    // while its speed loses 0.1.
    Set(tinted, GameVar::image_blend, 65280);
    Set(tinted, GameVar::speed, 0.25);
    Event(tinted, EVENT_STEP);
    EXPECT_NEAR(Get(tinted, GameVar::image_alpha), 0.975, 1e-6);
    EXPECT_EQ(Get(tinted, GameVar::image_xscale), 1);
    EXPECT_NEAR(Get(tinted, GameVar::speed), 0.15, 1e-6);

    CallSpy spy({"draw_self"}, kRecordOnly);
    struct Small {
        double r, g, b, alpha;
    };
    const Small smalls[] = {{255, 255, 255, 0.5}, {254, 255, 255, 0.8}, {255, 255, 254, 0.8}, {0, 0, 0, 0.8}};
    for (const Small& c : smalls) {
        CInstance* s = RunTest::RunHarness::Create(kShootExplosionSmall, 0, 0);
        // The black case leaves r, g and b unset; they read as 0, giving blend 0.
        if (c.r + c.g + c.b > 0) {
            Set(s, GameVar::r, c.r);
            Set(s, GameVar::g, c.g);
            Set(s, GameVar::b, c.b);
        }
        Set(s, GameVar::image_alpha, 0.8);
        Event(s, EVENT_DRAW);
        // Alpha becomes 0.5 only when all three channels are 255; one channel at 254 keeps the 0.8
        // set before drawing.
        EXPECT_NEAR(Get(s, GameVar::image_alpha), c.alpha, 1e-6) << c.r << "," << c.g << "," << c.b;
        // The draw packs r, g and b into image_blend the same way as the particle tint.
        EXPECT_EQ(Get(s, GameVar::image_blend), c.r + c.g * 256 + c.b * 65536);
    }
    EXPECT_EQ(spy.Count("draw_self"), 4);

    // Each of the three ends when its animation does.
    for (int32_t object : {kShootExplosion, kShootParticle, kShootExplosionSmall}) {
        CInstance* i = RunTest::RunHarness::Create(object, 0, 0);
        // Other event 7 is GameMaker's animation-end event; each of the three objects is destroyed
        // in it.
        Event(i, EVENT_OTHER, 7);
        EXPECT_FALSE(i->IsLive()) << object;
    }
}

TEST_F(Objects, SpawnRingFadesItsUpperRingOverThirtySteps)
{
    CallSpy spy({"draw_sprite_ext"}, kRecordOnly);
    CInstance* ring = RunTest::RunHarness::Create(kSpawnRing, 100, 300);
    // t starts as a whole number from 0 to 360, and yy copies the creation y.
    const double t0 = Get(ring, GameVar::t);
    EXPECT_EQ(t0, std::trunc(t0));
    EXPECT_GE(t0, 0);
    EXPECT_LE(t0, 360);
    EXPECT_EQ(Get(ring, GameVar::yy), 300);
    for (int step = 1; step <= 30; ++step) {
        Event(ring, EVENT_STEP);
        // trigger stays 1 for 29 steps and drops to 0 on the thirtieth, when the upper ring stops
        // being drawn.
        EXPECT_EQ(Get(ring, GameVar::trigger), step < 30 ? 1 : 0) << "step " << step;
        spy.Clear();
        Event(ring, EVENT_DRAW);
        const std::vector<GameCalls::Record> draws = spy.CallsOf("draw_sprite_ext");
        ASSERT_EQ(draws.size(), step < 30 ? 2u : 1u) << "step " << step;
        // The base frame keeps the same arguments every step: sprite 80 frame 0 at x 100, scale 1,
        // no rotation, white, alpha 0.1.
        const double base[9] = {80, 0, 100, 0, 1, 1, 0, 16777215, 0.1};
        for (size_t k = 0; k < 9; ++k) EXPECT_EQ(draws[0].Real(k), base[k]) << "frame 0 argument " << k;
        if (step < 30) {
            // t advances by 2 degrees, in radians, each step; the ring is drawn at yy − 2 plus a
            // bob of 2 sin(t + π/2).
            const double bob = 2 * std::sin(t0 + step * (2 * 0.017453293005625408) + 1.5707963267949);
            EXPECT_EQ(draws[1].Real(1), 1);
            EXPECT_NEAR(draws[1].Real(3), 300 + bob - 2, 1e-9);
            EXPECT_EQ(draws[1].Real(7), 0) << "tinted black as created";
            // The upper ring fades from 1.5 by 1/15 a step: at step 15 its alpha is 1.5 − 1 = 0.5.
            EXPECT_NEAR(draws[1].Real(8), 1.5 - step * 0.0666666666666667, 1e-9);
        }
    }
}

}  // namespace
