// The shared drawing scripts: outlined text, circle curves, motion blur and
// the waving sprite, watched through the built-ins they call.

#include <cmath>

#include "Files/Function/Function_Maths.h"
#include "tests/game/effects/effects_fixture.h"

namespace {

using namespace EffectsTest;
using GameCalls::CallSpy;
using GameCalls::kRecordOnly;

// Runs the shared drawing scripts (outlined text, circle curve, wave sprite and both motion blurs)
// through the fixture's Run while a record-only CallSpy logs the built-ins they call, then checks
// argument values and call order. Some tests first make spied built-ins return fixed values, or
// set globals and caller variables. Afterwards they read the scripts' working variables off the
// caller, showing that the scripts leave those values there.
class Drawing : public EffectsFixture {};

TEST_F(Drawing, OutlinedTextDrawsEightBlackCopiesThenTheColouredText)
{
    CallSpy spy({"draw_set_halign", "draw_set_valign", "draw_set_colour", "draw_text"}, kRecordOnly);
    // The arguments are x 100, y 50, halign 1 and valign 2, the text, an outline offset of 2, and
    // then three colour components that are not whole numbers.
    Run(qvl_Script_scr_textoutline, 100, 50, 1, 2, "GO", 2, 255.9, 0.5, 128.99);
    const std::vector<std::string> want = {"draw_set_halign", "draw_set_valign", "draw_set_colour", "draw_text",
                                           "draw_text",       "draw_text",       "draw_text",       "draw_text",
                                           "draw_text",       "draw_text",       "draw_text",       "draw_set_colour",
                                           "draw_text"};
    ASSERT_EQ(spy.Names(), want);
    EXPECT_EQ(spy.Calls()[0].Real(0), 1);
    EXPECT_EQ(spy.Calls()[1].Real(0), 2);
    EXPECT_EQ(spy.Calls()[2].Real(0), 0) << "the outline is black";
    // Eight copies offset by 2 along each axis and each diagonal, then the coloured text at the
    // point itself.
    const double at[9][2] = {{98, 50}, {102, 50}, {100, 48}, {100, 52}, {98, 48},
                             {98, 52}, {102, 48}, {102, 52}, {100, 50}};
    const std::vector<GameCalls::Record> texts = spy.CallsOf("draw_text");
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(texts[k].Real(0), at[k][0]) << "copy " << k;
        EXPECT_EQ(texts[k].Real(1), at[k][1]) << "copy " << k;
        EXPECT_EQ(texts[k].Text(2), "GO");
    }
    // Components are cut to whole numbers: 255.9 is 255, not 256 (which
    // would spill into green).
    EXPECT_EQ(spy.Calls()[11].Real(0), 255 + 0 * 256 + 128 * 65536);
}

// The segments asked for, band or sector, the expected draw_vertex count, and the value of i left
// on the caller.
struct CurveCase {
    double segments;
    bool band;
    int vertices;
    double lastI;
};

TEST_F(Drawing, CircleCurveSubmitsItsVerticesAndLeavesTheCounter)
{
    CallSpy spy({"draw_primitive_begin", "draw_vertex", "draw_primitive_end"}, kRecordOnly);
    // Counts under 4 (0, 1, 2 and 3.5) all use 3 segments. A band of n segments takes 2n + 3
    // vertices (19 for 8, 9 for 3), a sector takes n + 2 (10 and 5), and i ends at n + 1.
    const CurveCase cases[] = {
        {8, true, 19, 9}, {8, false, 10, 9}, {1, true, 9, 4}, {2, true, 9, 4},
        {1, false, 5, 4}, {3.5, true, 9, 4}, {0, false, 5, 4},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.segments) + (c.band ? " band" : " sector"));
        spy.Clear();
        // Centre (200, 200), radius 100, a full turn from 0 through 360, and thickness 20.
        Run(qvl_Script_draw_circle_curve, 200, 200, 100, c.segments, 0, 360, 20, c.band ? 1 : 0);
        ASSERT_EQ(spy.Count("draw_primitive_begin"), 1);
        // Band and sector must open different primitive kinds, 5 and 6.
        EXPECT_EQ(spy.Calls().front().Real(0), c.band ? 5 : 6);
        EXPECT_EQ(spy.Count("draw_vertex"), c.vertices);
        EXPECT_EQ(spy.Calls().back().name, "draw_primitive_end");
        EXPECT_EQ(Get(caller, GameVar::i), c.lastI);
    }
}

TEST_F(Drawing, CircleCurveBandAlternatesInnerAndOuterPoints)
{
    CallSpy spy({"draw_primitive_begin", "draw_vertex", "draw_primitive_end"}, kRecordOnly);
    // A quarter band from 90 degrees, 2 segments (3 used), 20 thick.
    Run(qvl_Script_draw_circle_curve, 200, 200, 100, 2, 90, 90, 20, 1);
    const std::vector<GameCalls::Record> v = spy.CallsOf("draw_vertex");
    ASSERT_EQ(v.size(), 9u);
    // (radius, angle) of each vertex: inner start, then outer c / inner b per
    // segment, then outer and inner at the end.
    const double want[9][2] = {{90, 90}, {110, 90}, {90, 120}, {110, 120}, {90, 150},
                               {110, 150}, {90, 180}, {110, 180}, {90, 180}};
    // The inner radius 90 and outer radius 110 are 100 minus and plus half the thickness of 20; 3
    // segments over 90 degrees step the angle by 30.
    for (size_t k = 0; k < 9; ++k) {
        // Math_LengthdirX and Math_LengthdirY take floats, so the expected points are computed at
        // float precision.
        const double x = 200 + Math_LengthdirX(float(want[k][0]), float(want[k][1]));
        const double y = 200 + Math_LengthdirY(float(want[k][0]), float(want[k][1]));
        EXPECT_NEAR(v[k].Real(0), x, 1e-9) << "vertex " << k;
        EXPECT_NEAR(v[k].Real(1), y, 1e-9) << "vertex " << k;
    }
    EXPECT_NEAR(v[0].Real(1), 110, 1e-3) << "90 degrees is up on screen";

    // A sector fans out from the centre to radius + thickness / 2.
    spy.Clear();
    Run(qvl_Script_draw_circle_curve, 200, 200, 100, 4, 0, 180, 20, 0);
    const std::vector<GameCalls::Record> s = spy.CallsOf("draw_vertex");
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0].Real(0), 200);
    EXPECT_EQ(s[0].Real(1), 200);
    // Radius 100 + 20 / 2 = 110 gives x = 310 at angle 0 and x = 90 at angle 180.
    EXPECT_NEAR(s[1].Real(0), 310, 1e-3);
    EXPECT_NEAR(s[5].Real(0), 90, 1e-3);
}

// Global switches and axis flag in, then whether the shader runs, its program, the scales drawn
// and numWavers left on the caller.
struct WaveCase {
    double sWave, fxWave, axis;
    bool shader;
    int program;
    double xscale, yscale, numWavers;
};

TEST_F(Drawing, WaveSpriteGoesThroughTheShaderOnlyWhenUsableAndOn)
{
    // Only when both switches are whole and nonzero does the shader run. A true axis then gives
    // numWavers 16 (the stubbed height) and doubles xscale from 1 to 2. A false axis gives 32 (the
    // stubbed width) and doubles yscale from 3 to 6. Without the shader, numWavers keeps its -1
    // and the scales pass through unchanged.
    const WaveCase cases[] = {
        {1, 1, 1, true, 8, 2, 3, 16},       // rows counted, x doubled
        {1, 1, 0.5, true, 5, 1, 6, 32},     // 0.5 is false: columns counted, y doubled
        {1, 1, 0, true, 5, 1, 6, 32},
        {0, 1, 1, false, 0, 1, 3, -1},      // not usable
        {1, 0, 1, false, 0, 1, 3, -1},      // switched off
        {1, 0.9, 1, false, 0, 1, 3, -1},    // 0.9 is cut to 0
    };
    for (const WaveCase& c : cases) {
        SCOPED_TRACE("sWave " + std::to_string(c.sWave) + " FX_WAVE " + std::to_string(c.fxWave) + " axis " +
                     std::to_string(c.axis));
        CallSpy spy({"shader_set", "shader_get_uniform", "shader_set_uniform_f", "shader_set_uniform_f_array",
                     "draw_sprite_ext", "shader_reset", "sprite_get_uvs", "sprite_get_width", "sprite_get_height"},
                    kRecordOnly);
        // The stubbed sprite size and uniform handle feed the shader path's calculations.
        spy.Returns("sprite_get_width", 32);
        spy.Returns("sprite_get_height", 16);
        spy.Returns("shader_get_uniform", 3);
        SetGlobal(GameVar::sWave, c.sWave);
        SetGlobal(GameVar::FX_WAVE, c.fxWave);
        // The -1 markers show whether the shader path wrote segment and numWavers.
        Set(caller, GameVar::segment, -1);
        Set(caller, GameVar::numWavers, -1);
        // The arguments are sprite 80, subimage 1, position (40, 60), axis, wavelength 12,
        // amplitude 4, phase 0.25, scales 1 and 3, colour 255, alpha 0.5 and segment 2.
        Run(qvl_Script_draw_sprite_wave_ext, 80, 1, 40, 60, c.axis, 12, 4, 0.25, 1, 3, 255, 0.5, 2);
        const std::vector<GameCalls::Record> draws = spy.CallsOf("draw_sprite_ext");
        ASSERT_EQ(draws.size(), 1u);
        // The rotation passed to the draw is 0 in every case.
        const double want[9] = {80, 1, 40, 60, c.xscale, c.yscale, 0, 255, 0.5};
        for (size_t k = 0; k < 9; ++k) EXPECT_EQ(draws[0].Real(k), want[k]) << "argument " << k;
        EXPECT_EQ(Get(caller, GameVar::numWavers), c.numWavers);
        EXPECT_EQ(Get(caller, GameVar::segment), c.shader ? 2 : -1);
        if (!c.shader) {
            EXPECT_EQ(spy.Count("shader_set"), 0);
            EXPECT_EQ(spy.Count("shader_reset"), 0);
            continue;
        }
        ASSERT_EQ(spy.Count("shader_set"), 1);
        EXPECT_EQ(spy.CallsOf("shader_set")[0].Real(0), c.program);
        std::vector<std::string> uniforms;
        for (const GameCalls::Record& r : spy.CallsOf("shader_get_uniform")) {
            EXPECT_EQ(r.Real(0), c.program);
            uniforms.push_back(r.Text(1));
        }
        EXPECT_EQ(uniforms, (std::vector<std::string>{"imageBounds", "f_numPix", "f_Amp", "f_Wavelength", "f_Phase",
                                                      "f_Segment"}));
        const std::vector<GameCalls::Record> f = spy.CallsOf("shader_set_uniform_f");
        ASSERT_EQ(f.size(), 5u);
        // These five values match the uniforms after imageBounds, in order: f_numPix, f_Amp,
        // f_Wavelength, f_Phase and f_Segment.
        const double values[5] = {c.numWavers, 4, 12, 0.25, 2};
        for (size_t k = 0; k < 5; ++k) EXPECT_EQ(f[k].Real(1), values[k]) << uniforms[k + 1];
        EXPECT_EQ(spy.CallsOf("sprite_get_uvs").at(0).Real(0), 80);
        EXPECT_EQ(spy.CallsOf("sprite_get_uvs").at(0).Real(1), 1);
        EXPECT_EQ(spy.Names().back(), "shader_reset") << "the shader is reset after the draw";
    }
}

struct BlurCase {
    double speed, length, alpha;
    std::vector<double> distances;  // of the copies along the trail, in drawing order
    std::vector<double> alphas;
};

TEST_F(Drawing, MotionBlurTrailsCopiesFromTheFarEndToTheCaller)
{
    // Speed 0 draws nothing. Speed -2 over length 30 draws eleven copies every 3 pixels from 30
    // back to 0, each at alpha 0.1. Length 2 draws two, fading 1.5 to 0.75. Length 0 or below
    // draws one copy on the caller at its own alpha.
    const BlurCase cases[] = {
        {0, 30, 1, {}, {}},
        {-2, 30, 1, {30, 27, 24, 21, 18, 15, 12, 9, 6, 3, 0}, std::vector<double>(11, 0.1)},
        {2, 2, 1, {0, 2}, {1.5, 0.75}},
        {2, 0, 0.6, {0}, {0.6}},
        {2, -5, 0.6, {0}, {0.6}},
    };
    CallSpy spy({"draw_sprite_ext"}, kRecordOnly);
    SetAll(caller, {{&GameVar::x, 100},
                    {&GameVar::y, 50},
                    {&GameVar::sprite_index, 140},
                    {&GameVar::image_xscale, 1.5},
                    {&GameVar::image_yscale, 0.5},
                    {&GameVar::image_blend, 255}});
    for (const BlurCase& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + " length " + std::to_string(c.length));
        spy.Clear();
        Set(caller, GameVar::speed, c.speed);
        Set(caller, GameVar::direction, 0);  // a negative speed turns the direction round
        Set(caller, GameVar::image_alpha, c.alpha);
        Run(qvl_Script_motion_blur2, c.length, 90);  // the trail points up the screen
        const std::vector<GameCalls::Record> copies = spy.CallsOf("draw_sprite_ext");
        ASSERT_EQ(copies.size(), c.distances.size());
        for (size_t k = 0; k < copies.size(); ++k) {
            EXPECT_EQ(copies[k].Real(0), 140);
            EXPECT_EQ(copies[k].Real(1), 0);
            EXPECT_NEAR(copies[k].Real(2), 100, 1e-5) << "copy " << k;
            // The trail points up the screen, so a copy at distance d is drawn at y = 50 - d.
            EXPECT_NEAR(copies[k].Real(3), 50 - c.distances[k], 1e-5) << "copy " << k;
            EXPECT_EQ(copies[k].Real(4), 1.5);
            EXPECT_EQ(copies[k].Real(5), 0.5);
            EXPECT_EQ(copies[k].Real(6), Get(caller, GameVar::direction)) << "turned to its direction";
            EXPECT_EQ(copies[k].Real(7), 255);
            EXPECT_NEAR(copies[k].Real(8), c.alphas[k], 1e-6) << "copy " << k;
        }
    }
    EXPECT_EQ(Get(caller, GameVar::step), 3) << "working values stay on the caller";
    EXPECT_EQ(Get(caller, GameVar::length), -5);
}

TEST_F(Drawing, CharacterMotionBlurDrawsThePlayersFrameAtItsSquash)
{
    CallSpy spy({"draw_sprite_ext"}, kRecordOnly);
    SetAll(caller, {{&GameVar::speed, 4},
                    {&GameVar::actual_id, 2},
                    {&GameVar::image_xscale_mock, 1.25},
                    {&GameVar::image_yscale_mock, 0.75},
                    {&GameVar::image_angle, 30},
                    {&GameVar::image_blend, 65280}});
    // Length 6, direction 180. Only the first of the three copies is checked: its subimage is
    // actual_id, its scales come from the mock variables, and its angle and blend come from the
    // caller.
    Run(qvl_Script_motion_blur, 6, 180);
    const std::vector<GameCalls::Record> copies = spy.CallsOf("draw_sprite_ext");
    ASSERT_EQ(copies.size(), 3u);
    const double want[9] = {25, 2, -6, 0, 1.25, 0.75, 30, 65280, 0.5};
    for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(copies[0].Real(k), want[k], 1e-5) << "argument " << k;
}

}  // namespace
