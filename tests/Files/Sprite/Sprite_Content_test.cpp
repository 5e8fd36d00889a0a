// Run-time sprite content: strips of frames from image files, the decoder
// chosen by the first bytes, captured bitmaps, merges, alpha from another
// sprite and copies.

#include <gtest/gtest.h>

#include "Files/Graphics/GR_Texture.h"
#include "sprite_test_support.h"
#include "support/ImageFixtures.h"
#include "support/SpriteFixtures.h"

namespace {

using namespace SpriteTest;

// Adds a game area whose bundle the loaders read image files from, built after the base set-up and
// dropped before the base tear-down.
class SpriteContent : public SpriteTable {
protected:
    void SetUp() override
    {
        SpriteTable::SetUp();
        game = std::make_unique<RunnerTest::GameInArea>(area);
    }
    void TearDown() override
    {
        // Clears the sprites while the game area still exists, the reverse of SetUp's order.
        Sprite_Clear();
        game.reset();
        SpriteTable::TearDown();
    }
    // A w x h PNG in the bundle whose column x has red x and alpha 255.
    void WritePNG(const std::string& name, int w, int h)
    {
        ImageFixtures::Bytes rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) rgba.insert(rgba.end(), {uint8_t(x), 0, 0, 255});
        // Written under bundle/, so the loaders find it by its bare name.
        area.Write("bundle/" + name, ImageFixtures::MakeRGBAPNG(w, h, rgba));
    }
    RunnerTest::TempArea area;
    std::unique_ptr<RunnerTest::GameInArea> game;
};

TEST_F(SpriteContent, AStripIsCutIntoEqualFrames)
{
    WritePNG("strip.png", 96, 32);
    struct Case {
        int32_t frames, count, width;
    } cases[] = {{3, 3, 32}, {5, 5, 19}, {0, 1, 96}, {-2, 1, 96}, {1000, 96, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        CSprite s;
        // Only the origin arguments, 3 and 4, are checked here; the x origin comes back as 3.
        ASSERT_TRUE(s.LoadFromFile("strip.png", c.frames, false, false, false, false, 3, 4, true));
        EXPECT_EQ(s.m_numFrames, c.count);
        EXPECT_EQ(s.m_width, c.width);
        EXPECT_EQ(s.m_height, 32);
        ASSERT_EQ(s.m_bitmaps.count, c.count);
        EXPECT_EQ(s.m_textures.count, c.count);
        EXPECT_EQ(s.m_ownedTPECount, c.count) << "a page entry per frame";
        EXPECT_TRUE(s.m_preload) << "always preloaded";
        EXPECT_EQ(s.m_xorigin, 3);
        // Frame i starts at column i x width: its first pixel's red is that
        // column.
        const CBitmap32* last = s.m_bitmaps.items[c.count - 1];
        // Red sits in bits 16 to 23. With five frames, the last one starts at column 4 x 19 = 76.
        EXPECT_EQ(last->GetPixels()[0] >> 16 & 0xFF, uint32_t((c.count - 1) * c.width));
    }
    // Five 19-pixel frames end at column 94: column 95 is dropped.
    CSprite five;
    five.LoadFromFile("strip.png", 5, false, false, false, true, 0, 0, true);
    // Pixel 18 of frame 4 is column 4 x 19 + 18 = 94, the last column kept.
    EXPECT_EQ(five.m_bitmaps.items[4]->GetPixels()[18] >> 16 & 0xFF, 94u);
}

TEST_F(SpriteContent, TheFirstBytesChooseTheDecoder)
{
    WritePNG("plain.png", 4, 4);
    // JPEG's first bytes on data that is no JPEG: the JPEG decoder fails and
    // the PNG decoder is tried, which fails too.
    gdw::Bytes jpegHead = {0xFF, 0xD8, 0xFF, 0x00};
    area.Write("bundle/fake.jpg", jpegHead);
    CSprite s;
    EXPECT_FALSE(s.LoadFromFile("fake.jpg", 1, false, false, false, true, 0, 0, true)) << "nothing decodes";
    // A file that is not there fails too.
    EXPECT_FALSE(s.LoadFromFile("absent.png", 1, false, false, false, true, 0, 0, true));
    ImageFixtures::Bytes grey(4 * 4, 128);
    area.Write("bundle/photo.jpg", ImageFixtures::MakeJPEG(4, 4, 1, grey));
    // The 4 x 4 JPEG cut into 2 frames gives frames 2 wide.
    ASSERT_TRUE(s.LoadFromFile("photo.jpg", 2, false, false, false, true, 0, 0, true));
    EXPECT_EQ(s.m_width, 2);
    ImageFixtures::GIFSpec gif;
    gif.screenWidth = gif.width = 6;
    gif.globalTable = {255, 0, 0, 0, 0, 255};
    gif.indices.assign(6, 1);
    area.Write("bundle/anim.gif", ImageFixtures::MakeGIF(gif));
    // Six pixels of palette index 1, the colour 0, 0, 255, cut into 3 frames 2 wide.
    ASSERT_TRUE(s.LoadFromFile("anim.gif", 3, false, false, false, true, 0, 0, true));
    EXPECT_EQ(s.m_numFrames, 3);
    EXPECT_EQ(s.m_bitmaps.items[2]->GetPixels()[0], 0xFF0000FFu) << "blue, as decoded";
    // A skeleton's JSON name with no skeleton behind it is tried as an image.
    EXPECT_FALSE(s.LoadFromFile("hero.JSON", 1, false, false, false, true, 0, 0, true));
}

TEST_F(SpriteContent, BackgroundRemovalTakesTheBottomLeftColour)
{
    ImageFixtures::Bytes rgba;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) rgba.insert(rgba.end(), {uint8_t(x == 1 && y == 0 ? 200 : 10), 20, 30, 255});
    area.Write("bundle/keyed.png", ImageFixtures::MakeRGBAPNG(2, 2, rgba));
    const int32_t index = Sprite_Add("keyed.png", 1, true, true, false, true, 0, 0);
    ASSERT_GE(index, 0);
    const CSprite* s = Sprite_Get(index);
    // Pixel 0 is (0, 0), which matches the key; pixel 1 is (1, 0), the one that differs.
    EXPECT_EQ(s->m_bitmaps.items[0]->GetPixels()[0] >> 24, 0u) << "the key colour became transparent";
    EXPECT_EQ(s->m_bitmaps.items[0]->GetPixels()[1] >> 24, 255u);
    EXPECT_EQ(s->m_bbox.left, 1) << "the automatic box of what is left";
    EXPECT_EQ(s->MaskForFrame(0)->data[1], 1);
    EXPECT_EQ(s->MaskForFrame(0)->data[0], 0);
}

TEST_F(SpriteContent, CapturedBitmapsAndAppendedFrames)
{
    CSprite s;
    TBitmap* a = Shape(6, 4, [](int x, int) { return x < 3; });
    s.LoadFromBitmap(a, true, false, false, false, 1, 1, true);
    delete a;
    EXPECT_EQ(s.m_numFrames, 1);
    EXPECT_EQ(s.m_width, 6);
    EXPECT_FALSE(s.m_preload);
    EXPECT_EQ(s.m_bbox.right, 5) << "not transparent: the full box";
    TBitmap* b = Shape(3, 2, [](int, int) { return true; });
    // A 3 x 2 bitmap appended to a 6 x 4 sprite is scaled to 6 wide, and the sprite then owns a
    // page entry for each of its two frames.
    s.AddFrameFromBitmap(b, false, false, true);
    delete b;
    ASSERT_EQ(s.m_numFrames, 2);
    EXPECT_EQ(s.m_bitmaps.items[1]->GetWidth(), 6) << "stretched to the sprite's size";
    EXPECT_EQ(s.m_ownedTPECount, 2);
}

TEST_F(SpriteContent, MergeAndAlphaFromAnotherSprite)
{
    CSprite* dst = RuntimeSprite({Shape(32, 32, [](int, int) { return true; }), Shape(32, 32, [](int, int) { return true; })});
    CSprite* src = RuntimeSprite({Frame(16, 16, [](int, int) { return 0xFF101010u; }),
                                  Frame(16, 16, [](int, int) { return 0xFF808080u; }),
                                  Frame(16, 16, [](int, int) { return 0xFFF0F0F0u; })});
    // Three 16 x 16 frames are appended after the two 32 x 32 ones, each scaled to 32, and the
    // far-corner pixel keeps its colour.
    dst->Merge(src);
    ASSERT_EQ(dst->m_numFrames, 5);
    EXPECT_EQ(dst->m_width, 32);
    EXPECT_EQ(dst->m_bitmaps.items[4]->GetWidth(), 32) << "stretched";
    EXPECT_EQ(dst->m_bitmaps.items[4]->GetPixels()[32 * 32 - 1], 0xFFF0F0F0u);
    EXPECT_EQ(src->m_numFrames, 3) << "the source stays";

    // Three destination frames, two source frames: 0, 1, 0.
    CSprite* three = RuntimeSprite({Frame(2, 1, [](int, int) { return 0xFFFFFFFFu; }),
                                    Frame(2, 1, [](int, int) { return 0xFFFFFFFFu; }),
                                    Frame(2, 1, [](int, int) { return 0xFFFFFFFFu; })});
    CSprite* two = RuntimeSprite({Frame(2, 1, [](int, int) { return 0xFF303030u; }),
                                  Frame(2, 1, [](int, int) { return 0xFF909090u; })});
    // Destination frame i takes source frame i mod 2. The alpha comes from the source pixel's
    // colour, 0x30 of 0xFF303030, not from its alpha of 0xFF.
    three->SetAlphaFromSprite(two);
    EXPECT_EQ(three->m_bitmaps.items[0]->GetPixels()[0] >> 24, 0x30u);
    EXPECT_EQ(three->m_bitmaps.items[1]->GetPixels()[0] >> 24, 0x90u);
    EXPECT_EQ(three->m_bitmaps.items[2]->GetPixels()[0] >> 24, 0x30u);

    // Frames that are not the sprite's own: an error report, nothing changes.
    QKTPageEntry entry{0, 0, 2, 1, 0, 0, 2, 1, 2, 1, 0};
    QKTPageEntry* entries[1] = {&entry};
    // A sprite whose one frame is a page entry it does not own, like a sprite from the game data.
    CSprite* shared = Sprite_Get(SpriteFixtures::AddWithPageEntries("game", 2, 1, 0, 0, tagQKRECT{0, 0, 1, 0}, entries, 1));
    g_ShowErrors = false;
    // Clears the console, so the text holds only the reports from the three calls below.
    console.Clear();
    shared->Merge(two);
    three->Merge(shared);
    two->SetAlphaFromSprite(shared);
    const std::string& text = console.Text();
    EXPECT_NE(text.find("sprite_merge() requires the destination sprite to have been duplicated"), std::string::npos)
        << text;
    EXPECT_NE(text.find("sprite_merge() requires the source sprite to have been duplicated"), std::string::npos);
    EXPECT_NE(text.find("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated"),
              std::string::npos);
    EXPECT_EQ(shared->m_numFrames, 1);
    EXPECT_EQ(three->m_numFrames, 3);
    g_ShowErrors = true;

    // A copy of the game-data sprite draws through the same entries.
    CSprite copy;
    // The copy keeps no bitmaps and points at the same page entry, but through an array of its
    // own.
    copy.Assign(shared);
    EXPECT_EQ(copy.m_numFrames, 1);
    EXPECT_EQ(copy.m_bitmaps.count, 0);
    EXPECT_TRUE(copy.SharesPageEntries());
    EXPECT_EQ(copy.GetTPageEntry(0), &entry);
    EXPECT_NE(copy.m_ppTPE, shared->m_ppTPE) << "its own pointer array";
}

}  // namespace
