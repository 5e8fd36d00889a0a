// The space-station, neptunian, ice and magmatic backdrops: their animation
// from step to step, the magmatic tube's keypad, the calls of each draw event
// for a view of 1920 x 1080 at (0, 0), a picture read back, and a world's
// floor and backdrop set up as the level builder does.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/effects/effects_test_support.h"

namespace {

using EffectsTest::EffectsGame;
using EffectsTest::Global;
using EffectsTest::Var;
using GameCalls::CallSpy;

// Object indexes passed to Create and InstancesOf; the four backdrop objects are the ones whose
// steps and draws are checked below.
constexpr int32_t kController = 28, kBlock = 13, kTile = 38, kDebris = 39;
constexpr int32_t kSpaceStation = 107, kNeptunian = 109, kIce = 111, kMagmatic = 113;

using Expected = std::vector<std::pair<std::string, std::vector<double>>>;

// Every recorded call against the expected list, name and arguments.
void ExpectCalls(const std::vector<GameCalls::Record>& got, const Expected& want)
{
    // Names and arguments are compared pairwise over the shorter list, with arguments matched
    // within 1e-3 so that rounded values such as -1016.667 pass; an ASSERT failure ends only this
    // helper, and the size check after the loop still reports missing or extra calls.
    const size_t n = std::min(got.size(), want.size());
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(testing::Message() << "call " << i);
        ASSERT_EQ(got[i].name, want[i].first);
        EffectsTest::ExpectArgs(got[i], want[i].second, 1e-3);
    }
    EXPECT_EQ(got.size(), want.size());
}

// The game in the test room with the controller placed by hand (its `t1`
// 180), screenConst 1.2 and a normal level.
class Backdrops : public testing::Test {
protected:
    // The window defaults to 64 x 64; BackdropPicture asks for 192 x 108 so it can read pixels
    // back.
    explicit Backdrops(int width = 64, int height = 64) : game(width, height) {}

    void SetUp() override
    {
        game.Start();
        game.GotoTestRoom();
        controller = EffectsGame::Create(kController, 0, 0);
        ASSERT_NE(controller, nullptr);
        Var(controller, GameVar::t1) = 180;
        // screenConst 1.2 scales the scenes' fog distances, so the neptunian fog's end of 2800
        // becomes 3360.
        Global(GameVar::screenConst) = 1.2;
        Global(GameVar::isRareLevel) = 0;
    }
    // Only the given instance draws (what other objects draw is theirs).
    void OnlyDrawing(CInstance* keep)
    {
        // With every other instance hidden, only keep's draw event runs, so a spy records keep's
        // calls alone; instances created after this call stay visible.
        for (CInstance* i : game.h.Instances()) i->i_visible = i == keep;
    }
    static double Get(CInstance* i, const LinkNameRecord& var) { return Var(i, var).Real(); }

    EffectsGame game;
    CInstance* controller = nullptr;
};

TEST_F(Backdrops, EachBackdropAnimatesAndWrapsAtItsPeriod)
{
    struct Case {
        int32_t object;
        const LinkNameRecord* var;
        int steps;
        double after, next;
    };
    // Each backdrop moves by a fixed amount every step and starts again at its period: the
    // station's scroll climbs 2 a step, so 799 steps give 1598 and step 800 gives 2 rather than
    // 1600; the neptunian rotate climbs 0.25 (1440 steps reach 360), the ice scroll falls 0.5 and
    // the magmatic scroll climbs 2.
    const Case cases[] = {
        {kSpaceStation, &GameVar::scroll, 799, 1598, 2},
        {kNeptunian, &GameVar::rotate, 1440, 360, 0.25},
        {kIce, &GameVar::scroll, 9519, -4759.5, -0.5},
        {kMagmatic, &GameVar::scroll, 899, 1798, 2},
    };
    // The drawing is not what is checked here: recorded, not drawn.
    CallSpy quiet({"d3d_draw_cylinder", "d3d_draw_floor", "d3d_draw_wall"}, GameCalls::kRecordOnly);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        CInstance* b = EffectsGame::Create(c.object, 0, 0);
        ASSERT_NE(b, nullptr);
        game.h.Tick(c.steps);
        EXPECT_NEAR(Get(b, *c.var), c.after, 1e-9);
        game.h.Tick();
        EXPECT_NEAR(Get(b, *c.var), c.next, 1e-9);
        // Each backdrop is destroyed before the next case, so only one animates at a time, and the
        // spy is cleared so thousands of recorded draw calls do not pile up.
        RunTest::RunHarness::Destroy(b);
        quiet.Clear();
    }
}

// The drums and tubes that start again at 0.1 once they reach 360, and the
// neptunian tube, which draws 360 once and starts again at 0.25.
TEST_F(Backdrops, ATurnStartsAgainAfterReaching360)
{
    struct Case {
        int32_t object;
        double before, after;
    };
    // The step sizes show in each pair: ice turns 0.025 a step and magmatic 0.1, so from 359.975
    // or 359.9 they reach 360 and restart at 0.1, while the neptunian tube turns 0.25 and keeps
    // 360 for one step before going to 0.25.
    const Case cases[] = {
        {kIce, 359.975, 0.1},      {kIce, 359.95, 359.975}, {kMagmatic, 359.9, 0.1},
        {kMagmatic, 359.8, 359.9}, {kNeptunian, 360, 0.25}, {kNeptunian, 359.75, 360},
    };
    CallSpy quiet({"d3d_draw_cylinder", "d3d_draw_floor", "d3d_draw_wall"}, GameCalls::kRecordOnly);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.object << " from " << c.before);
        CInstance* b = EffectsGame::Create(c.object, 0, 0);
        ASSERT_NE(b, nullptr);
        Var(b, GameVar::rotate) = c.before;
        game.h.Tick();
        EXPECT_NEAR(Get(b, GameVar::rotate), c.after, 1e-9);
        RunTest::RunHarness::Destroy(b);
    }
}

TEST_F(Backdrops, TheKeypadMovesTheMagmaticTube)
{
    CInstance* b = EffectsGame::Create(kMagmatic, 0, 0);
    ASSERT_NE(b, nullptr);
    // tx starts at 1000, the translation the draw test shows, and keypad 6 moves it 5 a step, so
    // 60 held steps give 1300; the tick after release adds nothing.
    game.h.KeyDown(102);  // keypad 6
    game.h.Tick(60);
    game.h.KeyUp(102);
    game.h.Tick();
    EXPECT_EQ(Get(b, GameVar::tx), 1300);
    EXPECT_EQ(Get(b, GameVar::ty), 1250);
    // Keypad 8 and keypad 2 cancel each other, so ty stays at 1250 for 10 steps; keypad 8 alone
    // then moves it 5 a step, 50 over 10 steps.
    game.h.KeyDown(104);  // keypad 8 and 2 together
    game.h.KeyDown(98);
    game.h.Tick(10);
    EXPECT_EQ(Get(b, GameVar::ty), 1250);
    game.h.KeyUp(98);
    game.h.Tick(10);
    game.h.KeyUp(104);
    EXPECT_EQ(Get(b, GameVar::ty), 1200) << "keypad 8 alone moves it up";
    // Four steps of keypad 4 at 5 a step take tx back from 1300 to 1280.
    game.h.KeyDown(100);  // keypad 4
    game.h.Tick(4);
    game.h.KeyUp(100);
    EXPECT_EQ(Get(b, GameVar::tx), 1280);
}

// What the draw events call, with everything else kept from drawing.
class BackdropDraws : public Backdrops {
protected:
    // A record-only spy over the blend, alpha, colour, 3D, transform and primitive calls the
    // scenes make; recorded calls are not carried out.
    CallSpy Spy()
    {
        return CallSpy({"draw_set_blend_mode_ext", "draw_set_blend_mode", "draw_set_alpha_test",
                        "draw_set_alpha_test_ref_value", "draw_set_colour", "d3d_start", "d3d_end",
                        "d3d_set_projection_perspective", "d3d_set_projection_ortho", "d3d_set_fog",
                        "d3d_transform_set_identity", "d3d_transform_set_rotation_x",
                        "d3d_transform_set_rotation_z", "d3d_transform_add_rotation_y",
                        "d3d_transform_add_translation", "d3d_draw_cylinder", "d3d_draw_floor", "d3d_draw_wall"},
                       GameCalls::kRecordOnly);
    }
};

// The frame's close after a scene fogged with `colour` (off-fog distances
// already scaled).
void AddFinish(Expected& e, double colour, double nearDistance, double farDistance)
{
    // Fog is switched off with the scene's own colour and distances, 3D is ended, and an
    // orthographic projection over the 1920 x 1080 view follows, with the alpha test on at
    // reference 0 and blend mode 0.
    e.push_back({"d3d_set_fog", {0, colour, nearDistance, farDistance}});
    e.push_back({"d3d_end", {}});
    e.push_back({"d3d_set_projection_ortho", {0, 0, 1920, 1080, 0}});
    e.push_back({"draw_set_alpha_test", {1}});
    e.push_back({"draw_set_alpha_test_ref_value", {0}});
    e.push_back({"draw_set_blend_mode", {0}});
}

// Four walls along a rectangle's top, bottom, left and right edges.
void AddWalls(Expected& e, double x1, double y1, double x2, double y2, double z1, double z2, double tex, double h,
              double v)
{
    // The walls come in the order top (y1), bottom (y2), left (x1), right (x2); each one runs from
    // z1 at its first corner to z2 at its second.
    e.push_back({"d3d_draw_wall", {x1, y1, z1, x2, y1, z2, tex, h, v}});
    e.push_back({"d3d_draw_wall", {x1, y2, z1, x2, y2, z2, tex, h, v}});
    e.push_back({"d3d_draw_wall", {x1, y1, z1, x1, y2, z2, tex, h, v}});
    e.push_back({"d3d_draw_wall", {x2, y1, z1, x2, y2, z2, tex, h, v}});
}

// make_colour_rgb packs red in the low byte, so kStationFog is 24 + 4096 + 1507328 = 1511448.
constexpr double kStationFog = 24 + 16 * 256 + 23 * 65536;  // make_colour_rgb(24, 16, 23)
constexpr double kTealFog = 14 + 49 * 256 + 61 * 65536;     // make_colour_rgb(14, 49, 61)
constexpr double kRedFog = 96 + 16 * 256 + 23 * 65536;      // make_colour_rgb(96, 16, 23)

// The space station's pass over one border block of scale 1.25 at (480,
// 480) (textures 901 to 903) and the station after one step (scroll 2), on
// a normal or a rare level.
Expected SpaceStationCalls(double tex1, double tex2, bool rare)
{
    // On a rare level the pillar pass fogs with colour 0, and the extended blend mode is set
    // before both the pillars and the station; the station's own fog keeps colour c.
    const double c = kStationFog, pillarFog = rare ? 0 : c;
    Expected e;
    if (rare) e.push_back({"draw_set_blend_mode_ext", {1, 9}});
    e.push_back({"d3d_start", {}});
    e.push_back({"d3d_set_projection_perspective", {1920, 1080, -1920, -1080, 180}});
    e.push_back({"draw_set_colour", {16777215}});
    e.push_back({"d3d_set_fog", {1, pillarFog, 1800, 2400}});
    e.push_back({"draw_set_blend_mode", {0}});
    // A block of scale 1.25 at (480, 480) reaches 60 to each side, which is its margin, so its
    // walls run from 420 to 540 and its floor one unit wider, 419 to 541; the upper walls span z
    // 128 to -128 and the lower ones -128 to -640.
    AddWalls(e, 420, 420, 540, 540, 128, -128, 901, 1, 0.95);
    e.push_back({"d3d_draw_floor", {419, 419, 128, 541, 541, 128, 902, 1, 1}});
    AddWalls(e, 420, 420, 540, 540, -128, -640, 903, 1, 1);
    e.push_back({"d3d_set_fog", {0, pillarFog, 1800, 2400}});
    e.push_back({"draw_set_alpha_test", {1}});
    e.push_back({"draw_set_alpha_test_ref_value", {40}});
    if (rare) e.push_back({"draw_set_blend_mode_ext", {1, 9}});
    e.push_back({"d3d_set_fog", {1, c, 1200, 3000}});
    // The box: x 0 to 1404, y -420 to 2340, z -1600 to 32.
    e.push_back({"d3d_draw_wall", {1404, -420, -1600, 0, -420, 32, tex1, 1, 1}});
    e.push_back({"d3d_draw_wall", {1404, 2340, -1600, 0, 2340, 32, tex1, 1, 1}});
    e.push_back({"d3d_draw_wall", {0, 2340, -1600, 0, -420, 32, tex1, 1, 1}});
    e.push_back({"d3d_draw_wall", {1404, 2340, -1600, 1404, -420, 32, tex1, 1, 1}});
    // The box's floor uses texture -1, while the two rings of tex2 walls sit 8 units outside the
    // box and meet at z -2.
    e.push_back({"d3d_draw_floor", {0, -420, -1600, 1404, 2340, -1600, -1, 1, 1}});
    AddWalls(e, -8, -428, 1412, 2348, -1602, 30, tex2, 1, 1);
    AddWalls(e, -8, -428, 1412, 2348, -2, 1630, tex2, 1, 1);
    AddFinish(e, c, 1200, 3000);
    return e;
}

TEST_F(BackdropDraws, TheSpaceStationDrawsItsBorderPillarsAndTheStation)
{
    CInstance* b = EffectsGame::Create(kSpaceStation, 0, 0);
    ASSERT_NE(b, nullptr);
    // _o is already 420 when the station is created, before any step runs.
    EXPECT_EQ(Get(b, GameVar::_o), 420);
    CInstance* border = EffectsGame::Create(kBlock, 480, 480);
    CInstance* inner = EffectsGame::Create(kBlock, 960, 480);
    ASSERT_TRUE(border && inner);
    for (CInstance* block : {border, inner}) {
        // Only the border block gets isBorder, so the inner block, which has the same scale,
        // height and textures, shows whether non-border blocks are skipped.
        Var(block, GameVar::isBorder) = block == border ? 1 : 0;
        Var(block, GameVar::image_xscale_mock) = 1.25;
        Var(block, GameVar::image_yscale_mock) = 1.25;
        Var(block, GameVar::myHeight) = 0;
        Var(block, GameVar::tex1) = 901;
        Var(block, GameVar::tex2) = 902;
        Var(block, GameVar::tex3) = 903;
    }
    OnlyDrawing(b);
    // The expected textures are read from what the backdrop recorded in its tex1 and tex2, not
    // from fixed numbers.
    const double tex1 = EffectsTest::Recorded(b, GameVar::tex1), tex2 = EffectsTest::Recorded(b, GameVar::tex2);
    for (bool rare : {false, true}) {
        SCOPED_TRACE(rare ? "rare level" : "normal level");
        Global(GameVar::isRareLevel) = rare ? 1 : 0;
        // scroll is reset in each round, so the single tick leaves it at 2, the value
        // SpaceStationCalls assumes.
        Var(b, GameVar::scroll) = 0;
        CallSpy spy = Spy();
        game.h.Tick();
        ExpectCalls(spy.Calls(), SpaceStationCalls(tex1, tex2, rare));
    }
    // The pillar pass writes margin, height and bottom on the border block itself, while the
    // backdrop keeps its own _y of -420 and height of 1600, so the variables of the two scopes
    // stay apart.
    EXPECT_EQ(Get(border, GameVar::margin), 60);
    EXPECT_EQ(Get(border, GameVar::height), -128);
    EXPECT_EQ(Get(border, GameVar::bottom), -128);
    EXPECT_FALSE(Var(inner, GameVar::margin).IsSet()) << "only border blocks are pillars";
    EXPECT_EQ(Get(b, GameVar::_y), -420);
    EXPECT_EQ(Get(b, GameVar::height), 1600) << "the blocks' variables are their own";
}

TEST_F(BackdropDraws, TheNeptunianIceAndMagmaticScenesFollowTheFrame)
{
    struct Case {
        int32_t object;
        Expected (*calls)(double tex1, double tex2);
    };
    // Each lambda builds the scene after one step: rotation 0.25 for the neptunian tube, 0.025 for
    // the ice drum and 0.1 for the magmatic tube, the same turn sizes as in the wrap test; the
    // neptunian and ice cylinders use tex1 and the magmatic one uses tex2.
    const Case cases[] = {
        {kNeptunian,
         [](double tex1, double) {
             Expected e = {{"draw_set_alpha_test", {1}},
                           {"draw_set_alpha_test_ref_value", {0}},
                           {"d3d_start", {}},
                           {"d3d_set_projection_perspective", {1920, 1080, -1920, -1080, 180}},
                           {"d3d_set_fog", {1, kTealFog, 1200, 3360}},
                           {"d3d_transform_set_identity", {}},
                           {"d3d_transform_set_rotation_z", {0.25}},
                           {"d3d_transform_add_translation", {1000, 1250, 0}},
                           {"d3d_draw_cylinder", {-900, -900, -1800, 900, 900, 1800, tex1, 1, 1, 0, 48}},
                           {"d3d_transform_set_identity", {}},
                           {"d3d_draw_floor", {-1000, -1000, -1800, 2800, 2800, -1800, -1, 1, 1}}};
             AddFinish(e, kTealFog, 1200, 3360);
             return e;
         }},
        {kIce,
         [](double tex1, double tex2) {
             Expected e = {{"draw_set_alpha_test", {1}},
                           {"draw_set_alpha_test_ref_value", {40}},
                           {"d3d_start", {}},
                           {"d3d_set_projection_perspective", {1920, 1080, -1920, -1080, 180}},
                           {"d3d_set_fog", {1, kTealFog, 2400, 3240}},
                           {"d3d_transform_set_identity", {}},
                           {"d3d_transform_set_rotation_x", {90}},
                           {"d3d_transform_add_rotation_y", {0.025}},
                           {"d3d_transform_add_translation", {1000, 2150, -1500}},
                           {"d3d_draw_cylinder", {-702, -1170, -2400, 702, 1170, 2496, tex1, 1, 1, 1, 8}},
                           {"d3d_transform_set_identity", {}},
                           {"d3d_draw_floor", {-1000, -1420, -1600, 2404, 3340, -1600, -1, 1, 1}},
                           // scroll -0.5: the layers slide by 0.5, 1 and 1.5.
                           {"d3d_draw_floor", {-1000, -1420.5, -1016.667, 2404, 3339.5, -1016.667, tex2, 3, 3}},
                           {"d3d_draw_floor", {-1000, -1421, -1041.667, 2404, 3339, -1041.667, tex2, 2, 2}},
                           {"d3d_draw_floor", {-1000, -1421.5, -1056.667, 2404, 3338.5, -1056.667, tex2, 1, 1}}};
             // The ice scene draws with fog end 3240 but closes with 2040, and AddFinish takes the
             // value as given.
             AddFinish(e, kTealFog, 1200, 2040);
             return e;
         }},
        {kMagmatic,
         [](double, double tex2) {
             Expected e = {{"d3d_start", {}},
                           {"d3d_set_projection_perspective", {1920, 1080, -1920, -1080, 360}},
                           {"d3d_set_fog", {1, kRedFog, 1200, 3000}},
                           {"d3d_transform_set_identity", {}},
                           {"d3d_transform_set_rotation_z", {0.1}},
                           {"d3d_transform_add_translation", {1000, 1250, 0}},
                           {"d3d_draw_cylinder", {-900, -900, -1800, 900, 900, 1800, tex2, 1, 1, 0, 48}},
                           {"d3d_transform_set_identity", {}},
                           {"d3d_draw_floor", {-1000, -1000, -1800, 3050, 2800, -1800, -1, 1, 1}}};
             AddFinish(e, kRedFog, 1200, 3000);
             return e;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        CInstance* b = EffectsGame::Create(c.object, 0, 0);
        ASSERT_NE(b, nullptr);
        OnlyDrawing(b);
        CallSpy spy = Spy();
        game.h.Tick();
        ExpectCalls(spy.Calls(), c.calls(EffectsTest::Recorded(b, GameVar::tex1), EffectsTest::Recorded(b, GameVar::tex2)));
        RunTest::RunHarness::Destroy(b);
    }
}

// The neptunian backdrop drawn for real in a 192 x 108 window over the
// 1920 x 1080 view.
class BackdropPicture : public Backdrops {
protected:
    // 192 x 108 is a tenth of the 1920 x 1080 view, so pixel (96, 54) is the view's centre.
    BackdropPicture() : Backdrops(192, 108) {}
};

TEST_F(BackdropPicture, TheNeptunianTubeOpensOntoFog)
{
    ASSERT_TRUE(game.gl.Ok()) << game.gl.Error();
    CInstance* b = EffectsGame::Create(kNeptunian, 0, 0);
    ASSERT_NE(b, nullptr);
    OnlyDrawing(b);
    game.h.Tick(2);
    // The centre looks down the open tube onto its floor, 3720 units away:
    // past the fog's end (2800 x 1.2), so the fog colour alone.
    const uint32_t p = game.gl.Pixel(96, 54);
    // The pixel is unpacked with red in the low byte, and each channel must be within 1 of the
    // teal fog colour (14, 49, 61).
    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), bl = int((p >> 16) & 0xFF);
    EXPECT_NEAR(r, 14, 1);
    EXPECT_NEAR(g, 49, 1);
    EXPECT_NEAR(bl, 61, 1);
}

// A world set up as the level select, the level builder and the arena
// pieces do it: the ice tileset made in the menu room, its backdrop at the
// controller, a 3 x 3 square of blocks with a floor tile under each.
TEST(EffectsWorld, TheIceWorldDrawsItsBackdropAndItsFloorBreaksUp)
{
    EffectsGame game;
    game.Start();
    CInstance* tileset = EffectsGame::Create(110, 0, 0);
    ASSERT_NE(tileset, nullptr);
    // tileSet holds the tileset's id, and after the room change the tileset is looked up by that
    // id.
    Global(GameVar::tileSet) = tileset->i_id;
    Global(GameVar::FX_WAVE) = 0;
    const int32_t tilesetId = tileset->i_id;
    game.GotoTestRoom();
    tileset = game.h.Find(tilesetId);  // persistent instances move to the next room as copies
    ASSERT_NE(tileset, nullptr);
    CInstance* controller = EffectsGame::Create(kController, 960, 540);
    ASSERT_NE(controller, nullptr);
    Var(controller, GameVar::t1) = 180;
    Global(GameVar::screenConst) = 1.2;
    Global(GameVar::isRareLevel) = 0;
    // The tileset names its backdrop object in tileObjct; the ice tileset must name kIce, which is
    // then created at the controller's position.
    const int32_t backdrop = Var(tileset, GameVar::tileObjct).Int();
    ASSERT_EQ(backdrop, kIce);
    ASSERT_NE(EffectsGame::Create(backdrop, controller->i_x, controller->i_y), nullptr);

    std::vector<CInstance*> blocks;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // The 3 x 3 square steps by 96 from (864, 444), so its centre block, blocks[4], stands
            // at (960, 540), on the controller.
            const float x = 864.0f + 96 * i, y = 444.0f + 96 * j;
            CInstance* block = EffectsGame::Create(kBlock, x, y);
            ASSERT_NE(block, nullptr);
            // A block with no sprite takes the tileset's tileBlock sprite, and a tile is added
            // only where none already stands at the block's position, which is why exactly nine
            // tiles are expected.
            if (block->i_spriteindex < 0) block->i_spriteindex = Var(tileset, GameVar::tileBlock).Int();
            bool tiled = false;
            for (CInstance* t : game.h.InstancesOf(kTile)) tiled |= t->i_x == x && t->i_y == y;
            if (!tiled) {
                ASSERT_NE(EffectsGame::Create(kTile, x, y), nullptr);
            }
            blocks.push_back(block);
        }
    ASSERT_EQ(game.h.InstancesOf(kTile).size(), 9u);
    for (CInstance* t : game.h.InstancesOf(kTile)) EXPECT_EQ(t->i_spriteindex, 87) << "the ice world's floor";

    {
        // This spy is not record-only, so the cylinder is really drawn; one call in each of the
        // five frames shows a single ice drum.
        CallSpy cylinders({"d3d_draw_cylinder"});
        game.h.Tick(5);
        EXPECT_EQ(cylinders.Count("d3d_draw_cylinder"), 5) << "one drum a frame";
    }
    EXPECT_EQ(game.h.InstancesOf(kIce).size(), 1u);
    // The game runs on to 200 steps in all before the floor is broken.
    game.h.Tick(195);
    ASSERT_EQ(game.h.InstancesOf(kTile).size(), 9u);
    EXPECT_TRUE(game.h.InstancesOf(kDebris).empty());
    // Destroying the centre block takes its tile away within one step and leaves four debris
    // pieces, each 12 from (960, 540) on both axes and carrying the ice floor sprite 87.
    RunTest::RunHarness::Destroy(blocks[4]);
    game.h.Tick();
    EXPECT_EQ(game.h.InstancesOf(kTile).size(), 8u);
    EXPECT_EQ(game.h.InstancesOf(kDebris).size(), 4u);
    for (CInstance* d : game.h.InstancesOf(kDebris)) {
        EXPECT_EQ(std::fabs(d->i_xstart - 960), 12);
        EXPECT_EQ(std::fabs(d->i_ystart - 540), 12);
        EXPECT_EQ(d->i_spriteindex, 87);
    }
}

}  // namespace
