// Corvane's resources through the built-ins its code calls: the sprite table
// as sprite_get_number and sprite_get_width give it, frames and backgrounds
// drawn as textures of primitives, and the two TrueType files of the bundle
// added with font_add.

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Function/builtin_test_support.h"
#include "Files/Variable/Variable_Global.h"
#include "support/GameHarness.h"
#include "tests/game/corvane_resources_support.h"
#include "support/OffscreenGL.h"
#include "tools/gamedata/Description.h"

namespace {

using CorvaneResources::RealGame;

// A step game with the real game's resource tables and one room of w x h
// whose probe object's Draw event runs `draw`.
void Prepare(RunTest::RunHarness& h, int w, int hgt, RunTest::Action draw)
{
    const gdw::Game& real = RealGame();
    h.game.header.windowWidth = uint32_t(w);
    h.game.header.windowHeight = uint32_t(hgt);
    h.game.options = real.options;
    CorvaneResources::TakeDrawingResources(h);
    gdw::Object o("obj_probe");
    if (draw) o.On(gdw::kEvDraw, 0, h.Code("draw", std::move(draw)));
    const int32_t obj = h.AddObject(o);
    gdw::Room room("rm_probe");
    room.width = w;
    room.height = hgt;
    room.colour = 0;
    room.instances.push_back({.x = 0, .y = 0, .object = obj, .id = 100001});
    h.AddRoom(room);
}

// The pixels of a page entry of the real game, as 0xBBGGRR (opaque texels).
std::vector<uint32_t> EntryPixels(int entry, int* width, int* height)
{
    const gdw::TPageEntry& e = RealGame().tpages.at(size_t(entry));
    const gdw::Bytes& png = RealGame().textures.at(size_t(e.texture)).data;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    *width = e.width;
    *height = e.height;
    std::vector<uint32_t> out;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            const uint8_t* p = &rgba[(size_t(e.y + y) * image.width + size_t(e.x + x)) * 4];
            out.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
        }
    return out;
}

// A triangle strip over (x, y, w, h) with u, v 0 to 1 of the texture value.
void Strip(const RValue& texture, double x, double y, double w, double h)
{
    Call("draw_primitive_begin_texture", {5, Arg(texture)});
    Call("draw_vertex_texture", {x, y, 0, 0});
    Call("draw_vertex_texture", {x + w, y, 1, 0});
    Call("draw_vertex_texture", {x, y + h, 0, 1});
    Call("draw_vertex_texture", {x + w, y + h, 1, 1});
    Call("draw_primitive_end");
}

// Reads back every `step`-th pixel of the drawn square and compares it with
// the image texel under its centre (nearest sampling).
void ExpectImage(GLTest::OffscreenGL& gl, int x0, int y0, int size, const std::vector<uint32_t>& image, int iw,
                 const char* what)
{
    int wrong = 0;
    for (int y = 0; y < size; y += 3)
        for (int x = 0; x < size; x += 3) {
            const int tx = (2 * x + 1) * iw / (2 * size), ty = (2 * y + 1) * iw / (2 * size);
            const uint32_t want = image[size_t(ty * iw + tx)], got = gl.Pixel(x0 + x, y0 + y) & 0xFFFFFF;
            if (want != got && ++wrong <= 5) ADD_FAILURE() << what << " at " << x << "," << y << ": " << std::hex << got
                                                           << " instead of " << want;
        }
    // The edges too: a neighbour on the page would show at the outermost pixels.
    for (int k = 0; k < size; ++k)
        for (auto [x, y] : {std::pair{k, 0}, std::pair{k, size - 1}, std::pair{0, k}, std::pair{size - 1, k}}) {
            const int tx = (2 * x + 1) * iw / (2 * size), ty = (2 * y + 1) * iw / (2 * size);
            if ((gl.Pixel(x0 + x, y0 + y) & 0xFFFFFF) != image[size_t(ty * iw + tx)] && ++wrong <= 5)
                ADD_FAILURE() << what << " edge at " << x << "," << y;
        }
}

TEST(CorvaneResourceBuiltins, SpritesHaveTheFramesAndWidthsTheCodeAsksFor)
{
    GLTest::OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    RunTest::RunHarness h;
    Prepare(h, 64, 64, nullptr);
    ASSERT_TRUE(h.Start()) << h.Console();
    struct Case {
        int sprite, frames, width;  // least frames; width exactly when not 0
    };
    std::vector<Case> cases = {{220, 5, 72}, {219, 7, 0}, {197, 6, 0}, {222, 2, 72}, {178, 5, 0}, {18, 4, 0},
                               {201, 3, 0},  {223, 2, 0}, {204, 2, 0}, {80, 2, 0},   {193, 2, 0}, {213, 2, 0}};
    for (int s = 33; s <= 42; ++s) cases.push_back({s, 4, 0});
    for (const Case& c : cases) {
        EXPECT_GE(CallReal("sprite_get_number", {c.sprite}), c.frames) << c.sprite;
        if (c.width) {
            EXPECT_EQ(CallReal("sprite_get_width", {c.sprite}), c.width) << c.sprite;
        }
    }
    EXPECT_GT(CallReal("sprite_get_width", {195}), CallReal("sprite_get_width", {0}));
    EXPECT_GT(CallReal("sprite_get_width", {195}), 0.0);
}

TEST(CorvaneResourceBuiltins, AFrameAndABackgroundDrawAsPrimitiveTextures)
{
    GLTest::OffscreenGL gl{320, 320};
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    RunTest::RunHarness h;
    int which = 0;
    Prepare(h, 320, 320, [&](CInstance*, CInstance*) {
        Call("texture_set_interpolation", {0});
        // The vertices take the draw colour (black at start): white keeps the texels.
        Call("draw_set_colour", {16777215});
        if (which == 0) {
            Result t = Call("sprite_get_texture", {223, 1});
            Strip(t.v, 10, 10, 128, 128);
        } else {
            Result t = Call("background_get_texture", {36});
            Strip(t.v, 10, 10, 256, 256);
        }
    });
    ASSERT_TRUE(h.Start()) << h.Console();
    h.Tick();
    int w = 0, hgt = 0;
    const std::vector<uint32_t> frame1 = EntryPixels(RealGame().sprites[223]->frames[1], &w, &hgt);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(hgt, 128);
    ExpectImage(gl, 10, 10, 128, frame1, w, "sprite 223 frame 1");
    const std::vector<uint32_t> frame0 = EntryPixels(RealGame().sprites[223]->frames[0], &w, &hgt);
    EXPECT_NE(frame0, frame1) << "the frames differ, so frame 0 would have shown";

    which = 1;
    h.Tick();
    const std::vector<uint32_t> back = EntryPixels(RealGame().backgrounds[36]->page, &w, &hgt);
    ASSERT_EQ(w, 256);
    ExpectImage(gl, 10, 10, 256, back, w, "background 36");
}

TEST(CorvaneResourceBuiltins, TheBundlesTrueTypeFilesAddAsFonts)
{
    GLTest::OffscreenGL gl{320, 120};
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    RunTest::RunHarness h;
    double font = -1;
    Prepare(h, 320, 120, [&](CInstance*, CInstance*) {
        if (font < 0) return;
        Call("draw_set_font", {font});
        Call("draw_set_colour", {16777215});
        Call("draw_text", {10, 10, "Corvane"});
    });
    ASSERT_TRUE(h.Start()) << h.Console();
    // The bundle's files, beside the game file as the build puts them beside
    // game.ios; working_directory is that folder.
    const std::string dir = Variable_GetWorkingDirectory();
    ASSERT_FALSE(dir.empty());
    for (const char* name : {"oswald-regular.ttf", "pt_sans-web-regular.ttf"})
        std::filesystem::copy_file(std::string(GAME_ASSETS_DIR) + "/" + name, dir + name,
                                   std::filesystem::copy_options::overwrite_existing);
    h.ClearConsole();
    for (auto [name, size] : {std::pair{"Oswald-Regular.ttf", 22}, std::pair{"PT_Sans-Web-Regular.ttf", 18}}) {
        font = CallReal("font_add", {dir + name, size, 0, 0, 32, 255});
        EXPECT_GE(font, 0.0) << name;
        h.Tick();
        int lit = 0;
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 200; ++x) lit += (gl.Pixel(x, y) & 0xFFFFFF) != 0;
        EXPECT_GT(lit, 50) << name << " draws glyphs";
    }
    EXPECT_EQ(h.Console().find("unable to find font file"), std::string::npos) << h.Console();
}

}  // namespace
