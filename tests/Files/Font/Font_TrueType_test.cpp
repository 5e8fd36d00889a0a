// TrueType fonts: loading a DejaVu face, its glyph records and kerning, the
// glyph cache's geometry and cell reuse, coverage of the pixel modes, the
// FreeType messages, and text drawn from the cache read back in pixels.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"
#include "font_test_support.h"
#include "support/FontFixture.h"
#include "support/RendererSession.h"

namespace {

using namespace FontTest;

// The pure geometry of the cache.
TEST(FontGlyphCache, TheTextureSideAndCellCountFollowTheFace)
{
    // Max advance 10, height 12: 512 x 512 / (14 x 16) = 1170 cells' room,
    // so 512 stays, cut into (508 / 12) x (508 / 14) = 42 x 36 cells.
    EXPECT_EQ(FontGlyphCache_TextureSide(10, 12), 512);
    EXPECT_EQ(FontGlyphCache_CellCount(512, 512, 10, 12), 42 * 36);
    // 200 high, 180 wide: 512 holds 6, 1024 holds 27.
    EXPECT_EQ(FontGlyphCache_TextureSide(180, 200), 1024);
    // A face no texture can hold 20 of stops at the largest side.
    EXPECT_EQ(FontGlyphCache_TextureSide(30000, 30000), GR_GetMaxTextureSize());
    EXPECT_EQ(FontGlyphCache_CellCount(512, 512, 600, 1), 0) << "wider than the texture: no cell";
}

TEST(FontGlyphCache, CellsAreLaidOutRowByRowAndReusedOldestFilledFirst)
{
    FontGlyphCache cache;
    cache.textureWidth = cache.textureHeight = 64;
    cache.InitCells(10, 12);  // (60 / 12) x (60 / 14) = 5 x 4 cells
    ASSERT_EQ(cache.cellCount, 20);
    EXPECT_EQ(cache.cells[0].x, 2);
    EXPECT_EQ(cache.cells[0].y, 2);
    EXPECT_EQ(cache.cells[1].x, 14);
    EXPECT_EQ(cache.cells[4].x, 50);
    EXPECT_EQ(cache.cells[5].x, 2) << "x 62 is past 64 - 10: the next row";
    EXPECT_EQ(cache.cells[5].y, 16);
    // No texture and no face: fetching only hands out and moves cells.
    std::vector<FontGlyph> glyphs(22);
    std::vector<FontCacheCell*> got;
    for (int i = 0; i < 22; ++i) {
        glyphs[size_t(i)].x = glyphs[size_t(i)].y = FONT_GLYPH_NOT_CACHED;
        got.push_back(cache.Fetch(&glyphs[size_t(i)], 1));
        got.back()->frame = 1;
    }
    EXPECT_EQ(got[0], &cache.cells[19]) << "the tail, the last cell made, is filled first";
    EXPECT_EQ(got[1], &cache.cells[18]);
    EXPECT_EQ(got[20], got[0]) << "then the oldest filled cell is reused";
    EXPECT_EQ(got[21], got[1]);
    EXPECT_EQ(glyphs[0].x, FONT_GLYPH_NOT_CACHED) << "the evicted glyph has no cell any more";
    EXPECT_EQ(glyphs[20].x, cache.cells[19].x);
    EXPECT_EQ(glyphs[20].y, cache.cells[19].y);
    EXPECT_EQ(cache.head, got[21]);
    cache.Release();
}

TEST(FontCoverage, EveryPixelModeReachesFullCoverage)
{
    const uint8_t mono[] = {0xA0};        // 1 0 1 0 ...
    const uint8_t grey2[] = {0xE4};       // 3 2 1 0
    const uint8_t grey4[] = {0xF7};       // 15 7
    const uint8_t grey8[] = {0, 128, 255};
    EXPECT_EQ(FontCoverageAt(FT_PIXEL_MODE_MONO, mono, 0), 255);
    EXPECT_EQ(FontCoverageAt(FT_PIXEL_MODE_MONO, mono, 1), 0);
    EXPECT_EQ(FontCoverageAt(FT_PIXEL_MODE_MONO, mono, 2), 255);
    EXPECT_EQ(FontCoverageAt(FT_PIXEL_MODE_GRAY2, grey2, 0), 255);
    EXPECT_EQ(FontCoverageAt(FT_PIXEL_MODE_GRAY2, grey2, 1), 170);
    EXPECT_EQ(FontCoverageAt(FT_PIXEL_MODE_GRAY2, grey2, 3), 0);
    EXPECT_EQ(FontCoverageAt(FT_PIXEL_MODE_GRAY4, grey4, 0), 255);
    EXPECT_EQ(FontCoverageAt(FT_PIXEL_MODE_GRAY4, grey4, 1), 119);
    EXPECT_EQ(FontCoverageAt(FT_PIXEL_MODE_GRAY, grey8, 1), 128);
    EXPECT_EQ(FontCoverageAt(FT_PIXEL_MODE_LCD, grey8, 2), 255);
}

// --- With a renderer ------------------------------------------------------------------------------

class TrueTypeFont : public FontRendering {
protected:
    TrueTypeFont() : FontRendering(256, 128) {}
    static int Lit(const std::vector<uint32_t>& p)
    {
        return int(std::count_if(p.begin(), p.end(), [](uint32_t v) { return (v & 0xFF) > 0x80; }));
    }
    void Draw(float x, float y, const std::string& text)
    {
        std::string buffer = text;
        GR_Text_Draw(x, y, buffer.data(), -1, -1);
    }
};

TEST_F(TrueTypeFont, AMonospacedFaceMapsItsCharactersIntoGlyphsWithACache)
{
    const int index = Font_Add(kMonoFace, 10, false, true, -3, 300);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(console.Text(), "");
    const CFontMoldra* f = Font_Get(index);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->GetName(), kMonoFace);
    EXPECT_TRUE(f->GetItalic());
    EXPECT_EQ(f->GetFirst(), 0);
    EXPECT_EQ(f->GetLast(), 255);
    EXPECT_EQ(f->m_antialias, 3);
    EXPECT_GT(f->m_glyphCount, 3000) << "every mapped character, and the space made by hand";
    EXPECT_EQ(f->GetHeight(), 12) << "DejaVu's height at 10 pixels, rounded up";
    // Monospaced: the digits, letters and the space advance alike.
    const int advance = f->CharWidth('0');
    EXPECT_GT(advance, 4);
    EXPECT_EQ(f->CharWidth('W'), advance);
    EXPECT_EQ(f->CharWidth(' '), advance);
    EXPECT_EQ(f->TextWidth(Units(U("12345"))), 5 * advance);

    const FontGlyphCache& cache = f->GetGlyphCache();
    EXPECT_EQ(cache.textureWidth, 512);
    EXPECT_EQ(cache.cellHeight, 12);
    EXPECT_EQ(f->GetTextureId(), cache.textureId);
    EXPECT_EQ(f->GetTexture(), intptr_t(cache.textureId));

    // Looking a glyph up put it in a cell: its pixels are in the texture.
    const FontGlyph* a = f->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->x, FONT_GLYPH_NOT_CACHED);
    EXPECT_GT(a->h, 0);
    int covered = 0;
    const GLTexture* t = cache.texture;
    for (int y = a->y; y < a->y + cache.cellHeight; ++y)
        for (int x = a->x; x < a->x + cache.cellWidth; ++x)
            if ((t->pixels[size_t(y) * size_t(t->Width()) + size_t(x)] >> 24) > 128) ++covered;
    EXPECT_GT(covered, 6) << "well covered pixels of the A";
    EXPECT_EQ(t->pixels[0], 0x00FFFFFFu) << "outside the cells: white, alpha 0";
}

TEST_F(TrueTypeFont, KerningPairsAreKeptForEarlierCharacters)
{
    const int index = Font_Add(kSansFace, 48, false, false, 32, 127);
    const CFontMoldra* f = Font_Get(index);
    ASSERT_GT(f->m_glyphCount, 1000);
    // DejaVu Sans kerns "AV" with a negative amount: the pair sits on the
    // later character, naming the earlier one.
    const FontGlyph* v = f->GetGlyph('V');
    ASSERT_NE(v, nullptr);
    ASSERT_LE(v->kerningCount, FONT_MAX_KERNING_PAIRS);
    int av = 0;
    uint16_t previous = 0;
    for (int i = 0; i < v->kerningCount; ++i) {
        const FontKerningPair& p = CFontMoldra::KerningPairs(v)[i];
        EXPECT_LT(p.ch, 'V') << "only characters before V in the face's order";
        EXPECT_GE(p.ch, previous) << "in that order";
        EXPECT_NE(p.amount, 0);
        previous = p.ch;
        if (p.ch == 'A') av = p.amount;
    }
    EXPECT_LT(av, 0);
    EXPECT_EQ(f->TextWidth(Units(U("AV"))), f->CharWidth('A') + f->CharWidth('V')) << "and kerning is not applied";
    // The monospaced face has no kerning at all.
    EXPECT_EQ(Font_Get(Font_Add(kMonoFace, 48, false, false, 32, 127))->GetGlyph('V')->kerningCount, 0);
}

// Characters a glyph record cannot hold (past U+FFFF) are skipped, not cut
// to 16 bits: U+10041 does not draw as a second "A".  So a face maps at
// most 65,536 characters, even one whose one 12-byte group maps every code
// there is (1.1 million) to a glyph.
TEST_F(TrueTypeFont, AFaceMapsOnlyTheCharactersAGlyphRecordHolds)
{
    RunnerTest::TempArea area;
    FontFixture::Face wide;
    wide.glyphs = 3;
    wide.advances = {500, 500, 1000};  // glyph 2 is twice as wide
    // A and B draw glyphs 1 and 2, U+10041 and U+10042 glyphs 2 and 3.
    wide.groups = {{'A', 'B', 1}, {0x10041, 0x10042, 2}, {0x1F600, 0x1F600, 1}};
    const std::vector<uint8_t> every = FontFixture::EveryCodeOneGlyph(false);
    EXPECT_EQ(every.size(), 308u);
    const std::vector<uint8_t> widened = FontFixture::Build(wide);
    const std::string widePath = area.Write("bundle/wide.ttf", std::string(widened.begin(), widened.end()));
    const std::string everyPath = area.Write("bundle/every.ttf", std::string(every.begin(), every.end()));

    const CFontMoldra* f = Font_Get(Font_Add(widePath.c_str(), 16, false, false, 32, 127));
    EXPECT_EQ(console.Text(), "");
    ASSERT_EQ(f->m_glyphCount, 3) << "the space made by hand, A and B";
    EXPECT_EQ(f->m_pGlyphs[1]->ch, 'A');
    EXPECT_EQ(f->m_pGlyphs[2]->ch, 'B');
    EXPECT_EQ(f->CharWidth('A'), 8) << "glyph 1's advance, not that of U+10041's glyph 2";
    EXPECT_EQ(f->CharWidth('B'), 16);

    MemoryManager::ResetPeak();
    MemoryStats before{};
    MemoryManager::GetStats(before);
    const CFontMoldra* all = Font_Get(Font_Add(everyPath.c_str(), 16, false, false, 32, 127));
    MemoryStats after{};
    MemoryManager::GetStats(after);
    EXPECT_EQ(console.Text(), "");
    ASSERT_EQ(all->m_glyphCount, FONT_MAX_TRUETYPE_CHARACTERS + 1);
    EXPECT_EQ(all->m_pGlyphs[all->m_glyphCount - 1]->ch, 0xFFFF);
    EXPECT_EQ(all->CharWidth('A'), 8);
    EXPECT_LT(after.peakBytes - before.totalBytes, int64_t(8) << 20) << "65,536 records, not 1.1 million";
}

// Kerning pairs are gathered up to the cap and no further.  A 348-byte face
// maps every code to one glyph that kerns with itself: every character
// kerns with every earlier one.  Each keeps the first 128 in the face's
// order, and the face 2^18 in all, the earliest characters first.
TEST_F(TrueTypeFont, KerningPairsAreGatheredUpToTheCap)
{
    RunnerTest::TempArea area;
    const std::vector<uint8_t> every = FontFixture::EveryCodeOneGlyph(true);
    EXPECT_EQ(every.size(), 348u);
    const std::string path = area.Write("bundle/kerns.ttf", std::string(every.begin(), every.end()));
    MemoryManager::ResetPeak();
    MemoryStats before{};
    MemoryManager::GetStats(before);
    const CFontMoldra* f = Font_Get(Font_Add(path.c_str(), 16, false, false, 32, 127));
    MemoryStats after{};
    MemoryManager::GetStats(after);
    ASSERT_EQ(f->m_glyphCount, FONT_MAX_TRUETYPE_CHARACTERS + 1);
    EXPECT_LT(after.peakBytes - before.totalBytes, int64_t(16) << 20);
    const FontGlyph* a = f->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->kerningCount, 65) << "U+0000 to U+0040 come before A";
    for (int i = 0; i < a->kerningCount; ++i) {
        EXPECT_EQ(CFontMoldra::KerningPairs(a)[i].ch, i);
        EXPECT_EQ(CFontMoldra::KerningPairs(a)[i].amount, -1) << "-100 units at 16 pixels, rounded";
    }
    const FontGlyph* later = f->GetGlyph(0x0400);
    ASSERT_NE(later, nullptr);
    ASSERT_EQ(later->kerningCount, FONT_MAX_KERNING_PAIRS);
    EXPECT_EQ(CFontMoldra::KerningPairs(later)[FONT_MAX_KERNING_PAIRS - 1].ch, FONT_MAX_KERNING_PAIRS - 1);
    int64_t total = 0;
    for (int i = 0; i < f->m_glyphCount; ++i) total += f->m_pGlyphs[i]->kerningCount;
    EXPECT_EQ(total, FONT_MAX_FACE_KERNING_PAIRS);
    EXPECT_EQ(f->GetGlyph(0xFFFF)->kerningCount, 0) << "past the face's cap";

    // Glyphs kerned by several earlier glyphs, and a pair of amount 0 in the
    // table, which FreeType gives as no kerning.
    FontFixture::Face small;
    small.glyphs = 4;
    small.groups = {{'A', 'C', 1}, {'D', 'D', 1}, {'E', 'E', 3}};
    small.kerning = {{1, 3, -100}, {2, 3, 300}, {3, 1, -100}, {1, 1, 0}};
    const std::vector<uint8_t> bytes = FontFixture::Build(small);
    const std::string smallPath = area.Write("bundle/small.ttf", std::string(bytes.begin(), bytes.end()));
    // (FreeType scales kerning down below 25 pixels: 30 keeps the amounts.)
    const CFontMoldra* s = Font_Get(Font_Add(smallPath.c_str(), 30, false, false, 32, 127));
    struct Case {
        uint16_t ch;
        std::vector<std::pair<uint16_t, int16_t>> pairs;
    };
    // A, B, C, D draw glyphs 1, 2, 3, 1 and E glyph 3.
    const Case cases[] = {
        {'A', {}},
        {'B', {}},
        {'C', {{'A', -3}, {'B', 9}}},
        {'D', {{'C', -3}}},
        {'E', {{'A', -3}, {'B', 9}, {'D', -3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        const FontGlyph* g = s->GetGlyph(c.ch);
        ASSERT_NE(g, nullptr);
        std::vector<std::pair<uint16_t, int16_t>> got;
        for (int i = 0; i < g->kerningCount; ++i)
            got.push_back({CFontMoldra::KerningPairs(g)[i].ch, CFontMoldra::KerningPairs(g)[i].amount});
        EXPECT_EQ(got, c.pairs);
    }
}

TEST_F(TrueTypeFont, FilesThatCannotBeUsedPrintFreeTypesMessages)
{
    RunnerTest::TempArea area;
    const std::string notAFont = area.Write("bundle/notafont.ttf", std::string(200, 'x'));
    const int bad = Font_Add(notAFont.c_str(), 10, false, false, 32, 127);
    EXPECT_EQ(console.Text(), "FreeType :: error = 00000002(2) :: Unable to open font file " + notAFont + "\n");
    EXPECT_EQ(Font_Get(bad)->m_glyphCount, 0);
    console.Clear();
    const int missing = Font_Add("nowhere/PT_Sans-Web-Regular.ttf", 10, false, false, 32, 127);
    EXPECT_EQ(console.Text(), "FreeType :: unable to find font file nowhere/PT_Sans-Web-Regular.ttf\n");
    // A font without glyphs draws nothing and measures 0.
    GR_Text_SetFont(missing);
    EXPECT_EQ(GR_Text_GetFont(), missing);
    std::string text = "ABC";
    EXPECT_EQ(GR_Text_Width(text.data(), -1, -1), 0);
    Draw(10, 10, "ABC");
    EXPECT_EQ(Lit(Take()), 0);
    // Bold and italic count only when they are exactly 1.
    CFontMoldra* made = Font_CreateTrueType(kMonoFace, 10, 2, 1, 32, 127);
    EXPECT_FALSE(made->GetBold());
    EXPECT_TRUE(made->GetItalic());
    delete made;
    EXPECT_EQ(Font_FindFace(kMonoFace, 0), 0);
    EXPECT_EQ(Font_FindFace(kMonoFace, 2), -1) << "the regular file has no bold face";
    EXPECT_EQ(Font_FindFace("missing.ttf", 0), -1);
}

TEST_F(TrueTypeFont, AddedFontsDrawTheirGlyphs)
{
    const int index = Font_Add(kMonoFace, 16, false, false, 32, 127);
    GR_Text_SetFont(index);
    Draw(10, 10, "Hi");
    const std::vector<uint32_t> hi = Take();
    EXPECT_GT(Lit(hi), 20);
    // The lit pixels lie in the line's box.
    const int width = Font_Get(index)->TextWidth(Units(U("Hi"))), height = Font_Get(index)->GetHeight();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((hi[size_t(y * width + x)] & 0xFF) > 0x80) {
                EXPECT_GE(x, 10);
                EXPECT_LT(x, 10 + width);
                EXPECT_GE(y, 10);
                EXPECT_LT(y, 10 + height);
            }
    // Drawn again from the cells they already have: the same pixels.
    Draw(10, 10, "Hi");
    EXPECT_EQ(Take(), hi);
    // Freeing the fonts' textures leaves a glyph cache drawing.
    Font_FreeTextures();
    Draw(10, 10, "Hi");
    EXPECT_EQ(Take(), hi);
}

TEST_F(TrueTypeFont, MoreDistinctCharactersThanCellsDrawInOneFrame)
{
    // At 100 pixels the cache is 512 x 512 with 8 x 4 cells.
    const int index = Font_Add(kMonoFace, 100, false, false, 32, 127);
    const CFontMoldra* f = Font_Get(index);
    ASSERT_EQ(f->GetGlyphCache().textureWidth, 512);
    ASSERT_EQ(f->GetGlyphCache().cellCount, 32);
    GR_Text_SetFont(index);
    const int pair = f->TextWidth(Units(U("AB")));
    ASSERT_LT(pair, 256);
    Draw(0, 0, "AB");
    const std::vector<uint32_t> alone = Take();
    ASSERT_GT(Lit(alone), 100);
    // Forty distinct characters: A's and B's cells are taken again by later
    // characters of the same line, after the quads already queued were drawn.
    Draw(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
    const std::vector<uint32_t> line = Take();
    int differing = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < pair - 2; ++x)
            if ((alone[size_t(y * 256 + x)] & 0xFF) != (line[size_t(y * 256 + x)] & 0xFF)) ++differing;
    EXPECT_EQ(differing, 0) << "A and B kept their own images";
}

}  // namespace
