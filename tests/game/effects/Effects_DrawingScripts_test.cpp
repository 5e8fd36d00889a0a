// The lightning bolt, the bilinear interpolation of numbers and colours and
// the textured quad, called as game code calls them, on the real game with the
// drawing built-ins recorded.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/game/effects/effects_fixture.h"

namespace {

using namespace EffectsTest;
using GameCalls::CallSpy;
using GameCalls::kRecordOnly;
using GameCalls::Record;

// Runs the game's lightning, bilinear-interpolation and textured-quad scripts through the
// fixture's Run while a record-only CallSpy logs the named drawing built-ins, then checks the
// recorded arguments and their order. Array builds array values for the quad's corner lists. Code
// gives a CGameCode bound to the fixture's caller, used to call game functions directly for
// reference values such as a colour or a texture. Tests set any globals they need before Run and
// afterwards read the scripts' working variables back off the caller.
class DrawingScripts : public EffectsFixture {
protected:
    // An array value of the numbers.
    static CValue Array(const std::vector<double>& numbers)
    {
        CValue a;
        // Element i of the result holds numbers[i], so {0, 100, 100, 0} fills indices 0 to 3 in
        // order.
        for (size_t i = 0; i < numbers.size(); ++i) CCell(a.Get()).Write(int32_t(i)) = numbers[i];
        return a;
    }
    // Both context arguments are the fixture's caller, the same instance the scripts under test
    // run on.
    CGameCode Code() { return CGameCode("test", caller, caller); }
};

// --- Lightning --------------------------------------------------------------------------------

TEST_F(DrawingScripts, LightningWalksInStepsAndEndsOnTheEndPoint)
{
    // Two distinct colours, so each line's colour argument shows which of the two it began with.
    const double kStartColour = 222, kLastColour = 111;
    // The expected glow colour is built by the game's own function, so it can be compared exactly
    // with the circles' colour argument.
    const double blue = Code().Call(GameFn::make_colour_hsv, 160, 255, 255).Real();
    struct Case {
        double x1, y1, x2, y2, step;
        std::vector<double> dots;  // x of the intermediate points (on y = y1)
    };
    // With spread 0 the intermediate points sit at each multiple of the step strictly before the
    // end: step 30 over 100 gives 30, 60 and 90, while a step of 100 or more gives none, so only
    // the single line to the end is drawn.
    const std::vector<Case> cases = {
        {0, 0, 100, 0, 30, {30, 60, 90}},
        {0, 0, 100, 0, 100, {}},
        {0, 0, 100, 0, 150, {}},
        {0, 0, 100, 0, 0, {}},  // a step of 0 or below has no intermediate point and ends
        {0, 0, 100, 0, -5, {}},
        {50, 50, 50, 50, 10, {}},  // start on the end: one line of length 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " to " << c.x2 << "," << c.y2);
        // Record-only: the listed built-ins are logged, not run, so nothing has to be drawn.
        CallSpy spy({"draw_circle_colour", "draw_line_colour", "draw_set_blend_mode"}, kRecordOnly);
        // The arguments are start x and y, end x and y, step and spread, then the last segment's
        // start colour and finally the first segment's colour.
        Run(qvl_Script_scr_lightning, c.x1, c.y1, c.x2, c.y2, c.step, 0.0, kLastColour, kStartColour);

        const std::vector<Record> dots = spy.CallsOf("draw_circle_colour"), lines = spy.CallsOf("draw_line_colour");
        ASSERT_EQ(dots.size(), c.dots.size());
        // One line ends at each intermediate point, and one more runs to the end point.
        ASSERT_EQ(lines.size(), c.dots.size() + 1);
        for (size_t i = 0; i < dots.size(); ++i) {
            // Spread 0: each point lies on the line; a glow of the step's radius, blue to black.
            EXPECT_NEAR(dots[i].Real(0), c.dots[i], 1e-9);
            EXPECT_NEAR(dots[i].Real(1), c.y1, 1e-9);
            EXPECT_EQ(dots[i].Real(2), c.step);
            EXPECT_EQ(dots[i].Real(3), blue);
            EXPECT_EQ(dots[i].Real(4), 0);
            EXPECT_EQ(dots[i].Real(5), 0) << "filled";
        }
        // The lines join up: each starts where the last ended, in the colour it ended with.
        double px = c.x1, py = c.y1, colour = kStartColour;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Record& a = lines[i];
            EXPECT_NEAR(a.Real(0), px, 1e-9);
            EXPECT_NEAR(a.Real(1), py, 1e-9);
            if (i + 1 < lines.size()) {
                EXPECT_EQ(a.Real(4), colour);
                // Only the byte at bits 16 to 23 of an inner line's end colour is checked, and it
                // must be 255.
                EXPECT_EQ(int(a.Real(5)) >> 16 & 255, 255) << "a shade of blue";
                EXPECT_NEAR(a.Real(2), c.dots[i], 1e-9);
            } else {
                EXPECT_EQ(a.Real(2), c.x2);
                EXPECT_EQ(a.Real(3), c.y2);
                EXPECT_EQ(a.Real(4), kLastColour) << "the last segment starts in argument6";
                EXPECT_EQ(a.Real(5), colour);
            }
            // This line's end position and end colour become the expected start of the next line.
            px = a.Real(2), py = a.Real(3), colour = a.Real(5);
        }
        // bm_max around each glow, normal after, and normal at the end.
        std::vector<double> modes;
        for (const Record& r : spy.CallsOf("draw_set_blend_mode")) modes.push_back(r.Real(0));
        std::vector<double> want;
        // Each glow is wrapped in blend mode 2 then 0, and a final 0 follows, so three dots give
        // 2, 0, 2, 0, 2, 0, 0.
        for (size_t i = 0; i < c.dots.size(); ++i) want.insert(want.end(), {2, 0});
        want.push_back(0);
        EXPECT_EQ(modes, want);
    }
    CallSpy quiet({"draw_circle_colour", "draw_line_colour"}, kRecordOnly);
    // Walking from 0 to 100 in steps of 30 overshoots to 120, the first multiple of 30 past 100,
    // and that distance is left in the caller's line variable.
    Run(qvl_Script_scr_lightning, 0.0, 0.0, 100.0, 0.0, 30.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(Get(caller, GameVar::line), 120) << "the walk's distance stays on the caller";
}

TEST_F(DrawingScripts, LightningPushesEachPointSidewaysByWholePixelsUpToHalfTheSpread)
{
    // The fixed seed makes the twenty runs repeat exactly, so the final check that some point
    // moved gives the same result every time.
    CallBuiltin("random_set_seed", {7});
    bool bent = false;
    for (int run = 0; run < 20; ++run) {
        CallSpy spy({"draw_circle_colour", "draw_line_colour", "draw_set_blend_mode"}, kRecordOnly);
        // Straight down (direction 270): the sideways push is along x.
        Run(qvl_Script_scr_lightning, 0.0, 0.0, 0.0, 100.0, 30.0, 20.0, 0.0, 0.0);
        const std::vector<Record> dots = spy.CallsOf("draw_circle_colour");
        ASSERT_EQ(dots.size(), 3u);
        for (size_t i = 0; i < dots.size(); ++i) {
            const double dx = dots[i].Real(0);
            // The walk goes down y, so dot i is at y = 30 * (i + 1) and only x carries the push.
            EXPECT_NEAR(dots[i].Real(1), 30.0 * double(i + 1), 1e-9);
            // Half the spread of 20 bounds the push at 10 pixels either way.
            EXPECT_LE(std::fabs(dx), 10 + 1e-9);
            EXPECT_NEAR(dx, std::round(dx), 1e-9) << "whole pixels";
            bent = bent || std::fabs(dx) > 0.5;
        }
        const double side = Get(caller, GameVar::_90deg);
        // For a walk pointing at 270 degrees, the side direction left on the caller must be 0 or
        // 180.
        EXPECT_TRUE(std::fabs(side) < 1e-9 || std::fabs(side - 180) < 1e-9) << side;
        const double rdm = Get(caller, GameVar::rdm);
        // The random amount left on the caller is a whole number from 0 to 10, matching the bound
        // on dx.
        EXPECT_TRUE(rdm >= 0 && rdm <= 10 && rdm == std::round(rdm)) << rdm;
    }
    EXPECT_TRUE(bent) << "a spread of 20 moves some points";
}

// --- Bilinear interpolation ---------------------------------------------------------------------

TEST_F(DrawingScripts, BilerpGivesTheCornersAndInterpolatesBetweenThem)
{
    struct Case {
        double u, v, want;
    };
    // Corners: 10 at (0, 0), 20 at (1, 0), 30 at (0, 1), 50 at (1, 1).
    for (const Case& c : {Case{0, 0, 10}, Case{1, 0, 20}, Case{0, 1, 30}, Case{1, 1, 50}, Case{0.5, 0.5, 27.5},
                          Case{0.5, 0, 15}, Case{2, 0, 30}, Case{0, -1, -10}}) {
        // Corners in argument order are (0, 0), (1, 0), (0, 1), (1, 1). At (0.5, 0.5) the rows
        // give 15 and 40, averaging 27.5. Values outside 0..1 extrapolate: u = 2 gives 10 + 2 * 10
        // = 30, and v = -1 gives 10 - 20 = -10.
        EXPECT_DOUBLE_EQ(Run(qvl_Script_bilerp, 10.0, 20.0, 30.0, 50.0, c.u, c.v).Real(), c.want)
            << c.u << "," << c.v;
    }
}

TEST_F(DrawingScripts, BilerpColorInterpolatesEachByteOnItsOwn)
{
    // Red sits in the low byte and blue in bits 16 to 23, as the masks below read them.
    const double black = 0, white = 0xFFFFFF, blue = 0xFF0000, red = 0x0000FF;
    struct Case {
        double u, v;
        int r, g, b;
    };
    // At (0.5, 0.5) each channel is interpolated alone. Red from 0, 255, 0, 255 gives 127.5; green
    // from 0, 255, 0, 0 gives 63.75; blue from 0, 255, 255, 0 gives 127.5. Hence 128, 64, 128,
    // within a rounding tolerance of 1.
    for (const Case& c : {Case{0, 0, 0, 0, 0}, Case{1, 0, 255, 255, 255}, Case{0, 1, 0, 0, 255}, Case{1, 1, 255, 0, 0},
                          Case{0.5, 0.5, 128, 64, 128}}) {
        const int got = Run(qvl_Script_bilerp_color, black, white, blue, red, c.u, c.v).Int();
        EXPECT_NEAR(got & 255, c.r, 1) << c.u << "," << c.v;
        EXPECT_NEAR(got >> 8 & 255, c.g, 1) << c.u << "," << c.v;
        EXPECT_NEAR(got >> 16 & 255, c.b, 1) << c.u << "," << c.v;
    }
}

// --- Textured quad --------------------------------------------------------------------------------

struct Vertex {
    // The first four arguments of one draw_vertex_texture call: position, then texture
    // coordinates.
    double x, y, u, v;
};

// Takes calls from index from up to but not including to, stopping at the number recorded, so a
// short record yields fewer vertices; callers check the size themselves.
std::vector<Vertex> Vertices(const std::vector<Record>& calls, size_t from, size_t to)
{
    std::vector<Vertex> out;
    for (size_t i = from; i < to && i < calls.size(); ++i)
        out.push_back({calls[i].Real(0), calls[i].Real(1), calls[i].Real(2), calls[i].Real(3)});
    return out;
}

// The built-ins the quad script is watched through, in the order one pass uses them.
const std::initializer_list<const char*> kQuadCalls = {"texture_set_repeat", "draw_primitive_begin_texture",
                                                       "draw_vertex_texture", "draw_primitive_end"};

TEST_F(DrawingScripts, DrawQuadTextureCutsTheQuadIntoCellsOfThePrecision)
{
    // A square of 100 with the texture once over it.
    const CValue xs = Array({0, 100, 100, 0}), ys = Array({0, 0, 100, 100}), us = Array({0, 1, 1, 0}),
                 vs = Array({0, 0, 1, 1});
    // Background 5's texture is passed to the script; background 16's is fetched only to compare
    // with the second pass.
    const CValue texture = Code().Call(GameFn::background_get_texture, 5);
    const CValue background16 = Code().Call(GameFn::background_get_texture, 16);
    struct Case {
        double precision;
        size_t vertices;  // of the first pass
        double reach;     // the furthest parameter a cell reaches
    };
    // Cells per side count steps of the precision up to 1: 0.1 gives 10 x 10 cells at 6 vertices
    // each, 600; 0.5 gives 2 x 2, 24; 0.3 gives 4 x 4, 96, with the last cell reaching 4 * 0.3 =
    // 1.2, past the corner.
    for (const Case& c : {Case{1, 6, 1}, Case{0.1, 600, 1}, Case{0.5, 24, 1}, Case{0.3, 96, 1.2},
                          Case{0, 6, 1},  // 0 or below: one cell, as at 1
                          Case{-0.5, 6, 1}}) {
        SCOPED_TRACE(testing::Message() << "precision " << c.precision);
        SetGlobal(GameVar::BACKGROUND_PRECISION, c.precision);
        CallSpy spy(kQuadCalls, kRecordOnly);
        Run(qvl_Script_draw_quad_texture, xs, ys, us, vs, 0.0, texture);

        // The counter left on the caller ends at 4 whatever the precision.
        EXPECT_EQ(Get(caller, GameVar::cntr), 4);
        std::vector<std::string> names = spy.Names();
        // The expected calls are one repeat call, a begin, the cell vertices and an end, then a
        // second pass of begin, four vertices and end.
        ASSERT_EQ(names.size(), 1 + c.vertices + 4 + 4);
        EXPECT_EQ(names[0], "texture_set_repeat");
        EXPECT_EQ(spy.CallsOf("texture_set_repeat").size(), 1u) << "repetition stays on";
        EXPECT_EQ(spy.CallsOf("texture_set_repeat")[0].Real(0), 1);
        EXPECT_EQ(names[1], "draw_primitive_begin_texture");
        EXPECT_EQ(names[c.vertices + 2], "draw_primitive_end");
        EXPECT_EQ(names[c.vertices + 3], "draw_primitive_begin_texture");
        EXPECT_EQ(names.back(), "draw_primitive_end");
        const std::vector<Record> begins = spy.CallsOf("draw_primitive_begin_texture");
        EXPECT_EQ(begins[0].Real(0), 5) << "a triangle strip";
        // The texture argument must equal the texture's pointer cast to an integer, then to a
        // double.
        EXPECT_EQ(begins[0].Real(1), double(reinterpret_cast<intptr_t>(texture.Get()->ptr)));
        EXPECT_EQ(begins[1].Real(0), 5);
        EXPECT_EQ(begins[1].Real(1), double(reinterpret_cast<intptr_t>(background16.Get()->ptr)))
            << "the second pass wears background 16";

        const std::vector<Record> calls = spy.CallsOf("draw_vertex_texture");
        double reach = 0;
        for (const Vertex& v : Vertices(calls, 0, c.vertices)) {
            reach = std::max({reach, v.u, v.v});
            // For this square, position is 100 times the texture coordinate, so reach is the
            // largest coordinate any cell vertex uses.
            EXPECT_NEAR(v.x, 100 * v.u, 1e-9) << "position and texture move together";
            EXPECT_NEAR(v.y, 100 * v.v, 1e-9);
        }
        EXPECT_NEAR(reach, c.reach, 1e-9);
        // The whole quad once more, corners 0, 1, 3, 2.
        const std::vector<Vertex> whole = Vertices(calls, c.vertices, c.vertices + 4);
        // Expected positions of corners 0, 1, 3, 2 of the square; u and v are the same divided by
        // 100.
        const double wx[] = {0, 100, 0, 100}, wy[] = {0, 0, 100, 100};
        for (size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(whole[i].x, wx[i]) << i;
            EXPECT_EQ(whole[i].y, wy[i]) << i;
            EXPECT_EQ(whole[i].u, wx[i] / 100) << i;
            EXPECT_EQ(whole[i].v, wy[i] / 100) << i;
        }
    }
}

TEST_F(DrawingScripts, DrawQuadTextureCellsFollowTheCornersRoundTheShape)
{
    // No parallelogram: corner 2 sticks out to the right.
    const CValue xs = Array({0, 100, 140, 0}), ys = Array({0, 0, 100, 100}), us = Array({0, 1, 1, 0}),
                 vs = Array({0, 0, 1, 1});
    SetGlobal(GameVar::BACKGROUND_PRECISION, 1);
    CallSpy spy(kQuadCalls, kRecordOnly);
    // Texture -1: this test checks only the vertex positions.
    Run(qvl_Script_draw_quad_texture, xs, ys, us, vs, 0.0, -1.0);
    const std::vector<Vertex> cell = Vertices(spy.CallsOf("draw_vertex_texture"), 0, 6);
    // Entries (0, 0), (0, 1), (1, 0), (1, 1) of the parameters are corners 0, 3, 1, 2;
    // the strip takes entries 0, 1, 3, 0, 2, 3.
    const double want[6][2] = {{0, 0}, {0, 100}, {140, 100}, {0, 0}, {100, 0}, {140, 100}};
    ASSERT_EQ(cell.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(cell[i].x, want[i][0]) << i;
        EXPECT_EQ(cell[i].y, want[i][1]) << i;
    }

    // At half size the middle of the shape is the mean of the four corners.
    SetGlobal(GameVar::BACKGROUND_PRECISION, 0.5);
    spy.Clear();
    Run(qvl_Script_draw_quad_texture, xs, ys, us, vs, 0.0, -1.0);
    const std::vector<Vertex> cells = Vertices(spy.CallsOf("draw_vertex_texture"), 0, 24);
    const bool middle = std::any_of(cells.begin(), cells.end(), [](const Vertex& v) {
        // The centre vertex at parameters (0.5, 0.5) lies at the corner mean: x = (0 + 100 + 140 +
        // 0) / 4 = 60 and y = (0 + 0 + 100 + 100) / 4 = 50.
        return std::fabs(v.x - 60) < 1e-9 && std::fabs(v.y - 50) < 1e-9 && v.u == 0.5 && v.v == 0.5;
    });
    EXPECT_TRUE(middle);
}

}  // namespace
