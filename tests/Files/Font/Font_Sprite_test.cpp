// Sprite fonts: glyphs from a character map over a sprite's frames, their
// metrics (proportional from the frames' images), the appended space, the
// character table of font_add_sprite, and drawing frame by frame.

#include <algorithm>

#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "font_test_support.h"
#include "support/RendererSession.h"
#include "support/SpriteFixtures.h"

namespace {

using namespace FontTest;

class SpriteFont : public FontRendering {
protected:
    SpriteFont() : FontRendering(64, 64) {}
    // A sprite of `frames` frames whose page entries hold an image from
    // column lefts[i] to rights[i] of a 16-wide frame.
    int32_t Trimmed(const std::vector<int16_t>& lefts, const std::vector<int16_t>& rights)
    {
        entries.resize(lefts.size());
        std::vector<QKTPageEntry*> pointers;
        for (size_t i = 0; i < lefts.size(); ++i) {
            const int16_t w = int16_t(rights[i] - lefts[i]);
            entries[i] = QKTPageEntry{0, 0, w, 20, lefts[i], 0, w, 20, 16, 20, -1};
            pointers.push_back(&entries[i]);
        }
        return SpriteFixtures::AddWithPageEntries("spr_trimmed", 16, 20, 0, 0, tagQKRECT{0, 0, 15, 19},
                                                  pointers.data(), int32_t(pointers.size()));
    }
    // The lit columns of row y.
    static std::string Row(const std::vector<uint32_t>& p, int y, int from, int to)
    {
        std::string out;
        for (int x = from; x < to; ++x) out += (p[size_t(y * 64 + x)] & 0xFF) > 0x80 ? '#' : '.';
        return out;
    }

    std::vector<QKTPageEntry> entries;
};

TEST_F(SpriteFont, ProportionalGlyphsTakeTheirFramesWidthsAndTheSpaceTheWidest)
{
    const int32_t sprite = Trimmed({2, 0, 5, 1}, {6, 16, 8, 3});
    CFontMoldra font(sprite, "ABC", true, 1);
    ASSERT_EQ(font.m_glyphCount, 4);
    EXPECT_EQ(font.m_sprite, sprite);
    EXPECT_EQ(font.GetPageEntry(), nullptr);
    EXPECT_EQ(font.GetHeight(), 20);
    const FontGlyph* a = font.GetGlyph('A');
    EXPECT_EQ(a->w, 0) << "the frame that draws it";
    EXPECT_EQ(a->h, 20);
    EXPECT_EQ(a->advance, 6 + 1 - 2);
    EXPECT_EQ(a->offset, -2);
    EXPECT_EQ(font.GetGlyph('B')->advance, 17);
    EXPECT_EQ(font.GetGlyph('C')->advance, 4);
    // The appended space is drawn by frame 3 and as wide as B.
    const FontGlyph* space = font.GetGlyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->w, 3);
    EXPECT_EQ(space->advance, 17);
    EXPECT_EQ(space->offset, -1);
    EXPECT_EQ(font.GetFirst(), ' ');
    EXPECT_EQ(font.GetLast(), ' ' + 3);

    // Not proportional: every glyph as wide as the sprite plus the separation.
    CFontMoldra fixed(sprite, "AB", false, 2);
    EXPECT_EQ(fixed.GetGlyph('A')->advance, 18);
    EXPECT_EQ(fixed.GetGlyph('A')->offset, 0);
    EXPECT_EQ(fixed.GetGlyph(' ')->advance, 18);
}

TEST_F(SpriteFont, TheMapIsCutToTheFramesAndOnlyKeptCharactersCount)
{
    const int32_t sprite = SpriteFixtures::AddSolid("spr", 8, 10, 0, 0, tagQKRECT{0, 0, 7, 9}, 2, false);
    // "A" and "B" keep frames; the space went with the tail, so a space is
    // appended after all, and last is first + count - 1.
    CFontMoldra lostSpace(sprite, "AB CD", false, 0);
    ASSERT_EQ(lostSpace.m_glyphCount, 3);
    EXPECT_EQ(lostSpace.GetGlyph('C'), nullptr);
    ASSERT_NE(lostSpace.GetGlyph(' '), nullptr);
    EXPECT_EQ(lostSpace.GetGlyph(' ')->advance, 8);
    EXPECT_EQ(lostSpace.GetFirst(), ' ');
    EXPECT_EQ(lostSpace.GetLast(), ' ' + 2);
    // A space the map keeps is its own glyph: nothing is appended.
    CFontMoldra keptSpace(sprite, " Z", true, 0);
    EXPECT_EQ(keptSpace.m_glyphCount, 2);
    EXPECT_EQ(keptSpace.GetGlyph(' ')->w, 0);
    // An empty map gives the space alone, as wide as a frame.
    CFontMoldra empty(sprite, "", true, 3);
    ASSERT_EQ(empty.m_glyphCount, 1);
    EXPECT_EQ(empty.GetGlyph(' ')->advance, 8 + 3) << "frame 0's page entry: the whole 8-wide frame";
    // A sprite that does not exist gives no glyphs.
    CFontMoldra none(99, "ABC", true, 0);
    EXPECT_EQ(none.m_glyphCount, 0);
    EXPECT_EQ(none.m_sprite, -1);
    // Characters beyond ASCII are decoded from UTF-8.
    CFontMoldra wide(sprite, "\xC3\xA9\xE2\x82\xAC", false, 0);  // e-acute, euro
    EXPECT_NE(wide.GetGlyph(0xE9), nullptr);
    EXPECT_NE(wide.GetGlyph(0x20AC), nullptr);
}

TEST_F(SpriteFont, AddSpriteMapsFramesThroughTheCharacterTableAndReplaceSpriteByCode)
{
    gdw::Game g;
    gdw::Font f;
    f.name = "fnt";
    g.AddFont(f);
    for (int i = 0; i < 10; ++i) g.fontCharacters[size_t(48 + i)] = uint16_t('a' + i);
    ASSERT_TRUE(Load(g));
    const int32_t sprite = SpriteFixtures::AddSolid("spr_digits", 6, 8, 0, 0, tagQKRECT{0, 0, 5, 7}, 10, false);

    const int32_t added = Font_AddSprite(sprite, 48, false, 0);
    EXPECT_EQ(added, 1);
    EXPECT_STREQ(Font_GetName(added), "__newfont1");
    const CFontMoldra* font = Font_Get(added);
    for (int i = 0; i < 10; ++i) {
        const FontGlyph* glyph = font->GetGlyph(uint16_t('a' + i));
        ASSERT_NE(glyph, nullptr) << i;
        EXPECT_EQ(glyph->w, i) << "table entry 48 + i names frame i's character";
    }
    EXPECT_EQ(font->GetGlyph('0'), nullptr);

    EXPECT_TRUE(Font_ReplaceSprite(added, sprite, 48, false, 0));
    font = Font_Get(added);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(font->GetGlyph(uint16_t('0' + i))->w, i);
    EXPECT_EQ(font->GetGlyph('a'), nullptr);
    EXPECT_STREQ(Font_GetName(added), "__newfont1");

    // Past the table's 256 entries a frame draws the code itself.
    const CFontMoldra* high = Font_Get(Font_AddSprite(sprite, 250, false, 0));
    EXPECT_EQ(high->GetGlyph(250)->w, 0);
    EXPECT_EQ(high->GetGlyph(259)->w, 9);
    EXPECT_EQ(Font_AddSpriteExt(sprite, "xy", true, 0), 3);
}

TEST_F(SpriteFont, TheSpaceIsNeverDrawnButMovesThePen)
{
    const int32_t sprite = SpriteFixtures::AddSolid("spr", 4, 4, 0, 0, tagQKRECT{0, 0, 3, 3}, 2, false);
    const int32_t index = Font_AddSpriteExt(sprite, "A ", false, 1);
    GR_Text_SetFont(index);
    std::string text = "A A";
    GR_Text_Draw(10, 10, text.data(), -1, -1);
    EXPECT_EQ(Row(Take(), 11, 8, 26), "..####......####..");
    // The coloured form draws the same frames with its corner colours.
    text = "A A";
    GR_Text_DrawColour(10, 10, text.data(), -1, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f);
    EXPECT_EQ(Row(Take(), 11, 8, 26), "..####......####..");
    // A deleted sprite draws nothing.
    Sprite_Delete(sprite);
    text = "A A";
    GR_Text_Draw(10, 10, text.data(), -1, -1);
    EXPECT_EQ(Row(Take(), 11, 8, 26), "..................");
}

}  // namespace
