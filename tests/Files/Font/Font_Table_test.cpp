// The FONT chunk and its records, glyph lookup with the U+25AF fallback,
// metrics, the font table with run-time additions, replacements and
// deletions, and damaged chunks.

#include <cstring>
#include <functional>

#include "Files/Code/Code_Constant.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Support/CStream.h"
#include "font_test_support.h"

namespace {

using namespace FontTest;

// A font of three glyphs 'A' 'B' 'C' (heights 7, 11, 9) on page entry 0 of
// a 64 x 32 page, and two more fonts' worth of fields.
gdw::Game ThreeFonts()
{
    gdw::Game g;
    gdw::TPageEntry e;
    // Page entry 0 sits at (4, 8) in a 64 x 32 page; the test reads the x of 4 back through the
    // font and the 64 x 32 as its bitmap size.
    e.x = 4, e.y = 8, e.width = 64, e.height = 32, e.cropWidth = e.fullWidth = 64, e.cropHeight = e.fullHeight = 32;
    g.tpages.push_back(e);
    gdw::Font f;
    f.name = "fnt_title";
    f.faceName = "Oswald";
    f.size = 18;
    f.bold = true;
    // With first 65, charset 1 and antialias 2, the writer's flags word comes out as 65 | 1 << 16
    // | 3 << 24. The loaded font still reads charset 1 and antialias 2, so the top byte holds one
    // more than the antialias value.
    f.first = 65;
    f.charset = 1;
    f.antialias = 2;
    f.last = 67;
    f.tpage = 0;
    f.xscale = 2.0f;
    f.yscale = 0.5f;
    // Given out of order: the writer puts them in ascending order.
    f.glyphs = {Glyph('C', 6, 9, 7), Glyph('A', 5, 7, 6), Glyph('B', 5, 11, 6)};
    // glyphs[1] is 'A' in the order given here, so the two kerning pairs belong to 'A'.
    f.glyphs[1].kerning = {{'B', -1}, {'C', 2}};
    g.AddFont(f);
    // A default record with no name becomes a slot that does not exist and is named "<undefined>".
    g.fonts.emplace_back();  // an empty slot
    gdw::Font plain;
    plain.name = "fnt_plain";
    g.AddFont(plain);
    return g;
}

// Runs the record tests on the FontTable fixture under a name of their own.
class FontRecord : public FontTable {};

TEST_F(FontRecord, AGeneratedChunkLoadsItsFieldsGlyphsAndSlots)
{
    gdw::Game g = ThreeFonts();
    // The flags word of the first record is 65 | 1 << 16 | 3 << 24.
    ASSERT_TRUE(Load(g)) << console.Text();
    // Byte 20 of a font record is its flags word.
    EXPECT_EQ(gdw::ReadU32(file, layout.Symbol("FONT[0]") + 20), 65u | 1u << 16 | 3u << 24);

    ASSERT_EQ(Font_GetCount(), 3);
    // After a load the capacity equals the number of slots, the empty one included.
    EXPECT_EQ(Font_GetCapacity(), 3);
    EXPECT_TRUE(Font_Exists(0));
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_TRUE(Font_Exists(2));
    EXPECT_FALSE(Font_Exists(3));
    EXPECT_FALSE(Font_Exists(-1));
    EXPECT_STREQ(Font_GetName(0), "fnt_title");
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    // An index past the table gets the same "<undefined>" name as an empty slot.
    EXPECT_STREQ(Font_GetName(7), "<undefined>");
    EXPECT_EQ(Font_Get(1), nullptr);
    EXPECT_EQ(Font_Get(-1), nullptr);
    EXPECT_EQ(Font_Find("fnt_plain"), 2);
    EXPECT_EQ(Font_Find("FNT_PLAIN"), -1) << "names compare exactly";

    const CFontMoldra* f = Font_Get(0);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->GetName(), "Oswald") << "the font's own name is the face";
    EXPECT_EQ(f->GetSize(), 18);
    EXPECT_TRUE(f->GetBold());
    EXPECT_FALSE(f->GetItalic());
    EXPECT_EQ(f->GetFirst(), 65);
    EXPECT_EQ(f->m_charset, 1);
    EXPECT_EQ(f->m_antialias, 2);
    EXPECT_EQ(f->GetLast(), 67);
    EXPECT_EQ(f->m_xscale, 2.0f);
    EXPECT_EQ(f->m_yscale, 0.5f);
    EXPECT_EQ(f->m_sprite, -1);
    EXPECT_EQ(f->m_bitmapWidth, 64);
    EXPECT_EQ(f->m_bitmapHeight, 32);
    // 'B' is 11 high, taller than 'A' (7) and 'C' (9), and the page entry's height of 32 does not
    // count.
    EXPECT_EQ(f->GetHeight(), 11) << "the tallest glyph, not the page entry's height";
    ASSERT_NE(f->GetPageEntry(), nullptr);
    EXPECT_EQ(f->GetPageEntry()->x, 4);
    // With a page entry, the texture handle is that entry's address; without one it is -1, as the
    // plain font shows below.
    EXPECT_EQ(f->GetTexture(), reinterpret_cast<intptr_t>(f->GetPageEntry()));
    // The page entry is not copied out: it points into the file's own bytes at the TPAG record.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(f->GetPageEntry()), file.data() + layout.Symbol("TPAG[0]"));

    ASSERT_EQ(f->m_glyphCount, 3);
    const FontGlyph* a = f->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(a), file.data() + layout.Symbol("FONT[0].glyph[0]"))
        << "glyph records are used in place";
    EXPECT_EQ(a->kerningCount, 2);
    EXPECT_EQ(CFontMoldra::KerningPairs(a)[1].ch, 'C');
    EXPECT_EQ(CFontMoldra::KerningPairs(a)[1].amount, 2);
    // Advances are A 6, B 6, C 7, so ABCA gives 25. The -1 for A-B would change that sum if
    // kerning were applied.
    EXPECT_EQ(f->TextWidth(Units(U("ABCA"))), 6 + 6 + 7 + 6) << "kerning is kept, not applied";

    // No U+25AF: a missing character has no glyph and measures 0.
    EXPECT_EQ(f->GetGlyph('Z'), nullptr);
    // Each 'Z' has no glyph and adds 0, so AZZB is 6 + 6 = 12.
    EXPECT_EQ(f->TextWidth(Units(U("AZZB"))), 12);
    EXPECT_EQ(f->GetGlyph(FONT_FALLBACK_CHAR), nullptr);

    // A font without glyphs and without flags keeps the defaults.
    const CFontMoldra* plain = Font_Get(2);
    EXPECT_EQ(plain->m_glyphCount, 0);
    EXPECT_EQ(plain->GetGlyph('A'), nullptr);
    EXPECT_EQ(plain->TextWidth(Units(U("ABC"))), 0);
    EXPECT_EQ(plain->m_charset, 0);
    EXPECT_EQ(plain->m_antialias, 0);
    EXPECT_EQ(plain->GetPageEntry(), nullptr);
    EXPECT_EQ(plain->GetTexture(), -1);
    // The writer's character table maps each code to itself. Index 256 is past the table and gives
    // -1.
    EXPECT_EQ(Font_SpriteCharacter(48), 48) << "the writer's identity table";
    EXPECT_EQ(Font_SpriteCharacter(256), -1);
}

TEST_F(FontRecord, MissingCharactersFallBackToTheWhiteRectangle)
{
    gdw::Game g;
    gdw::Font f;
    f.name = "fnt";
    // The fallback glyph's advance of 10 is what each missing character measures.
    f.glyphs = {Glyph('a', 3, 5, 4), Glyph(FONT_FALLBACK_CHAR, 6, 9, 10)};
    g.AddFont(f);
    ASSERT_TRUE(Load(g)) << console.Text();
    const CFontMoldra* font = Font_Get(0);
    const FontGlyph* box = font->GetGlyph(FONT_FALLBACK_CHAR);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(font->GetGlyph('z'), box);
    EXPECT_EQ(font->GetGlyph(0x4E00), box);
    // Three missing characters give 3 x 10 = 30. "aXa" gives 4 + 10 + 4 = 18.
    EXPECT_EQ(font->TextWidth(Units(U("xyz"))), 30) << "three missing characters, three rectangles";
    EXPECT_EQ(font->TextWidth(Units(U("aXa"))), 18);
    EXPECT_EQ(font->CharWidth('a'), 4);
    EXPECT_EQ(font->TextWidth(nullptr), 0);
}

TEST_F(FontRecord, AFlagsWordWithoutCharsetOrAntialiasKeepsThemAsTheyWere)
{
    gdw::Game g;
    gdw::Font f;
    f.name = "fnt";
    f.first = 40;
    g.AddFont(f);
    gdw::Output out = gdw::Write(g);
    // The font starts with charset 5 and antialias 7 so that a load leaving them alone can be told
    // apart from one writing 0.
    CFontMoldra font;
    font.m_charset = 5;
    font.m_antialias = 7;
    ASSERT_TRUE(font.LoadFromChunk(GameDataSpan{out.bytes.data(), out.bytes.size()}, out.layout.Symbol("FONT[0]")));
    EXPECT_EQ(font.m_first, 40);
    EXPECT_EQ(font.m_charset, 5);
    EXPECT_EQ(font.m_antialias, 7);
    // No face name was given to the writer, and the loaded name is "Arial".
    EXPECT_STREQ(font.GetName(), "Arial");
}

TEST_F(FontRecord, DamagedChunksFailTheLoadWithAConsoleLine)
{
    struct Case {
        const char* what;
        std::function<void(gdw::Bytes&, const gdw::Layout&)> damage;
    };
    // Writes v as four little-endian bytes at offset at.
    auto put = [](gdw::Bytes& b, uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + uint32_t(i)] = uint8_t(v >> (8 * i));
    };
    // Each case damages one field after writing: the chunk's count, the first record offset,
    // record bytes 40, 44, 48, 28 and 4, or a glyph's bytes 14 and 15. Each must make the whole
    // load fail.
    const Case cases[] = {
        {"a count past the chunk",
         [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Find("FONT")->payload, 0x40000000u); }},
        {"a record past the file",
         [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Find("FONT")->payload + 4, uint32_t(b.size()) - 8); }},
        {"a glyph count past the file",
         [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Symbol("FONT[0]") + 40, 0x10000000u); }},
        {"a glyph at an odd offset",
         [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Symbol("FONT[0]") + 44, l.Symbol("FONT[0].glyph[0]") + 1); }},
        {"a glyph offset of 0", [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Symbol("FONT[0]") + 48, 0); }},
        {"kerning pairs past the file",
         [&](gdw::Bytes& b, const gdw::Layout& l) {
             // Sets the 16-bit value at glyph byte 14 to 0xFFFF, a kerning count that runs past
             // the file.
             b[l.Symbol("FONT[0].glyph[0]") + 14] = 0xFF;
             b[l.Symbol("FONT[0].glyph[0]") + 15] = 0xFF;
         }},
        {"a page entry past the file",
         [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Symbol("FONT[0]") + 28, uint32_t(b.size()) - 10); }},
        {"a face name without its end",
         [&](gdw::Bytes& b, const gdw::Layout& l) { put(b, l.Symbol("FONT[0]") + 4, uint32_t(b.size()) + 100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console.Clear();
        gdw::WriteOptions options;
        // postProcess runs on the written bytes, so the layout's offsets still name the fields
        // being damaged.
        options.postProcess = c.damage;
        ASSERT_FALSE(Load(ThreeFonts(), options));
        EXPECT_NE(console.Text().find("The game data file is damaged"), std::string::npos) << console.Text();
        // A chunk that fails part-way through must leave no fonts behind, not even those read
        // before the damage.
        EXPECT_EQ(Font_GetCount(), 0) << "nothing of a damaged chunk stays";
    }
    // Shorter than the character table.
    gdw::Game g;
    // A FONT chunk of 100 zero bytes is shorter than the character table it must hold, so the load
    // fails.
    g.AddRawChunk("FONT", gdw::Bytes(100, 0));
    ASSERT_FALSE(Load(g));
}

// --- The table ------------------------------------------------------------------------------------

TEST_F(FontTable, AdditionsAppendDeletionsLeaveTheirSlotEmpty)
{
    gdw::Game g;
    for (const char* name : {"fnt_a", "fnt_b"}) {
        gdw::Font f;
        f.name = name;
        g.AddFont(f);
    }
    ASSERT_TRUE(Load(g)) << console.Text();
    // Two fonts from the file and no spare room yet.
    ASSERT_EQ(Font_GetCapacity(), 2);

    // A file that is not there still gives its index (a font without glyphs).
    EXPECT_EQ(Font_Add("no such font.ttf", 12, false, false, 32, 127), 2);
    EXPECT_EQ(console.Text(), "FreeType :: unable to find font file no such font.ttf\n");
    EXPECT_STREQ(Font_GetName(2), "__newfont2");
    // The first run-time addition grows the capacity from 2 to 7.
    EXPECT_EQ(Font_GetCapacity(), 7);
    EXPECT_EQ(Font_Get(2)->m_glyphCount, 0);
    EXPECT_EQ(Font_Get(2)->m_first, 32);
    // Run-time additions get antialias 3.
    EXPECT_EQ(Font_Get(2)->m_antialias, 3);

    EXPECT_TRUE(Font_Delete(2));
    EXPECT_FALSE(Font_Delete(2)) << "already empty";
    EXPECT_FALSE(Font_Delete(9));
    EXPECT_EQ(Font_Find("__newfont2"), -1);
    EXPECT_STREQ(Font_GetName(2), "<undefined>");
    // Additions always append after the highest slot, so emptied slot 2 stays empty and the new
    // font lands at 3.
    EXPECT_EQ(Font_Add("no such font.ttf", 12, false, false, 32, 127), 3) << "the emptied slot is not reused";
    // The count covers slots up to the last one used, including the empty slot 2.
    EXPECT_EQ(Font_GetCount(), 4);

    // Replacing keeps the slot's name; an emptied slot can be filled again.
    CFontMoldra* before = Font_Get(0);
    // first -5 is clamped up to 0 and last 900 down to 255, as the checks below show.
    EXPECT_TRUE(Font_Replace(0, "missing.ttf", 20, true, false, -5, 900));
    EXPECT_NE(Font_Get(0), before);
    EXPECT_STREQ(Font_GetName(0), "fnt_a");
    EXPECT_EQ(Font_Get(0)->GetSize(), 20);
    EXPECT_EQ(Font_Get(0)->GetFirst(), 0) << "first is at least 0";
    EXPECT_EQ(Font_Get(0)->GetLast(), 255) << "last is at most 255";
    // Replacing fills deleted slot 2 again without giving it a name back.
    EXPECT_TRUE(Font_Replace(2, "missing.ttf", 12, false, false, 32, 127));
    EXPECT_TRUE(Font_Exists(2));
    EXPECT_STREQ(Font_GetName(2), "<undefined>") << "a deleted slot's name stays released";
    // Index 4 equals the count, so there is nothing to replace.
    EXPECT_FALSE(Font_Replace(4, "missing.ttf", 12, false, false, 32, 127));
    EXPECT_FALSE(Font_Replace(-1, "missing.ttf", 12, false, false, 32, 127));
    EXPECT_EQ(Font_GetCount(), 4);
}

TEST_F(FontTable, FindGivesTheLowestIndexAndResolvesAssetNames)
{
    gdw::Game g;
    for (const char* name : {"fnt_x", "fnt_dup", "fnt_dup"}) {
        gdw::Font f;
        f.name = name;
        g.AddFont(f);
    }
    ASSERT_TRUE(Load(g));
    // Two slots share a name, and Find gives the lower index.
    EXPECT_EQ(Font_Find("fnt_dup"), 1);
    EXPECT_EQ(Font_Find(nullptr), -1);
    RValue result = {};
    // Asset-name resolution gives the same index as Font_Find.
    EXPECT_TRUE(Code_Constant_ResolveName("fnt_dup", &result));
    EXPECT_EQ(result.val, 1.0);
    Font_Delete(1);
    // Once slot 1 is deleted, the next match by index is found.
    EXPECT_EQ(Font_Find("fnt_dup"), 2);
}

// --- The stream form ------------------------------------------------------------------------------

void WriteStream(CStream& s, int32_t version, int32_t width, int32_t height, int32_t coverageBytes)
{
    s.WriteInteger(version);
    s.WriteString("Verdana");
    s.WriteInteger(14);
    s.WriteBoolean(false);
    s.WriteBoolean(true);
    // The flags word: first 32, charset 2, and an antialias byte of 1, which loads as antialias 0.
    s.WriteInteger(32 | 2 << 16 | 1 << 24);
    s.WriteInteger(126);
    // There are 256 glyphs of six integers each. Glyph i sits at (i % 16 * 4, i / 16 * 4), and
    // only 'g' is 6 high, so the font's height is 6.
    for (int i = 0; i < 256; ++i) {
        const int32_t fields[6] = {i % 16 * 4, i / 16 * 4, 3, i == 'g' ? 6 : 4, 4, 0};
        for (int32_t v : fields) s.WriteInteger(v);
    }
    s.WriteInteger(width);
    s.WriteInteger(height);
    CStream coverage(coverageBytes);
    // Coverage byte i holds i, so the last byte of 32 reads 31.
    for (int32_t i = 0; i < coverageBytes; ++i) coverage.GetMemory()[i] = uint8_t(i);
    // Version 540 stores the coverage compressed; other versions store a byte count and then the
    // raw bytes.
    if (version == 540) {
        ZCompressStream(&s, &coverage);
    } else {
        s.WriteInteger(coverageBytes);
        s.WriteBuffer(coverage.GetMemory(), coverageBytes);
    }
    // Rewinds so the loader reads from the start.
    s.SetPosition(0);
}

TEST_F(FontTable, StreamFontsOfBothVersionsLoadTheirGlyphsAndCoverage)
{
    for (int32_t version : {800, 540}) {
        SCOPED_TRACE(version);
        CStream s;
        WriteStream(s, version, 8, 4, 32);
        CFontMoldra font;
        ASSERT_TRUE(font.LoadFromStream(&s));
        EXPECT_STREQ(font.GetName(), "Verdana");
        EXPECT_EQ(font.GetSize(), 14);
        EXPECT_TRUE(font.GetItalic());
        EXPECT_EQ(font.m_charset, 2);
        EXPECT_EQ(font.m_antialias, 0);
        EXPECT_EQ(font.GetLast(), 126);
        EXPECT_EQ(font.m_glyphCount, 256);
        EXPECT_EQ(font.GetHeight(), 6);
        // '!' is 33: 33 % 16 = 1 gives x 4, and 33 / 16 = 2 gives y 8.
        EXPECT_EQ(font.GetGlyph('!')->x, 4);
        EXPECT_EQ(font.GetGlyph('!')->y, 8);
        EXPECT_EQ(font.m_coverageLength, 32);
        EXPECT_EQ(font.m_pCoverage[31], 31);
        EXPECT_EQ(font.m_bitmapWidth, 8);
    }
    // Another version; and a coverage image larger than its block is refused
    // rather than read past.
    CStream other;
    // Only versions 800 and 540 are accepted.
    WriteStream(other, 700, 8, 4, 32);
    CFontMoldra font;
    EXPECT_FALSE(font.LoadFromStream(&other));
    CStream shortBlock;
    // 8 x 4 matched 32 bytes, but 64 x 64 needs far more than the 32 given. The load fails and no
    // coverage is kept.
    WriteStream(shortBlock, 800, 64, 64, 32);
    EXPECT_FALSE(font.LoadFromStream(&shortBlock));
    EXPECT_EQ(font.m_coverageLength, 0);
}

TEST_F(FontTable, AStreamFontMakesItsTextureFromItsCoverage)
{
    // The texture table must exist before InitTexture can take a slot.
    GR_Texture_InitTable();
    CStream s;
    WriteStream(s, 800, 8, 4, 32);
    CFontMoldra font;
    ASSERT_TRUE(font.LoadFromStream(&s));
    // Loading alone makes no texture; the id stays -1 until InitTexture.
    EXPECT_EQ(font.GetTextureId(), -1);
    font.InitTexture();
    const int id = font.GetTextureId();
    ASSERT_GE(id, 0);
    EXPECT_EQ(font.GetTexture(), intptr_t(id));
    font.InitTexture();
    // A second InitTexture gets the same id back, because the first texture was freed before the
    // new one was made.
    EXPECT_EQ(font.GetTextureId(), id) << "the old texture is released first: its slot is taken again";
    font.FreeTexture();
    EXPECT_EQ(font.GetTextureId(), -1);
    // Frees the textures this test made, so the table starts empty for the next test.
    GR_Texture_FreeAll();
}

}  // namespace
