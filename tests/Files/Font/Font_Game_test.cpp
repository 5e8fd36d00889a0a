// A game-data font through the real start-up: the FONT chunk read by the
// chunk walk, its page entry resolved to the loaded texture page, and text
// drawn from it by a Draw event, read back from the window.

#include "Files/Font/Font_Text.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Texture.h"
#include "font_test_support.h"
#include "support/ImageFixtures.h"
#include "support/OffscreenGL.h"
#include "support/RunHarness.h"

namespace {

using namespace FontTest;

TEST(FontGame, AGameDataFontDrawsFromItsTexturePage)
{
    GLTest::OffscreenGL gl{200, 100};
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    RunTest::RunHarness h;
    h.game.header.windowWidth = 200;
    h.game.header.windowHeight = 100;
    // A 32 x 16 page: a red 8 x 10 block at (4, 2), the rest transparent.
    ImageFixtures::Bytes rgba(32 * 16 * 4, 0);
    for (int y = 2; y < 12; ++y)
        for (int x = 4; x < 12; ++x) {
            uint8_t* p = &rgba[size_t(y * 32 + x) * 4];
            p[0] = 0xFF, p[3] = 0xFF;
        }
    gdw::Texture page;
    page.data = ImageFixtures::MakeRGBAPNG(32, 16, rgba);
    h.game.textures.push_back(page);
    gdw::TPageEntry e;
    e.width = e.cropWidth = e.fullWidth = 32;
    e.height = e.cropHeight = e.fullHeight = 16;
    h.game.tpages.push_back(e);
    gdw::Font font;
    font.name = "fnt_game";
    font.tpage = 0;
    font.glyphs = {Glyph('A', 8, 10, 11, 4, 2)};
    h.game.AddFont(font);

    gdw::Object o("obj_text");
    o.On(gdw::kEvDraw, 0, h.Code("draw", [](CInstance*, CInstance*) {
        Draw_SetFont(0);
        GR_Draw_SetColour(0xFFFFFF);
        Draw_Text(20, 30, "A?A");  // no '?' and no U+25AF: skipped, no gap
    }));
    const int32_t obj = h.AddObject(o);
    gdw::Room room("rm");
    room.width = 200;
    room.height = 100;
    room.colour = 0;
    room.instances.push_back({.x = 0, .y = 0, .object = obj, .id = 100001});
    h.AddRoom(room);
    ASSERT_TRUE(h.Start()) << h.Console();
    EXPECT_EQ(Font_GetCount(), 1);
    EXPECT_STREQ(Font_GetName(0), "fnt_game");
    ASSERT_NE(Font_Get(0)->GetPageEntry(), nullptr);
    EXPECT_TRUE(GR_Texture_Exists(Font_Get(0)->GetPageEntry()->texture)) << "the entry names the loaded page";
    h.Tick();
    auto rgb = [&](int x, int y) { return gl.Pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(rgb(20, 30), 0x0000FFu);
    EXPECT_EQ(rgb(27, 39), 0x0000FFu);
    EXPECT_EQ(rgb(28, 30), 0u) << "8 wide";
    EXPECT_EQ(rgb(20, 40), 0u) << "10 high";
    EXPECT_EQ(rgb(31, 30), 0x0000FFu) << "the second A one advance on";
    EXPECT_EQ(rgb(38, 39), 0x0000FFu);
    EXPECT_EQ(rgb(39, 30), 0u);
}

}  // namespace
