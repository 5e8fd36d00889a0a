// The graphics built-ins that draw, read pixels and write files, on an
// offscreen GL context: primitives and their argument conventions, sprites
// and backgrounds with the sub-image rule, surfaces, screen and surface
// saving, and texture values and their uvs.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Function/Function_Graphic.h"
#include "Files/Function/builtin_test_support.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_DrawState.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/gl_builtin_test_support.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/RendererSession.h"
#include "support/RunnerTestUtil.h"
#include "support/SpriteFixtures.h"

namespace {

using GLTest::RGBA;

// The colours as session.Pixel and the saved images report them; the draw colours passed to the
// built-ins are 0x00BBGGRR, so 0x0000FF draws kRed, 0x00FF00 kGreen and 0xFF0000 kBlue.
const uint32_t kRed = RGBA(255, 0, 0), kGreen = RGBA(0, 255, 0), kBlue = RGBA(0, 0, 255),
               kWhite = RGBA(255, 255, 255), kBlack = RGBA(0, 0, 0);

// Turns an array result into the .val of each of its items, in order; when the length is not
// positive the row is never fetched and the vector stays empty, so a non-array result fails the
// comparison instead of reading anything.
std::vector<double> Reals(const Result& r)
{
    std::vector<double> out;
    const int n = RValue_ArrayLength(&r.v);
    if (const RValue* items = n > 0 ? RValue_ArrayRowOf(&r.v, n) : nullptr)
        for (int i = 0; i < n; ++i) out.push_back(items[i].val);
    return out;
}

// Every test draws on its own 64 x 64 offscreen session, with the built-in table, resources and
// draw state reset around it.
class GraphicDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked first so that no GL work runs on a session that failed to start.
        ASSERT_TRUE(session.Ok()) << session.Error();
        // The table is emptied before the graphic group registers, so FindBuiltin sees only this
        // group's routines.
        Code_Function_Free();
        InitGraphicFunctions();
        // Drops any error left over, so TakeReportedError in a test returns only what that test's
        // calls reported.
        ReleaseLastError();
        g_ShowErrors = false;
        // Sprites and backgrounds are emptied so indices such as `s + 4` or `b + 1` in the tests
        // name nothing.
        Sprite_Clear();
        Background_Clear();
        // Colour and circle precision are fixed because the roundrect and ellipse pixel checks
        // depend on both.
        GR_Draw_ResetColour();
        GR_Draw_SetCirclePrecision(24);
        // The view shows the window's 64 x 64 (sprites are culled by it).
        GR_D3D_SetViewArea(0, 0, 64, 64, 0);
        // Flags the matrices as changed so that the view area just set is picked up.
        GR_Matrix_MarkChanged();
        // Opaque black, so every pixel a test does not draw on reads kBlack.
        GR_Draw_Clear(0xFF000000u);
    }
    // Undoes what the tests change: the current room, resources, the surface target stack, and the
    // globals set by single tests.
    void TearDown() override
    {
        ReleaseLastError();
        SetCurrentRoom(nullptr, -1);
        Sprite_Clear();
        Background_FreeAll();
        while (GR_Surface_TargetDepth() > 0) GR_Surface_ResetTarget();
        // The target stack was emptied just above, so no surface is freed while it is still a
        // drawing target.
        GR_Surface_FreeAll();
        GR_Texture_Shutdown();
        // Layer mode, the pending application surface resize and the texture scale are set by
        // individual tests and must not leak into the next.
        g_LayerMode = false;
        g_ApplicationSurfaceResizePending = false;
        GR_TextureGlobalScale = 1;
        Code_Function_Free();
    }
    // A call as `self` (the call bridge's way: result undefined, arguments
    // released after the call).
    Result CallAs(CInstance* self, const char* name, const std::vector<Arg>& args = {})
    {
        // Stays undefined if the built-in is missing or leaves it untouched.
        Result r;
        BuiltinRoutine routine = FindBuiltin(name);
        EXPECT_NE(routine, nullptr) << name;
        if (!routine) return r;
        std::vector<RValue> values(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            const Arg& a = args[i];
            // Reals and texts are built fresh; any other argument is copied from the held value,
            // so releasing the copies below leaves the caller's RValue intact.
            if (a.kind == Arg::REAL) values[i] = RValue_MakeReal(a.real);
            else if (a.kind == Arg::TEXT) values[i] = Str(a.text.c_str());
            else RValue_Copy(&values[i], &a.value);
        }
        // The name is set only for the duration of the call and cleared right after, so nothing
        // after the call sees it.
        g_CurrentBuiltinName = name;
        // An empty argument list is passed as nullptr with a count of 0.
        routine(&r.v, self, nullptr, int(args.size()), values.empty() ? nullptr : values.data());
        g_CurrentBuiltinName = "";
        // Each argument is released after the call, as the call bridge does.
        for (RValue& v : values) RValue_Release(&v);
        return r;
    }
    uint32_t Pixel(int x, int y) { return session.Pixel(x, y); }
    // A sprite of 8 x 8 frames, one colour each (0x00BBGGRR).
    int32_t Frames(const std::vector<uint32_t>& colours)
    {
        // Frame i gets colours[i] as a solid 8 x 8 image, so the frame drawn can be told from its
        // pixel colour.
        const int32_t index = Sprite_AddEmpty();
        for (uint32_t c : colours) {
            CBitmap32 image(8, 8, c);
            TBitmap* frame = image.ToTBitmap32();
            Sprite_Get(index)->AddFrameFromBitmap(frame, false, false, true);
            delete frame;
        }
        return index;
    }

    // Members are built in declaration order: console output is captured before the session starts
    // and until after it is torn down.
    RunnerTest::ConsoleCapture quiet;
    // The same 64 x 64 as the view area set in SetUp.
    GLTest::RendererSession session{64, 64};
};

// --- Primitives ------------------------------------------------------------------------------------

TEST_F(GraphicDraw, OutlineFlagsAndCornerSizes)
{
    Call("draw_set_colour", {0x0000FF});
    // 0.3 is not above 0.5 (a filled rectangle) but is above 0 (an outlined
    // triangle).
    Call("draw_rectangle", {2, 2, 12, 12, 0.3});
    // The centre of the rectangle is covered, so 0.3 counted as filled.
    EXPECT_EQ(Pixel(7, 7), kRed);
    Call("draw_triangle", {20, 2, 40, 2, 20, 22, 0.3});
    // (24, 6) lies inside the triangle (24 + 6 = 30, under the hypotenuse's x + y = 42), yet stays
    // black.
    EXPECT_EQ(Pixel(24, 6), kBlack) << "only the outline";
    // A point on the top edge, which the outline covers.
    EXPECT_EQ(Pixel(30, 2), kRed);

    // draw_roundrect: corners of size 10; its _ext form with sizes 100 on a
    // 40 x 20 box: the inscribed ellipse.
    GR_Draw_Clear(0xFF000000u);
    Call("draw_roundrect", {2, 2, 42, 22, 0});
    // The rounded corner leaves the box's own corner undrawn.
    EXPECT_EQ(Pixel(2, 2), kBlack);
    EXPECT_EQ(Pixel(8, 12), kRed);
    GR_Draw_Clear(0xFF000000u);
    // Centre (22, 12), radii 20 and 10: (6, 4) gives 0.8² + 0.8² = 1.28 > 1, outside; (4, 12)
    // gives 0.9² = 0.81, inside.
    Call("draw_roundrect_ext", {2, 2, 42, 22, 100, 100, 0});
    EXPECT_EQ(Pixel(6, 4), kBlack) << "outside the ellipse";
    EXPECT_EQ(Pixel(4, 12), kRed) << "its left end";
    EXPECT_EQ(Pixel(22, 3), kRed) << "its top";
    // Passed only the five registered arguments: the missing corner size y
    // and outline read as 0, so the corners are square and it is filled.
    GR_Draw_Clear(0xFF000000u);
    Call("draw_roundrect_ext", {2, 2, 42, 22, 100});
    EXPECT_EQ(Pixel(2, 2), kRed);
    EXPECT_EQ(Pixel(22, 12), kRed);
    // Its coloured form reads nine: without the outline flag, filled.
    GR_Draw_Clear(0xFF000000u);
    // Eight arguments given; the ninth, the outline flag, reads as 0.
    Call("draw_roundrect_colour_ext", {2, 2, 42, 22, 100, 100, 0x00FF00, 0x00FF00});
    EXPECT_EQ(Pixel(22, 12), kGreen);
    EXPECT_EQ(Pixel(2, 2), kBlack) << "the inscribed ellipse";
}

TEST_F(GraphicDraw, HealthBarPrimitivesAndPixels)
{
    // Red at 0, green at 100: at 75 halfway between the middle (128, 128, 0)
    // and green.
    Call("draw_healthbar", {0, 0, 40, 10, 75, 0, 0x0000FF, 0x00FF00, 0, 0, 0});
    // The bar ends at 0 + 40 × 75 / 100 = 30; the colour at 75 is about (64, 192, 0).
    const uint32_t p = Pixel(5, 5);
    // The low byte is red, the next byte green.
    EXPECT_NEAR(double(p & 0xFF), 64, 1);
    EXPECT_NEAR(double(p >> 8 & 0xFF), 192, 1);
    EXPECT_EQ(Pixel(35, 5), kBlack) << "three quarters from the left";

    Call("draw_primitive_begin", {4});
    // Vertices cycle through (0, 0), (10, 0), (0, 10).
    for (int i = 0; i < 1002; ++i) Call("draw_vertex", {i % 3 == 1 ? 10.0 : 0.0, i % 3 == 2 ? 10.0 : 0.0});
    EXPECT_EQ(GR_Draw_PrimitiveCount(), 1001) << "the 1002nd vertex is dropped";
    Call("draw_primitive_end");

    GR_Draw_Clear(0xFF000000u);
    Call("draw_set_colour", {0x00FF00});
    // 64.5 / 255 so the alpha lands on 64 in an 8-bit channel; 255 × 64 / 255 of green over black
    // gives about 64.
    Call("draw_set_alpha", {64.5 / 255});
    Call("draw_rectangle", {20, 20, 30, 30, 0});
    Call("draw_set_alpha", {1});
    // draw_getpixel is the pixel with its top byte masked off; the _ext form keeps the whole
    // value, alpha included.
    EXPECT_EQ(CallReal("draw_getpixel", {25, 25}), double(Pixel(25, 25) & 0xFFFFFF));
    EXPECT_EQ(CallReal("draw_getpixel_ext", {25, 25}), double(Pixel(25, 25)));
    EXPECT_NEAR(double(uint32_t(CallReal("draw_getpixel", {25, 25})) >> 8 & 0xFF), 64, 1)
        << "a quarter of green over black";
}

TEST_F(GraphicDraw, PathsAreDrawnMovedOrWhereTheyLie)
{
    Path_Clear();
    const int32_t index = Path_Add();
    CPath* path = Path_Get(index);
    path->SetClosed(false);
    path->AddPoint(10, 10, 100);
    path->AddPoint(50, 10, 100);
    Call("draw_set_colour", {0x0000FF});
    // Not absolute: offset by (x, y), so the line lies at y 10 + 20.
    Call("draw_path", {index, 0, 20, 0});
    // The line from (10, 10) to (50, 10), offset by 20, now runs from (10, 30) to (50, 30).
    EXPECT_EQ(Pixel(30, 30), kRed);
    EXPECT_EQ(Pixel(30, 10), kBlack);
    // Absolute: where it lies, (x, y) unread.
    Call("draw_path", {index, 0, 40, 1});
    EXPECT_EQ(Pixel(30, 10), kRed);
    EXPECT_EQ(Pixel(30, 50), kBlack);
    // Neither call reported an error.
    EXPECT_EQ(TakeReportedError(), "");
    Path_Clear();
}

// --- Sprites and backgrounds -------------------------------------------------------------------

TEST_F(GraphicDraw, TheSubImageRule)
{
    // Frames 0 to 3 are red, green, blue and white.
    const int32_t s = Frames({0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF});
    CInstance self(0, 0, 100001, 0, false);
    self.i_imageindex = 2.7f;
    // Sub-image -1 takes the instance's image_index: floor(2.7) = 2, blue.
    CallAs(&self, "draw_sprite", {s, -1, 0, 0});
    EXPECT_EQ(Pixel(2, 2), kBlue) << "frame 2: image_index rounded down";
    self.i_imageindex = -0.5f;
    CallAs(&self, "draw_sprite", {s, -1, 10, 0});
    EXPECT_EQ(Pixel(12, 2), kWhite) << "floor(-0.5) is -1: the last frame";
    // The same instance and sub-image through the C++ entry rather than the built-in.
    Draw_Sprite(&self, s, -1, 20, 0);
    EXPECT_EQ(Pixel(22, 2), kRed) << "the direct entry truncates: frame 0";
    // 5 modulo 4 frames is 1.
    CallAs(&self, "draw_sprite", {s, 5, 30, 0});
    EXPECT_EQ(Pixel(32, 2), kGreen) << "5 wraps to 1";
    // draw_sprite_pos takes the sub-image as it is.
    self.i_imageindex = 2.0f;
    // With image_index 2.0, an index of 2 would give blue; white is frame 3, so -1 is read as an
    // index and wraps to the last frame.
    CallAs(&self, "draw_sprite_pos", {s, -1, 40, 0, 48, 0, 48, 8, 40, 8, 1});
    EXPECT_EQ(Pixel(44, 4), kWhite);
    // draw_self: the instance's sprite at its place, frame floor(image_index).
    self.i_spriteindex = s;
    self.i_imageindex = 1.9f;
    self.i_x = 50, self.i_y = 20;
    // Drawn at (50, 20) with frame floor(1.9) = 1, so (52, 22) is green.
    CallAs(&self, "draw_self");
    EXPECT_EQ(Pixel(52, 22), kGreen);
    EXPECT_EQ(DrawingInstance, nullptr) << "cleared after the drawing";
    EXPECT_EQ(TakeReportedError(), "");
    // No sprite is registered at index 77.
    self.i_spriteindex = 77;
    CallAs(&self, "draw_self");
    EXPECT_EQ(TakeReportedError(), "Trying to draw non-existing sprite.");
}

TEST_F(GraphicDraw, SpriteKindsAndMissingResources)
{
    const int32_t s = Frames({0x0000FF});
    // Only one sprite was added since SetUp emptied the list, so index 9 names none.
    Call("draw_sprite_ext", {9, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1});
    EXPECT_EQ(TakeReportedError(), "Trying to draw non-existing sprite.");
    // The part, part_ext, general and pos forms refuse skeleton sprites, each naming itself in the
    // message.
    Sprite_Get(s)->m_kind = SPRITE_KIND_SKELETON;
    const struct {
        const char* name;
        std::vector<Arg> args;
    } refused[] = {
        {"draw_sprite_part", {s, 0, 0, 0, 4, 4, 0, 0}},
        {"draw_sprite_part_ext", {s, 0, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1}},
        {"draw_sprite_general", {s, 0, 0, 0, 4, 4, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
        {"draw_sprite_pos", {s, 0, 0, 0, 4, 0, 4, 4, 0, 4, 1}},
    };
    for (const auto& c : refused) {
        Call(c.name, c.args);
        EXPECT_EQ(TakeReportedError(), std::string(c.name) + ": not supported for skeleton based sprites");
    }
    Call("draw_sprite", {s, 0, 0, 0});
    EXPECT_EQ(TakeReportedError(), "") << "the other built-ins pass every kind on";
    // Of these forms only draw_sprite_pos is checked against vector sprites.
    Sprite_Get(s)->m_kind = SPRITE_KIND_VECTOR;
    Call("draw_sprite_pos", {s, 0, 0, 0, 4, 0, 4, 4, 0, 4, 1});
    EXPECT_EQ(TakeReportedError(), "draw_sprite_pos: not supported for vector sprites");
    // Restored so the later calls and TearDown see an ordinary bitmap sprite.
    Sprite_Get(s)->m_kind = SPRITE_KIND_BITMAP;

    // Backgrounds: a background index in old-format games, a sprite index
    // (frame 0) in new-format games.
    const int32_t b = Background_CreateEmpty();
    Background_Get(b)->CreateColour(4, 4, 0x00FF00, true);
    // The green 4 x 4 background lands at (0, 40) .. (3, 43).
    Call("draw_background", {b, 0, 40});
    EXPECT_EQ(Pixel(1, 41), kGreen);
    Call("draw_background", {b + 1, 0, 40});
    EXPECT_EQ(TakeReportedError(), "Trying to draw non-existing background.");
    // In layer mode the index is looked up among sprites, so s (red) is drawn.
    g_LayerMode = true;
    Call("draw_background", {s, 10, 40});
    EXPECT_EQ(Pixel(11, 41), kRed) << "sprite 0, frame 0";
    // A background exists at this index, but no sprite does, so nothing is drawn.
    const int32_t onlyBackground = Background_CreateEmpty();
    Call("draw_background_stretched", {onlyBackground, 20, 40, 4, 4});
    EXPECT_EQ(TakeReportedError(), "Trying to draw non-existing background.");
    EXPECT_EQ(Pixel(21, 41), kBlack);
}

TEST_F(GraphicDraw, TiledDrawingsCoverTheRoom)
{
    // A 40 x 30 room, smaller than the 64 x 64 view.
    CRoom room;
    room.m_width = 40;
    room.m_height = 30;
    // Cleared again at the end, before this local room goes out of scope.
    SetCurrentRoom(&room, 0);
    const int32_t s = Frames({0x0000FF});
    // Sprite frames on page entries tile the whole view (the page-entry
    // tiler covers the view bounds); the room is inside it.
    Call("draw_sprite_tiled", {s, 0, 3, 5});
    EXPECT_EQ(Pixel(0, 0), kRed);
    EXPECT_EQ(Pixel(39, 29), kRed);

    GR_Draw_Clear(0xFF000000u);
    // A 4 x 4 surface filled green through the target stack.
    const int32_t id = int32_t(CallReal("surface_create", {4, 4}));
    ASSERT_EQ(CallReal("surface_set_target", {id}), 1);
    Call("draw_clear", {0x00FF00});
    ASSERT_EQ(CallReal("surface_reset_target"), 1);
    Call("draw_surface_tiled", {id, 1, 1});
    EXPECT_EQ(Pixel(0, 0), kGreen);
    EXPECT_EQ(Pixel(39, 29), kGreen);
    // The surface tiling stops at the room's 40 x 30, unlike the sprite tiling above, so (41, 10)
    // stays black.
    EXPECT_EQ(Pixel(41, 10), kBlack);
    SetCurrentRoom(nullptr, -1);
}

// --- Surfaces ------------------------------------------------------------------------------------------

TEST_F(GraphicDraw, SurfacePixelsSizesAndReports)
{
    const int32_t id = int32_t(CallReal("surface_create", {8, 8}));
    ASSERT_GE(id, 0);
    EXPECT_EQ(CallReal("surface_exists", {id}), 1);
    EXPECT_EQ(CallReal("surface_get_width", {id}), 8);
    // A surface id that does not exist answers -1.
    EXPECT_EQ(CallReal("surface_get_height", {id + 1}), -1);
    ASSERT_EQ(CallReal("surface_set_target", {id}), 1);
    // 0x0080FF is red 255, green 128; alpha 64.5 / 255 is stored as 64.
    Call("draw_clear_alpha", {0x0080FF, 64.5 / 255});
    ASSERT_EQ(CallReal("surface_reset_target"), 1);
    // 0x0080FF = 128 × 256 + 255 = 33023.
    EXPECT_EQ(CallReal("surface_getpixel", {id, 3, 3}), 33023);
    // The _ext form adds the alpha as the top byte: 64 × 2^24.
    EXPECT_EQ(CallReal("surface_getpixel_ext", {id, 3, 3}), 33023 + 64 * 16777216.0);
    // The plain form answers 0 and the _ext form undefined, both with the same report.
    EXPECT_EQ(CallReal("surface_getpixel", {id + 5, 3, 3}), 0) << "a surface that does not exist";
    EXPECT_EQ(TakeReportedError(), "Trying to use non-existing surface.");
    EXPECT_EQ(Call("surface_getpixel_ext", {id + 5, 3, 3}).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(TakeReportedError(), "Trying to use non-existing surface.");

    // Sizes outside 1..8192 are refused; 8192 is taken.
    for (const auto& size : std::vector<std::pair<int, int>>{{0, 8}, {8, 0}, {8193, 1}, {1, -4}}) {
        // Each refused size leaves the result undefined and reports the same message.
        EXPECT_EQ(Call("surface_resize", {id, size.first, size.second}).Kind(), uint32_t(VALUE_UNDEFINED));
        EXPECT_EQ(TakeReportedError(), "Invalid surface dimensions");
    }
    EXPECT_EQ(CallReal("surface_get_width", {id}), 8) << "unchanged";
    EXPECT_EQ(CallReal("surface_resize", {id, 8192, 1}), 1);
    EXPECT_EQ(CallReal("surface_get_width", {id}), 8192);
    // A missing surface is reported with a different message than a bad size.
    Call("surface_resize", {id + 9, 4, 4});
    EXPECT_EQ(TakeReportedError(), "Surface does not exist");
    // The application surface takes its size when the frame prepares it.
    g_ApplicationSurfaceId = 40;
    EXPECT_EQ(CallReal("surface_resize", {40, 320, 200}), 1);
    EXPECT_TRUE(g_ApplicationSurfaceResizePending);
    EXPECT_EQ(g_ApplicationSurfaceResizeWidth, 320);
    EXPECT_EQ(g_ApplicationSurfaceResizeHeight, 200);
    // Restored so no later call treats 40 as the application surface.
    g_ApplicationSurfaceId = APPLICATION_SURFACE_NONE;

    // Refused with -1 and a report, whatever the arguments.
    EXPECT_EQ(CallReal("surface_create_ext", {"name", 8, 8}), -1);
    EXPECT_EQ(TakeReportedError(), "surface_create_ext() not supported");
    Call("draw_surface", {id + 7, 0, 0});
    EXPECT_EQ(TakeReportedError(), "Trying to use non-existing surface.");
    Call("draw_surface_part", {id + 7, 0, 0, 1, 1, 0, 0});
    EXPECT_EQ(TakeReportedError(), "Trying to use non-existing surface.");
    Call("surface_copy", {id, 0, 0, id + 7});
    EXPECT_EQ(TakeReportedError(), "Trying to use non-existing surface.");

    // A missing surface gives a pointer value of -1, not undefined.
    Result texture = Call("surface_get_texture", {id + 7});
    EXPECT_EQ(texture.Kind(), uint32_t(VALUE_PTR));
    EXPECT_EQ(intptr_t(texture.v.ptr), -1);
    Result own = Call("surface_get_texture", {id});
    // The surface's own texture id travels as the pointer value, and texture_exists accepts it.
    EXPECT_EQ(intptr_t(own.v.ptr), GR_Surface_GetTexture(id));
    EXPECT_EQ(CallReal("texture_exists", {own.v}), 1);
}

// Saved images land in the save area of a temporary game.
class GraphicFiles : public GraphicDraw {
protected:
    void SetUp() override
    {
        // The base setup runs first; the game is then set up in the temporary area so save paths
        // resolve inside it.
        GraphicDraw::SetUp();
        game = std::make_unique<RunnerTest::GameInArea>(area);
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp.
        game.reset();
        GraphicDraw::TearDown();
    }
    // The saved PNG's size and pixels (0xAABBGGRR, rows from the top).
    struct Image {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        // Pixels are stored row by row, width per row.
        uint32_t At(int x, int y) const { return pixels[size_t(y * width + x)]; }
    };
    Image Saved(const std::string& name)
    {
        Image image;
        // A missing file reads as no bytes and yields a 0 x 0 image, which is how the tests check
        // that nothing was saved.
        const std::vector<uint8_t> bytes = area.Read(area.SavePath(name));
        if (bytes.empty()) return image;
        const uint8_t* p = DecodePNG(bytes.data(), bytes.size(), &image.width, &image.height, false);
        // The four bytes of each pixel are packed low to high, matching RGBA().
        for (int i = 0; p && i < image.width * image.height; ++i)
            image.pixels.push_back(uint32_t(p[4 * i]) | uint32_t(p[4 * i + 1]) << 8 | uint32_t(p[4 * i + 2]) << 16 |
                                   uint32_t(p[4 * i + 3]) << 24);
        // The decoded pixels were copied out above, before the buffer is freed.
        DecodePNG_Free();
        return image;
    }
    RunnerTest::TempArea area;
    std::unique_ptr<RunnerTest::GameInArea> game;
};

TEST_F(GraphicFiles, ScreenSavesAreOpaqueAndClipped)
{
    // The screen is red with alpha 0.25; a green stripe covers x 0 and 1.
    Call("draw_clear_alpha", {0x0000FF, 0.25});
    Call("draw_set_colour", {0x00FF00});
    Call("draw_rectangle", {0, 0, 1, 63, 0});
    Call("screen_save", {"shots/whole.png"});
    Image whole = Saved("shots/whole.png");
    ASSERT_EQ(whole.width, 64);
    EXPECT_EQ(whole.height, 64);
    // Red with full alpha: the screen's 0.25 is not saved.
    EXPECT_EQ(whole.At(40, 40), kRed) << "opaque, whatever the screen's alpha";

    // x -10, width 20: ten pixels from x 0.
    Call("screen_save_part", {"part.png", -10, 5, 20, 4});
    Image part = Saved("part.png");
    EXPECT_EQ(part.width, 10);
    EXPECT_EQ(part.height, 4);
    EXPECT_EQ(part.At(0, 0), kGreen);
    EXPECT_EQ(part.At(9, 0), kRed);
    // A width as large as an int holds ends at the screen's edge.
    Call("screen_save_part", {"wide.png", 10, 0, 2147483647.0, 2});
    EXPECT_EQ(Saved("wide.png").width, 54);
    // Nothing left of the rectangle: no file.
    Call("screen_save_part", {"none.png", 64, 0, 8, 8});
    EXPECT_EQ(Saved("none.png").width, 0);
}

TEST_F(GraphicFiles, SurfaceSavesKeepAlphaAndClip)
{
    const int32_t id = int32_t(CallReal("surface_create", {8, 6}));
    ASSERT_EQ(CallReal("surface_set_target", {id}), 1);
    // 0xFF0000 is blue; alpha stored as 64.
    Call("draw_clear_alpha", {0xFF0000, 64.5 / 255});
    ASSERT_EQ(CallReal("surface_reset_target"), 1);
    Call("surface_save", {id, "surface.png"});
    Image whole = Saved("surface.png");
    ASSERT_EQ(whole.width, 8);
    EXPECT_EQ(whole.height, 6);
    // Unlike screen_save, the surface's alpha is written as stored.
    EXPECT_EQ(whole.At(3, 3), RGBA(0, 0, 255, 64)) << "the alpha as it is";

    // Clipped to the surface as screen_save_part clips to the screen.
    Call("surface_save_part", {id, "part.png", -2, 4, 4, 10});
    Image part = Saved("part.png");
    EXPECT_EQ(part.width, 2);
    EXPECT_EQ(part.height, 2);
    Call("surface_save_part", {id, "none.png", 8, 0, 4, 4});
    EXPECT_EQ(Saved("none.png").width, 0) << "nothing of it on the surface";
    // 6 − 1 = 5 rows remain from y 1.
    Call("surface_save_part", {id, "tall.png", 0, 1, 2, 2147483647.0});
    EXPECT_EQ(Saved("tall.png").height, 5);
    // A width of 0 leaves nothing to save.
    Call("surface_save_part", {id, "empty.png", 0, 0, 0, 4});
    EXPECT_EQ(Saved("empty.png").width, 0);
}

// --- Textures -------------------------------------------------------------------------------------------

TEST_F(GraphicDraw, TextureValuesAndUVs)
{
    // A frame at (64, 32), 32 x 32, untrimmed, on a 256 x 256 page.
    std::vector<uint32_t> pixels(256 * 256, 0xFFFFFFFFu);
    // The byte count is four per pixel.
    const int page = GR_Texture_CreateFromPixels(256, 256, pixels.data(), int(pixels.size() * 4));
    ASSERT_GE(page, 0);
    QKTPageEntry entry{64, 32, 32, 32, 0, 0, 32, 32, 32, 32, int16_t(page)};
    GR_TPageEntry_Register(&entry);
    QKTPageEntry* entries[1] = {&entry};
    const int32_t s = SpriteFixtures::AddWithPageEntries("paged", 32, 32, 0, 0, tagQKRECT{0, 0, 31, 31}, entries, 1);

    // 64 / 256 = 0.25, 32 / 256 = 0.125, 96 / 256 = 0.375, 64 / 256 = 0.25; the last four are 0,
    // 0, 1, 1 for an untrimmed frame.
    EXPECT_EQ(Reals(Call("sprite_get_uvs", {s, 0})), (std::vector<double>{0.25, 0.125, 0.375, 0.25, 0, 0, 1, 1}));
    Result value = Call("sprite_get_texture", {s, 0});
    ASSERT_EQ(value.Kind(), uint32_t(VALUE_PTR));
    // The texture value is the address of the registered entry itself.
    EXPECT_EQ(value.v.ptr, static_cast<void*>(&entry));
    EXPECT_EQ(Reals(Call("texture_get_uvs", {value.v})), (std::vector<double>{0.25, 0.125, 0.375, 0.25, 0, 0, 1, 1}));
    EXPECT_EQ(CallReal("texture_exists", {value.v}), 1);
    EXPECT_EQ(CallReal("texture_get_width", {value.v}), 0.125) << "32 of the page's 256 pixels";

    const std::vector<double> defaults{0, 0, 1, 1, 0, 0, 1, 1};
    // -1 and a bare page id both give the default uvs; the page id still counts as existing.
    EXPECT_EQ(Reals(Call("texture_get_uvs", {-1})), defaults);
    EXPECT_EQ(Reals(Call("texture_get_uvs", {page})), defaults);
    EXPECT_EQ(CallReal("texture_exists", {page}), 1);
    // A made-up address is never followed.
    const RValue bogus = RValue_MakePtr(reinterpret_cast<void*>(intptr_t(0x7FFF12345678)));
    EXPECT_EQ(Reals(Call("texture_get_uvs", {bogus})), defaults);
    EXPECT_EQ(CallReal("texture_exists", {bogus}), 0);
    EXPECT_EQ(CallReal("texture_get_width", {bogus}), 1);

    // A background added at run time: a pointer value holding its texture
    // id, and the four default uvs.
    const int32_t b = Background_CreateEmpty();
    Background_Get(b)->CreateColour(4, 4, 0xFFFFFF, true);
    // A background made at run time gives its texture id as the pointer value and only four uvs.
    Result own = Call("background_get_texture", {b});
    ASSERT_EQ(own.Kind(), uint32_t(VALUE_PTR));
    EXPECT_EQ(intptr_t(own.v.ptr), Background_Get(b)->m_textureId);
    EXPECT_EQ(Reals(Call("background_get_uvs", {b})), (std::vector<double>{0, 0, 1, 1}));

    // Each missing resource answers undefined with its own message.
    EXPECT_EQ(Call("sprite_get_texture", {s + 4, 0}).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(TakeReportedError(), "Trying to get texture from non-existing sprite.");
    EXPECT_EQ(Call("background_get_uvs", {b + 1}).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(TakeReportedError(), "Trying to get texture from non-existing background.");
    EXPECT_EQ(Call("font_get_texture", {0}).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(TakeReportedError(), "trying to get texture from non-existing font");
    Sprite_Get(s)->m_kind = SPRITE_KIND_SKELETON;
    // A skeleton sprite's texture is the pointer value -1, with a report naming the built-in.
    EXPECT_EQ(intptr_t(Call("sprite_get_texture", {s, 0}).v.ptr), -1);
    EXPECT_EQ(TakeReportedError(), "sprite_get_texture: not supported for skeleton based sprites");
    EXPECT_EQ(Call("sprite_get_uvs", {s, 0}).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(TakeReportedError(), "sprite_get_uvs: not supported for vector sprites");
    // Restored before the scale checks and the cleanup below.
    Sprite_Get(s)->m_kind = SPRITE_KIND_BITMAP;

    // The global texture scale: a positive power of two.
    Call("texture_global_scale", {4});
    EXPECT_EQ(GR_TextureGlobalScale, 4);
    {
        SilentErrors silent;
        // 3 is not a power of two: an error is raised and the scale stays 4.
        Call("texture_global_scale", {3});
        EXPECT_TRUE(silent.Raised());
    }
    EXPECT_EQ(GR_TextureGlobalScale, 4) << "unchanged";

    // The sprite is cleared and the entry unregistered before this local entry goes out of scope.
    Sprite_Clear();
    GR_TPageEntry_Unregister(&entry);
}

}  // namespace
