// The font chunk (FONT): records with their glyphs in ascending order and
// kerning pairs, the character table at the chunk's end, FONT's place in
// the chunk order, and the font statements of the description.

#include <gtest/gtest.h>

#include "tests/tools/GameDataTestUtil.h"
#include "tools/gamedata/Description.h"

using namespace gdwtest;
using gdw::Game;

// Checks a font record, its glyph offsets sorted by character, each glyph's fields and kerning
// pairs, and the 512-byte character table that ends FONT.
TEST(GameDataFonts, RecordsGlyphsAndTheCharacterTable)
{
    Game g;
    // Two page entries, so tpage 1 exists.
    g.tpages.resize(2);
    gdw::Font f;
    f.name = "fnt_score";
    f.faceName = "Oswald";
    f.size = 24;
    f.italic = true;
    f.first = 65;
    f.charset = 1;
    f.antialias = 2;
    f.last = 90;
    f.tpage = 1;
    f.xscale = 0.5f;
    gdw::FontGlyph b;
    b.ch = 'B', b.x = 10, b.y = 2, b.w = 7, b.h = 12, b.advance = 8, b.offset = -1;
    b.kerning = {{'A', -2}};
    gdw::FontGlyph a;
    a.ch = 'A', a.w = 6;
    // Given as B then A; the record lists them A, B.
    f.glyphs = {b, a};
    g.AddFont(f);
    g.fonts.emplace_back();
    // Overrides table entry 48; other entries stay their own index, as entry 47 shows.
    g.fontCharacters[48] = 0x25AF;
    gdw::Output out = gdw::Write(g);
    const Bytes& file = out.bytes;
    const Payload font = FindChunk(file, "FONT");
    ASSERT_EQ(ReadU32(file, font.at), 2u);
    EXPECT_EQ(ReadU32(file, font.at + 8), 0u) << "empty slot";
    const std::uint32_t r = ReadU32(file, font.at + 4);
    EXPECT_EQ(r % 4, 0u);
    EXPECT_EQ(TextAt(file, ReadU32(file, r)), "fnt_score");
    EXPECT_EQ(TextAt(file, ReadU32(file, r + 4)), "Oswald");
    EXPECT_EQ(ReadI32(file, r + 8), 24);
    // Bold off at +12, italic on at +16.
    EXPECT_EQ(ReadU32(file, r + 12), 0u);
    EXPECT_EQ(ReadU32(file, r + 16), 1u);
    // One word packs first in the low 16 bits, charset in bits 16-23, and antialias plus one in
    // the top byte: antialias 2 becomes 3.
    EXPECT_EQ(ReadU32(file, r + 20), 65u | 1u << 16 | 3u << 24);
    EXPECT_EQ(ReadI32(file, r + 24), 90);
    EXPECT_EQ(ReadU32(file, r + 28), out.layout.Symbol("TPAG[1]"));
    EXPECT_EQ(ReadF32(file, r + 32), 0.5f);
    // yscale was not set and is written as 1.0.
    EXPECT_EQ(ReadF32(file, r + 36), 1.0f);
    ASSERT_EQ(ReadU32(file, r + 40), 2u);
    // Ascending order of character, every offset non-zero.
    const std::uint32_t ga = ReadU32(file, r + 44), gb = ReadU32(file, r + 48);
    ASSERT_NE(ga, 0u);
    ASSERT_LT(ga, gb);
    EXPECT_EQ(ReadU16(file, ga), 'A');
    // A glyph holds its char, six 16-bit fields, a kerning count at +14, then (char, amount) pairs
    // from +16.
    EXPECT_EQ(ReadU16(file, ga + 14), 0) << "no kerning pairs";
    EXPECT_EQ(ReadU16(file, gb), 'B');
    const std::int16_t fields[6] = {10, 2, 7, 12, 8, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(std::int16_t(ReadU16(file, gb + 2 + 2 * std::uint32_t(i))), fields[i]);
    EXPECT_EQ(ReadU16(file, gb + 14), 1);
    EXPECT_EQ(ReadU16(file, gb + 16), 'A');
    EXPECT_EQ(std::int16_t(ReadU16(file, gb + 18)), -2);
    // The table is the chunk's last 512 bytes.
    const std::uint32_t table = font.at + font.size - 512;
    EXPECT_EQ(out.layout.Symbol("FONT.characters"), table);
    EXPECT_EQ(ReadU16(file, table + 2 * 47), 47);
    EXPECT_EQ(ReadU16(file, table + 2 * 48), 0x25AF);

    // An entry that does not exist, an antialias level past its byte.
    Game bad;
    gdw::Font onMissingPage;
    // Page 3, in a game with no pages.
    onMissingPage.tpage = 3;
    bad.AddFont(onMissingPage);
    EXPECT_THROW(gdw::Write(bad), gdw::WriteError);
    bad.fonts[0]->tpage = -1;
    // 255 plus one no longer fits the top byte of the packed word, so writing fails.
    bad.fonts[0]->antialias = 255;
    EXPECT_THROW(gdw::Write(bad), gdw::WriteError);
}

// FONT joins right after SHDR, after SPRT and before TMLN; a second font does not add FONT again.
TEST(GameDataFonts, FontsGoBeforeTheTimelinesUnlessTheOrderIsGiven)
{
    Game g;
    g.AddSprite(gdw::Sprite{});
    g.AddFont(gdw::Font{});
    const std::vector<std::string> order = Order(g);
    const auto at = [&](const char* tag) { return std::find(order.begin(), order.end(), tag) - order.begin(); };
    EXPECT_EQ(at("FONT"), at("SHDR") + 1);
    EXPECT_LT(at("SPRT"), at("FONT"));
    EXPECT_LT(at("FONT"), at("TMLN"));
    g.AddFont(gdw::Font{});
    const std::vector<std::string> again = Order(g);
    EXPECT_EQ(std::count(again.begin(), again.end(), "FONT"), 1);
}

TEST(GameDataFonts, DescriptionStatements)
{
    // Glyph lines sit between font and end, kerning is given as char:amount pairs, and font_chars
    // sets consecutive entries starting at 48.
    Game g = gdw::ParseDescription("tpage width=64 height=32\n"
                                   "font fnt_menu face=\"PT Sans\" size=14 bold=yes first=65 charset=2 antialias=0 "
                                   "last=70 tpage=0 xscale=2 yscale=3\n"
                                   "  glyph 66 x=1 y=2 w=3 h=4 advance=5 offset=-6 kerning=65:-1,67:2\n"
                                   "  glyph 65\n"
                                   "end\n"
                                   "empty font\n"
                                   "font fnt_bare\n"
                                   "end\n"
                                   "font_chars 48 9647 9648\n");
    ASSERT_EQ(g.fonts.size(), 3u);
    const gdw::Font& f = *g.fonts[0];
    EXPECT_EQ(*f.name, "fnt_menu");
    EXPECT_EQ(*f.faceName, "PT Sans");
    EXPECT_EQ(f.size, 14);
    EXPECT_TRUE(f.bold);
    EXPECT_EQ(f.first, 65);
    EXPECT_EQ(f.charset, 2);
    EXPECT_EQ(f.antialias, 0);
    EXPECT_EQ(f.last, 70);
    EXPECT_EQ(f.tpage, 0);
    EXPECT_EQ(f.xscale, 2.0f);
    EXPECT_EQ(f.yscale, 3.0f);
    ASSERT_EQ(f.glyphs.size(), 2u);
    // Glyphs stay in the order given; only the writer sorts them.
    EXPECT_EQ(f.glyphs[0].ch, 66);
    EXPECT_EQ(f.glyphs[0].offset, -6);
    ASSERT_EQ(f.glyphs[0].kerning.size(), 2u);
    EXPECT_EQ(f.glyphs[0].kerning[1], (std::pair<std::uint16_t, std::int16_t>{67, 2}));
    EXPECT_FALSE(g.fonts[1].has_value());
    EXPECT_EQ(g.fonts[2]->glyphs.size(), 0u);
    EXPECT_EQ(g.fontCharacters[48], 9647);
    EXPECT_EQ(g.fontCharacters[49], 9648);
    // Entries not named keep their own index.
    EXPECT_EQ(g.fontCharacters[50], 50);
    const std::vector<std::string> order = Order(g);
    EXPECT_NE(std::find(order.begin(), order.end(), "FONT"), order.end()) << "a game with fonts gets FONT";
    // The parsed game writes without error.
    EXPECT_NO_THROW(gdw::Write(g));
}
