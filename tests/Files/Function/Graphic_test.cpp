// The graphics group without drawing: its registration (rows in order, the
// registered counts), the colour arithmetic, the drawing state, the display
// and window built-ins, circle precision and the missing path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphic.h"
#include "Files/Function/builtin_test_support.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/Graphics_API/CommonOpenGL/gl_builtin_test_support.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Run_Globals.h"

namespace {

// Tests the graphics built-in group without drawing anything. It checks each registration row's
// count and its first and last names, the order of the whole group, colour packing and unpacking,
// the drawing state, and the display and window built-ins. It also covers circle precision limits
// and the error draw_path reports for a missing path. The fixture registers the whole group and
// resets the draw colour before each test. TearDown restores the process globals the tests change,
// so every later test starts from the defaults these expectations assume. Index and
// RegisteredCount read a built-in's slot in the function table and the argument count it was
// registered with.
class Graphic : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        // Registers every row, so Call and CallReal can reach any graphic built-in by its name.
        InitGraphicFunctions();
        // DrawingState relies on this: black and full alpha before any setter runs.
        GR_Draw_ResetColour();
    }
    void TearDown() override
    {
        GR_Draw_ResetColour();
        // The display and window tests raise this countdown; clearing it keeps a pending reset
        // from leaking into the next test.
        g_DisplayResetCountdown = 0;
        // These are process-wide globals that DrawingState changes; each is put back to the value
        // the next test expects.
        g_DrawEnabled = true;
        g_SWFAntiAlias = false;
        g_SWFAntiAliasLevel = 1.0f;
        GR_CornerIdsEnabled = false;
        BuiltinTest::TearDown();
    }
    // id starts at -1, so a name the lookup never fills in comes back as -1.
    static int Index(const char* name)
    {
        int id = -1;
        Code_Function_Find(name, &id);
        return id;
    }
    // argc starts at -2 so an entry that writes nothing shows as -2 and not as a believable count;
    // the name and routine are read only to satisfy the call.
    static int RegisteredCount(const char* name)
    {
        const char* n = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = -2;
        Code_Function_GetEntry(Index(name), &n, &routine, &argc);
        return argc;
    }
};

TEST_F(Graphic, RowsRegisterTheirNamesInOrderWithTheirCounts)
{
    // One registration row: its init function, the number of built-ins it adds, and the names it
    // must put first and last.
    struct Row {
        void (*init)();
        int count;
        const char* first;
        const char* last;
    } rows[] = {
        {InitDisplayFunctions, 107, "display_get_width", "merge_colour"},
        {InitPrimitiveFunctions, 41, "draw_point", "draw_primitive_end"},
        {InitTextDrawFunctions, 19, "draw_set_font", "draw_text_ext_transformed_colour"},
        {InitSpriteDrawFunctions, 20, "draw_self", "draw_background_tiled_ext"},
        {InitTileFunctions, 35, "tile_get_x", "tile_layer_depth"},
        {InitSurfaceFunctions, 27, "surface_create", "surface_copy_part"},
        {InitSkeletonFunctions, 24, "skeleton_animation_set", "skeleton_slot_data"},
        {InitTextureFunctions, 18, "sprite_get_texture", "texture_global_scale"},
    };
    int total = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.first);
        total += row.count;
        // Emptying the table first means it holds only this row, so its first name sits at 0 and
        // its last at count-1.
        Code_Function_Free();
        row.init();
        // ASSERT, not EXPECT, so a shorter table never leads to reading entry count-1 past its
        // end.
        ASSERT_EQ(Code_Function_Count(), row.count);
        EXPECT_STREQ(Code_Function_Table()[0].name, row.first);
        EXPECT_STREQ(Code_Function_Table()[row.count - 1].name, row.last);
    }
    // The whole group: the rows in their order.
    Code_Function_Free();
    // Re-registers the whole group: its size must equal the sum of the rows, so no row adds names
    // outside its own count.
    InitGraphicFunctions();
    EXPECT_EQ(Code_Function_Count(), total);
    // Each row's first and last name in row order; if every neighbour pair is strictly increasing,
    // the rows land in this order and do not interleave.
    const char* order[] = {"display_get_width", "merge_colour",   "draw_point",         "draw_primitive_end",
                           "draw_set_font",     "draw_text_ext_transformed_colour",
                           "draw_self",         "draw_background_tiled_ext", "tile_get_x", "tile_layer_depth",
                           "surface_create",    "surface_copy_part", "skeleton_animation_set", "skeleton_slot_data",
                           "sprite_get_texture", "texture_global_scale"};
    for (size_t i = 1; i < sizeof order / sizeof *order; ++i)
        EXPECT_LT(Index(order[i - 1]), Index(order[i])) << order[i - 1] << " before " << order[i];
    // Nothing is registered ahead of the first row.
    EXPECT_EQ(Index(order[0]), 0);
    // Counts as registered, also where the routine reads more or fewer.
    const struct {
        // Each count is the one stored at registration, which the comment above notes may differ
        // from what the routine itself reads.
        const char* name;
        int count;
    } counts[] = {{"display_reset", 1},           {"draw_roundrect_ext", 5},  {"draw_roundrect_colour_ext", 7},
                  {"draw_roundrect_color_ext", 7}, {"background_get_uvs", 2}, {"font_get_uvs", 2},
                  {"draw_sprite_general", 16},     {"surface_copy_part", 8},  {"window_get_visible_rects", 4},
                  {"draw_healthbar", 11},          {"make_colour_hsv", 3},    {"draw_primitive_end", 0}};
    for (const auto& c : counts) EXPECT_EQ(RegisteredCount(c.name), c.count) << c.name;
}

// Colours pack as red + green*256 + blue*65536, so {1, 2, 3} gives 1 + 512 + 196608 = 197121, and
// a red of 256 becomes a green of 1. HSV hue 85 gives pure green 0x00FF00 = 65280, and hue 170
// gives pure blue 0xFF0000 = 16711680. Saturation 0 with value 128 gives grey 0x808080. Merging
// 0x0000FF with 0xFF0000 at 0.25 gives red 255*0.75 = 191.25, which becomes 0xBF, and blue 63.75,
// which becomes 0x40.
TEST_F(Graphic, ColourArithmetic)
{
    const struct {
        const char* name;
        std::vector<Arg> args;
        double result;
    } cases[] = {
        {"make_colour_rgb", {255, 0, 0}, 255},
        {"make_colour_rgb", {256, 0, 0}, 256},  // red overflows into green
        {"make_color", {1, 2, 3}, 1 + 2 * 256 + 3 * 65536},
        {"make_colour_rgb", {-1, 0, 0}, -1},
        {"make_colour_hsv", {0, 255, 255}, 255},
        {"make_colour_hsv", {85, 255, 255}, 65280},
        {"make_colour_hsv", {170, 255, 255}, 16711680},
        {"make_colour_hsv", {255, 255, 255}, 255},  // hue 255 closes the circle
        {"make_colour_hsv", {0, 0, 128}, 8421504},
        {"make_color_hsv", {256 + 85, 255, 255}, 65280},  // low bytes only
        {"merge_colour", {0, 16777215, 0.5}, 8421504},
        {"merge_color", {0x0000FF, 0xFF0000, 0.25}, 0x4000BF},
        {"colour_get_red", {-1}, -1},
        {"colour_get_red", {0x123456}, 0x56},
        {"color_get_green", {0x123456}, 0x34},
        {"colour_get_blue", {0x123456}, 0x12},
        {"colour_get_hue", {16711680}, 170},
        {"colour_get_saturation", {0x808080}, 0},
        {"color_get_value", {0x808080}, 128},
    };
    // CallReal runs each built-in by name; a failing row prints its name.
    for (const auto& c : cases) EXPECT_EQ(CallReal(c.name, c.args), c.result) << c.name;
    // The C function packs the same way: 255 + 255*256 + 255*65536 = 16777215.
    EXPECT_EQ(Draw_MakeColour(255, 255, 255), 16777215);
}

TEST_F(Graphic, DrawingState)
{
    // Alpha is kept as a byte and read back times 0.003921569f, which is about 1/255; full alpha
    // is 255 times that factor.
    EXPECT_EQ(CallReal("draw_get_colour"), 0) << "black before any colour is set";
    EXPECT_EQ(CallReal("draw_get_alpha"), double(255 * 0.003921569f));
    EXPECT_EQ(Call("draw_set_alpha", {0.5}).Kind(), uint32_t(VALUE_UNDEFINED));
    // 0.5*255 = 127.5 is stored as 127.
    EXPECT_EQ(CallReal("draw_get_alpha"), double(127 * 0.003921569f));
    // The argument's own top byte is 0x7F; only its low 24 bits become the colour.
    Call("draw_set_colour", {double(0x7F123456)});
    EXPECT_EQ(CallReal("draw_get_color"), 0x123456) << "the colour's own top byte is not the alpha";
    // The packed draw colour carries the alpha in its top byte, here the 127 set by
    // draw_set_alpha(0.5).
    EXPECT_EQ(GR_Draw_GetColour() >> 24, 127u);
    // An alpha above 1 is clamped to 1.
    Call("draw_set_alpha", {2});
    EXPECT_EQ(CallReal("draw_get_alpha"), 1.0);

    // The anti-alias level is clamped to [0, 1] (1.5 reads 1, -3 reads 0); values inside that
    // range are kept as a float.
    Call("draw_set_swf_aa_level", {1.5});
    EXPECT_EQ(CallReal("draw_get_swf_aa_level"), 1.0);
    Call("draw_set_swf_aa_level", {-3});
    EXPECT_EQ(CallReal("draw_get_swf_aa_level"), 0.0);
    Call("draw_set_swf_aa_level", {0.25});
    EXPECT_EQ(g_SWFAntiAliasLevel, 0.25f);
    Call("draw_enable_swf_aa", {1});
    EXPECT_TRUE(g_SWFAntiAlias);
    // 0.4 turns drawing off, so here 0.4 counts as false.
    Call("draw_enable_drawevent", {0.4});
    EXPECT_FALSE(g_DrawEnabled);
    Call("shader_enable_corner_id", {1});
    EXPECT_TRUE(GR_CornerIdsEnabled);
}

// A changed full-screen wish asks the next frame for a display reset; the
// same wish stated again (as a game may every frame) asks for nothing.
TEST_F(Graphic, OnlyAChangedFullScreenWishResetsTheDisplay)
{
    // Sets the wish to windowed first, then clears the countdown, so the loop below starts from a
    // known state.
    Call("window_set_fullscreen", {0});
    g_DisplayResetCountdown = 0;
    // The same wish stated on three frames leaves the countdown at 0.
    for (int frame = 0; frame < 3; ++frame) Call("window_set_fullscreen", {0});
    EXPECT_EQ(g_DisplayResetCountdown, 0) << "nothing to change";
    Call("window_set_fullscreen", {1});
    EXPECT_EQ(g_DisplayResetCountdown, 1) << "the next frame switches";
    // The getter reports the new wish at once, although the switch itself waits for the next
    // frame.
    EXPECT_EQ(CallReal("window_get_fullscreen"), 1) << "the wish, at once";
    // Cleared again so the three repeated true wishes can be seen to add nothing.
    g_DisplayResetCountdown = 0;
    for (int frame = 0; frame < 3; ++frame) Call("window_set_fullscreen", {1});
    EXPECT_EQ(g_DisplayResetCountdown, 0) << "wished already";
    Call("window_set_fullscreen", {0});
    EXPECT_EQ(g_DisplayResetCountdown, 1);
    EXPECT_EQ(CallReal("window_get_fullscreen"), 0);
}

TEST_F(Graphic, DisplayAndWindow)
{
    // With no real screen these read fixed values: 32-bit depth, 60 Hz, orientation 0.
    EXPECT_EQ(CallReal("display_get_colordepth"), 32);
    EXPECT_EQ(CallReal("display_get_frequency"), 60);
    EXPECT_EQ(CallReal("display_get_orientation"), 0);
    // Any mode asked for is reported as available.
    EXPECT_EQ(CallReal("display_test_all", {640, 480, 60, 32}), 1);
    EXPECT_EQ(CallReal("display_get_windows_alternate_sync"), 0);
    EXPECT_EQ(CallReal("display_set_ui_visibility", {1}), 0);
    EXPECT_EQ(CallReal("display_mouse_get_x"), 0);

    // display_reset is registered with one argument and reads two: the
    // missing one reads as 0.
    EXPECT_EQ(Call("display_reset", {4}).Kind(), uint32_t(VALUE_UNDEFINED));
    // display_reset asks for the reset through the same countdown the full-screen wish uses.
    EXPECT_EQ(g_DisplayResetCountdown, 1) << "the next frame resets the graphics";

    // window_set_visible returns undefined and leaves the visible state unchanged.
    EXPECT_EQ(Call("window_set_visible", {0}).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(CallReal("window_get_visible"), 1) << "nothing changes it";
    EXPECT_EQ(CallReal("window_get_showborder"), 0);
    EXPECT_EQ(CallReal("window_get_sizeable"), 0);
    Call("window_set_caption", {"Corvane test"});
    EXPECT_EQ(CallText("window_get_caption"), "Corvane test");
    Call("window_set_cursor", {-1});
    EXPECT_EQ(CallReal("window_get_cursor"), -1);
    Call("window_set_cursor", {0});
    Call("window_set_colour", {double(0x7F123456)});
    EXPECT_EQ(CallReal("window_get_colour"), 0x123456);
    Call("window_set_colour", {0});

    // No screen here: an empty array.
    Result rects = Call("window_get_visible_rects", {0, 0, 10, 10});
    // Only the result kind is checked: an array, as the comment above says, with nothing in it.
    EXPECT_EQ(rects.Kind(), uint32_t(VALUE_ARRAY));
}

// Circle precision as the cases show: 2 and -5 give 4, 100 gives 64, 24 stays 24, and 30 becomes
// 28, a multiple of 4.
TEST_F(Graphic, CirclePrecisionAndTheMissingPath)
{
    const struct {
        double asked;
        int segments;
    } cases[] = {{2, 4}, {30, 28}, {100, 64}, {24, 24}, {-5, 4}};
    for (const auto& c : cases) {
        Call("draw_set_circle_precision", {c.asked});
        EXPECT_EQ(GR_Draw_GetCirclePrecision(), c.segments) << c.asked;
    }
    // Back to 24 so later tests see the usual precision.
    Call("draw_set_circle_precision", {24});

    // With no paths, index 0 does not exist; the built-in reports an error and returns undefined.
    Path_Clear();
    EXPECT_EQ(Call("draw_path", {0, 10, 10, 0}).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(TakeReportedError(), "Trying to drawn non-existing path.");
    // Adding a path and deleting it leaves slot 0 emptied; drawing it reports the same error as a
    // path that never existed.
    Path_Add();
    Path_Delete(0);
    Call("draw_path", {0, 10, 10, 0});
    EXPECT_EQ(TakeReportedError(), "Trying to drawn non-existing path.") << "an emptied slot";
    // Clears the paths so later tests do not inherit them.
    Path_Clear();
}

}  // namespace
