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
    // Cells of the face's widest glyph (11 pixels against an advance of 7)
    // and its tallest (20 rows against the line's 12).
    EXPECT_EQ(cache.cellWidth, 11);
    EXPECT_EQ(cache.cellHeight, 20);
    EXPECT_EQ(cache.cellAbove, 0);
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
    // At 100 pixels the cache is 1024 x 1024 with 10 x 7 cells of 94 x 141
    // (the face's widest glyph, and its tallest above and below the line).
    const int index = Font_Add(kMonoFace, 100, false, false, 32, 127);
    const CFontMoldra* f = Font_Get(index);
    ASSERT_EQ(f->GetGlyphCache().textureWidth, 1024);
    ASSERT_EQ(f->GetGlyphCache().cellCount, 70);
    GR_Text_SetFont(index);
    const int pair = f->TextWidth(Units(U("AB")));
    ASSERT_LT(pair, 256);
    Draw(0, 0, "AB");
    const std::vector<uint32_t> alone = Take();
    ASSERT_GT(Lit(alone), 100);
    // Eighty distinct characters: A's and B's cells are taken again by later
    // characters of the same line, after the quads already queued were drawn.
    Draw(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!$%&()*+,-./:;<=>?@[]^");
    const std::vector<uint32_t> line = Take();
    int differing = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < pair - 2; ++x)
            if ((alone[size_t(y * 256 + x)] & 0xFF) != (line[size_t(y * 256 + x)] & 0xFF)) ++differing;
    EXPECT_EQ(differing, 0) << "A and B kept their own images";
}

}  // namespace

// --- Glyph cells that hold their glyphs ------------------------------------------------------------

// A 20-pixel face (1,000 units to the em, ascender 800, descender 200,
// every advance and the largest 500, so a cell of the largest advance by
// the line's height is 10 x 20) whose glyphs leave that cell: W is two bars
// 1,400 units apart, wider than any advance; I is inked over its whole
// advance and line; A carries an accent from 900 to 1,100 units, above the
// ascender; g reaches 500 units below the baseline, past the line.
FontFixture::Face OverhangingFace()
{
    FontFixture::Face f;
    f.glyphs = 5;
    f.outlines.resize(5);
    FontFixture::Outline wide = FontFixture::Box(0, 0, 300, 700);
    wide.contours.push_back(FontFixture::Box(1100, 0, 1400, 700).contours[0]);
    f.outlines[1] = wide;
    f.outlines[2] = FontFixture::Box(0, -200, 500, 800);
    FontFixture::Outline accented = FontFixture::Box(0, 0, 400, 700);
    accented.contours.push_back(FontFixture::Box(100, 900, 300, 1100).contours[0]);
    f.outlines[3] = accented;
    f.outlines[4] = FontFixture::Box(50, -500, 450, 300);
    f.groups = {{'A', 'A', 3}, {'I', 'I', 2}, {'W', 'W', 1}, {'g', 'g', 4}};  // in code order
    return f;
}

class GlyphCells : public TrueTypeFont {
protected:
    void SetUp() override
    {
        TrueTypeFont::SetUp();
        const std::vector<uint8_t> bytes = FontFixture::Build(OverhangingFace());
        path = area.Write("bundle/overhanging.ttf", bytes);
        index = Font_Add(path.c_str(), kSize, false, false, 32, 127);
        ASSERT_EQ(console.Text(), "");
        GR_Text_SetFont(index);
    }
    // FreeType's own rendering of the line with its top left at (x, y), as
    // the coverage of every pixel of the window: each glyph rendered (load
    // flags 0, normal mode) at the pen plus its bitmap's left and below the
    // line's top by the ascender less its bitmap's top, the pen moving on by
    // each advance.
    std::vector<int> Reference(int x, int y, const std::string& text) const
    {
        std::vector<int> coverage(size_t(width * height), 0);
        FT_Library library;
        EXPECT_EQ(FT_Init_FreeType(&library), 0);
        FT_Face face = nullptr;
        EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
        FT_Set_Char_Size(face, 0, kSize * 64, 0, 0);
        const int ascender = int((face->size->metrics.ascender + 63) >> 6);
        int pen = x;
        for (char ch : text) {
            EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(ch)), 0), 0);
            EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
            const FT_Bitmap& b = face->glyph->bitmap;
            for (int r = 0; r < int(b.rows); ++r)
                for (int c = 0; c < int(b.width); ++c) {
                    const int px = pen + face->glyph->bitmap_left + c;
                    const int py = y + ascender - face->glyph->bitmap_top + r;
                    if (px < 0 || py < 0 || px >= width || py >= height) continue;
                    int& v = coverage[size_t(py * width + px)];
                    v = std::max(v, int(b.buffer[size_t(r * b.pitch + c)]));
                }
            pen += int((face->glyph->advance.x + 63) >> 6);
        }
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return coverage;
    }
    // Pixels drawn where FreeType puts no ink (another glyph's ink), and
    // pixels of FreeType's ink that were not drawn, the red channel against
    // the coverage within a few levels.
    struct Comparison {
        int foreign = 0, missing = 0, inked = 0;
    };
    Comparison Compare(const std::vector<uint32_t>& drawn, const std::vector<int>& reference) const
    {
        Comparison c;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const int value = int(drawn[i] & 0xFF);
            if (reference[i] > 0) ++c.inked;
            if (reference[i] == 0 && value > 8) ++c.foreign;
            if (reference[i] > 0 && std::abs(value - reference[i]) > 8) ++c.missing;
        }
        return c;
    }

    static constexpr int kSize = 20;
    RunnerTest::TempArea area;
    std::string path;
    int index = -1;
};

TEST_F(GlyphCells, CellsHoldTheWidestGlyphAndTheTallestAboveAndBelowTheLine)
{
    const CFontMoldra* f = Font_Get(index);
    const FontGlyphCache& cache = f->GetGlyphCache();
    EXPECT_EQ(f->GetHeight(), 20);
    EXPECT_EQ(f->CharWidth('W'), 10) << "the advance stays the face's";
    EXPECT_EQ(cache.cellWidth, 28) << "W is 1,400 units wide";
    EXPECT_EQ(cache.cellAbove, 6) << "the accent rises 300 units above the ascender";
    EXPECT_EQ(cache.cellHeight, 6 + 26) << "g reaches 10 pixels below the baseline, 16 below the line's top";
    EXPECT_EQ(cache.cellCount, ((512 - 4) / 30) * ((512 - 4) / 34));
    const FontGlyph* a = f->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->h, 16) << "the record's height is still drawn from the line's top";
    // The glyph's y is its cell's row of the line's top; its accent lies in
    // the rows above, which the cell keeps for it.
    const FontCacheCell* cell = nullptr;
    for (int i = 0; i < cache.cellCount; ++i)
        if (cache.cells[i].glyph == a) cell = &cache.cells[i];
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(a->y, cell->y + 6);
    int accent = 0;
    for (int y = cell->y; y < a->y; ++y)
        for (int x = cell->x; x < cell->x + cache.cellWidth; ++x)
            if ((cache.texture->pixels[size_t(y) * size_t(cache.texture->Width()) + size_t(x)] >> 24) > 128) ++accent;
    EXPECT_EQ(accent, 4 * 4) << "the accent's rows above the line's top, 4 x 4 pixels of ink in the cell";
}

TEST_F(GlyphCells, EveryGlyphDrawsItsOwnInkAndNoOther)
{
    // I, A and g go into cells first, each left of the one before, and W into
    // the cell left of g's: drawn from a cell narrower than itself, W showed
    // the ink of g and A past its cell's edge and lost its right bar.  A lost
    // its accent and g the foot of its descender.
    const std::string text = "IAgW";
    std::string buffer = text;
    GR_Text_Draw(20, 40, buffer.data(), -1, -1);
    const Comparison plain = Compare(Take(), Reference(20, 40, text));
    EXPECT_EQ(plain.inked, 200 + 128 + 128 + 168) << "the pixels of I, A, g and W";
    EXPECT_EQ(plain.foreign, 0) << "pixels of another glyph's ink";
    EXPECT_EQ(plain.missing, 0) << "pixels of the glyphs' own ink not drawn";

    // Drawn again from the cells they now have, and through the gradient draw
    // with one colour: the same ink.
    buffer = text;
    GR_Text_DrawColour(20, 40, buffer.data(), -1, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f);
    const Comparison coloured = Compare(Take(), Reference(20, 40, text));
    EXPECT_EQ(coloured.foreign, 0);
    EXPECT_EQ(coloured.missing, 0);
}

TEST_F(GlyphCells, TurnedTextDrawsTheRisingInkToo)
{
    // Turned a quarter: the line runs up the window, its top to the left.
    // Summed over the window the ink is FreeType's, the accent included.
    const std::string text = "AW";
    std::string buffer = text;
    GR_Text_DrawTransformed(60, 100, buffer.data(), -1, -1, 1.0f, 1.0f, 90.0f);
    const std::vector<uint32_t> turned = Take();
    buffer = text;
    GR_Text_Draw(20, 40, buffer.data(), -1, -1);
    const std::vector<uint32_t> plain = Take();
    const std::vector<int> reference = Reference(20, 40, text);
    long drawn = 0, expected = 0, level = 0;
    for (uint32_t p : turned) drawn += long(p & 0xFF);
    for (uint32_t p : plain) level += long(p & 0xFF);
    for (int v : reference) expected += v;
    EXPECT_NEAR(double(drawn), double(expected), 0.02 * double(expected));
    EXPECT_NEAR(double(level), double(expected), 0.02 * double(expected));
    // Nothing of the turned line lies right of its line's top (x 60) but the
    // glyphs' own rows: the accent's rows lie left of it.
    int leftOfTop = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 60; ++x)
            if ((turned[size_t(y * width + x)] & 0xFF) > 128) ++leftOfTop;
    EXPECT_EQ(leftOfTop, 4 * 4) << "the accent, above the line's top";
}

// A damaged face that claims an advance and a line of 30 ems: its cells stay
// within 8 ems, and the texture at 1,024 x 1,024, 4 MiB (it grew to 4,096,
// 64 MiB, and a 1.6 KB face claiming 300 ems took the largest, 256 MiB).
TEST_F(TrueTypeFont, AFaceClaimingHugeAdvancesAndLinesKeepsItsCellsWithinAFewEms)
{
    RunnerTest::TempArea area;
    FontFixture::Face f;
    f.glyphs = 2;
    f.advance = 30000;       // the widest advance the face claims
    f.advances = {500, 500}; // its glyphs' own
    f.ascender = 30000;
    f.outlines = {FontFixture::Outline{}, FontFixture::Box(0, 29000, 500, 29500)};
    f.groups = {{'A', 'A', 1}};
    const std::vector<uint8_t> bytes = FontFixture::Build(f);
    const std::string path = area.Write("bundle/huge.ttf", bytes);
    const int index = Font_Add(path.c_str(), 16, false, false, 32, 127);
    const CFontMoldra* font = Font_Get(index);
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(font->GetHeight(), 483) << "the line's height stays the face's";
    const FontGlyphCache& cache = font->GetGlyphCache();
    EXPECT_EQ(cache.cellWidth, 8 * 16);
    EXPECT_EQ(cache.cellHeight, 8 * 16);
    EXPECT_EQ(cache.textureWidth, 1024);
    // A's square lies 8 to 16 rows below the line's top, inside its cell: it
    // draws as it is.
    const FontGlyph* a = font->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->h, 16);
    GR_Text_SetFont(index);
    Draw(10, 10, "A");
    const std::vector<uint32_t> pixels = Take();
    EXPECT_EQ(Lit(pixels), 8 * 8);
    for (int y = 18; y < 26; ++y)
        for (int x = 10; x < 18; ++x) EXPECT_GT(pixels[size_t(y * 256 + x)] & 0xFF, 0x80u) << x << ", " << y;
}
