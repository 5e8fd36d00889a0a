// The cost of a TrueType face's composite glyphs, measured from its tables
// before FreeType loads them: the expanded sizes against FreeType's own
// loading, cycles charged the walk FreeType takes, the measuring's own cost,
// and font_add refusing faces past the bounds while real faces, deep chains
// and cycles still load.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "Files/Font/Font_Composites.h"
#include "font_test_support.h"
#include "support/FontFixture.h"

namespace {

using namespace FontTest;
using FontFixture::Box;
using FontFixture::Component;
using FontFixture::Outline;
using FontFixture::Refs;

// A face of these glyphs, 'A' onwards mapping glyph 1 onwards.
FontFixture::Face FaceOf(const std::vector<Outline>& outlines)
{
    FontFixture::Face f;
    f.glyphs = int(outlines.size());
    f.outlines = outlines;
    f.groups = {{'A', uint32_t('A' + outlines.size() - 2), 1}};
    return f;
}

Outline Composite(std::initializer_list<uint16_t> glyphs)
{
    Outline o;
    for (uint16_t g : glyphs) o.components.push_back(Component{g, 0, 0});
    return o;
}

// A FreeType face over bytes that outlive it.
class Face {
public:
    explicit Face(const FontFixture::Face& f) : m_bytes(FontFixture::Build(f))
    {
        FT_Init_FreeType(&m_library);
        m_ok = FT_New_Memory_Face(m_library, m_bytes.data(), FT_Long(m_bytes.size()), 0, &m_face) == 0 &&
               FT_Set_Char_Size(m_face, 0, 16 * 64, 0, 0) == 0;
    }
    ~Face()
    {
        if (m_face) FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    bool Ok() const { return m_ok; }
    FT_Face Get() const { return m_face; }
    size_t Bytes() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    bool m_ok = false;
};

TEST(FontComposites, AGlyphCostsItsExpandedTreeAsFreeTypeLoadsIt)
{
    const Outline box = Box(0, 0, 300, 300), empty;
    struct Case {
        const char* what;
        std::vector<Outline> outlines;
        uint64_t points, components, depth;
        bool freeTypeLoads;  // else it refuses the glyph
    };
    const Case cases[] = {
        {"a simple glyph", {empty, box}, 4, 0, 0, true},
        {"an empty glyph", {empty, empty}, 0, 0, 0, true},
        {"three references to a square", {empty, Refs(2, 3), box}, 12, 3, 1, true},
        {"two levels", {empty, Composite({2, 2, 3}), Composite({3, 3}), box}, 20, 7, 2, true},
        {"a reference to no glyph of the face", {empty, Composite({2, 40})}, 0, 2, 1, false},
        {"itself", {empty, Composite({1})}, 0, 1, 1, false},
        // Glyph 1 loads five squares and glyph 2, which comes back to 1.
        {"a loop behind five squares", {empty, Composite({3, 3, 3, 3, 3, 2}), Composite({1}), box}, 20, 7, 2,
         false},
        // Glyph 1 goes straight into the loop: the squares after it are never
        // loaded.
        {"a loop before five squares", {empty, Composite({2, 3, 3, 3, 3, 3}), Composite({1}), box}, 0, 2, 2,
         false},
        // Glyph 1 loads a square, then enters the loop of glyphs 2 and 3.
        {"a way into a loop", {empty, Composite({4, 2}), Composite({4, 4, 3}), Composite({2}), box}, 12, 6, 3,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Face face(FaceOf(c.outlines));
        ASSERT_TRUE(face.Ok());
        CFontComposites composites;
        ASSERT_TRUE(composites.Read(face.Get()));
        const FontGlyphCost cost = composites.Cost(1);
        EXPECT_EQ(cost.points, c.points);
        EXPECT_EQ(cost.components, c.components);
        EXPECT_EQ(cost.depth, c.depth);
        const FT_Error e = FT_Load_Glyph(face.Get(), 1, 0);
        EXPECT_EQ(e == 0, c.freeTypeLoads) << "FreeType: " << e;
        if (e == 0) {
            EXPECT_EQ(uint64_t(face.Get()->glyph->outline.n_points), c.points);
        }
    }

    // Trees and chains, the figures FreeType reaches too where it can load
    // them in a test's time.
    struct Shape {
        int wide, levels;
        uint64_t points, components;
    };
    const Shape shapes[] = {
        {4, 3, 4 * 64, 4 + 16 + 64},
        {1, 1000, 4, 1000},
        {30, 5, 0, 30 + 900 + 27000 + 810000 + 24300000},
        {30, 20, 0, FONT_COST_SATURATED},  // 30^20 is past 2^64
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(testing::Message() << s.wide << " wide, " << s.levels << " deep");
        const bool box = s.points > 0;
        Face face(FontFixture::CompositeTree(s.wide, s.levels, box));
        CFontComposites composites;
        ASSERT_TRUE(composites.Read(face.Get()));
        const FontGlyphCost cost = composites.Cost(1);
        EXPECT_EQ(cost.points, s.points);
        EXPECT_EQ(cost.components, s.components);
        EXPECT_EQ(cost.depth, uint64_t(s.levels));
        EXPECT_EQ(composites.Cost(uint32_t(s.levels)).components, uint64_t(s.wide)) << "the last composite";
        if (box) {
            ASSERT_EQ(FT_Load_Glyph(face.Get(), 1, 0), 0);
            EXPECT_EQ(uint64_t(face.Get()->glyph->outline.n_points), s.points);
        }
    }
}

TEST(FontComposites, RecordsCutShortAndFacesWithoutOutlinesAreMeasuredSafely)
{
    // Glyph 2, the last in the glyph table, is three references of 8 bytes
    // after its 10-byte header; the table is cut 10 bytes short, inside the
    // third reference.  Only the two whole ones count.
    std::vector<uint8_t> bytes = FontFixture::Build(FaceOf({Outline{}, Box(0, 0, 10, 10), Refs(1, 3)}));
    const size_t tables = size_t(bytes[4] << 8 | bytes[5]);
    bool cut = false;
    for (size_t i = 0; i < tables; ++i) {
        uint8_t* entry = bytes.data() + 12 + 16 * i;
        if (std::string(reinterpret_cast<char*>(entry), 4) != "glyf") continue;
        const uint32_t length = uint32_t(entry[12] << 24 | entry[13] << 16 | entry[14] << 8 | entry[15]) - 10;
        for (int k = 0; k < 4; ++k) entry[12 + k] = uint8_t(length >> (24 - 8 * k));
        cut = true;
    }
    ASSERT_TRUE(cut);
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face), 0);
    CFontComposites composites;
    ASSERT_TRUE(composites.Read(face));
    EXPECT_EQ(composites.Cost(2).components, 2u);
    EXPECT_EQ(composites.Cost(2).points, 8u);
    EXPECT_EQ(composites.Cost(9999).components, 0u) << "no such glyph";
    FT_Done_Face(face);

    // A face without TrueType outlines has nothing to bound.
    ASSERT_EQ(FT_New_Face(library, "/usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz", 0, &face), 0);
    EXPECT_FALSE(composites.Read(face));
    EXPECT_EQ(composites.Cost(1).components, 0u);
    FT_Done_Face(face);
    EXPECT_FALSE(composites.Read(nullptr));
    FT_Done_FreeType(library);
}

// Measuring costs one step per glyph and per record, however the glyphs
// nest: 1x, 10x and 100x the units, ten and a hundred times the steps.  A
// step limit stops it wherever it is.
TEST(FontComposites, MeasuringIsLinearInTheRecordsHoweverTheyNest)
{
    struct Row {
        int units;
        uint64_t steps;
    };
    std::vector<Row> trees, chains;
    for (int units : {1, 10, 100}) {
        Face tree(FontFixture::CompositeTree(30, 5 * units));
        CFontComposites composites;
        ASSERT_TRUE(composites.Read(tree.Get()));
        EXPECT_EQ(composites.Cost(1).components, units == 1 ? 25137930u : FONT_COST_SATURATED);
        trees.push_back({units, composites.Steps()});
        Face chain(FontFixture::CompositeTree(1, 100 * units, true));
        ASSERT_TRUE(composites.Read(chain.Get()));
        for (uint32_t g = 1; g <= uint32_t(100 * units); ++g) composites.Cost(g);
        chains.push_back({units, composites.Steps()});
    }
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(trees[i].units);
        // Each of the 5 x units composites is one glyph and 30 records, and
        // the leaf one glyph.
        EXPECT_EQ(trees[i].steps, uint64_t(5 * trees[i].units * 31 + 1));
        // The chain's glyphs are one glyph and one record each, its leaf
        // one glyph and the end point of its one contour.
        EXPECT_EQ(chains[i].steps, uint64_t(100 * chains[i].units * 2 + 2));
    }

    Face tree(FontFixture::CompositeTree(30, 50));
    CFontComposites limited;
    ASSERT_TRUE(limited.Read(tree.Get(), 100));
    EXPECT_EQ(limited.Cost(1).Work(), FONT_COST_SATURATED);
    EXPECT_LE(limited.Steps(), 101u);
    EXPECT_EQ(limited.Cost(50).Work(), FONT_COST_SATURATED) << "everything, once the limit is passed";

    // A simple glyph's contour end points are read, and count, too: glyphs
    // that share the bytes of one such glyph cost the measuring each time.
    Outline contours;
    for (int16_t c = 0; c < 500; ++c) contours.contours.push_back(Box(c, 0, int16_t(c + 1), 10).contours[0]);
    Face many(FaceOf({Outline{}, contours}));
    ASSERT_TRUE(many.Ok());
    CFontComposites counted;
    ASSERT_TRUE(counted.Read(many.Get()));
    EXPECT_EQ(counted.Cost(1).points, 2000u);
    EXPECT_EQ(counted.Steps(), 501u);
    ASSERT_TRUE(counted.Read(many.Get(), 100));
    EXPECT_EQ(counted.Cost(1).Work(), FONT_COST_SATURATED) << "500 end points are past a limit of 100 steps";
}

// --- font_add ------------------------------------------------------------------------------------------

class CompositeFonts : public FontRendering {
protected:
    CompositeFonts() : FontRendering(256, 128) {}
    std::string Write(const std::string& name, const FontFixture::Face& f)
    {
        const std::vector<uint8_t> bytes = FontFixture::Build(f);
        return area.Write("bundle/" + name, bytes);
    }
    RunnerTest::TempArea area;
};

TEST_F(CompositeFonts, AFaceWhoseGlyphsExpandPastTheBoundsIsRefusedBeforeFreeTypeLoadsThem)
{
    const std::string glyphBound = " components and 16777216 work units a glyph\n";
    // A glyph of 5,000 references to a square: past the references a glyph may
    // have, though little work.
    FontFixture::Face references = FaceOf({Outline{}, Refs(2, 5000), Box(0, 0, 10, 10)});
    // 300 glyphs of 8 references to a glyph of 4,000 points, each inside the
    // glyph's bounds (32,000 points), together past the face's: FreeType
    // would hint 9.6 million points.
    FontFixture::Face points;
    points.glyphs = 302;
    points.outlines.resize(302);
    for (int i = 1; i <= 300; ++i) points.outlines[size_t(i)] = Refs(301, 8);
    points.outlines[301].contours.emplace_back();
    for (int i = 0; i < 4000; ++i) points.outlines[301].contours[0].push_back({int16_t(i % 400), int16_t(i % 7 * 100)});
    points.groups = {{'A', 'A' + 299, 1}};
    const size_t pointBytes = FontFixture::Build(points).size();
    struct Case {
        const char* what;
        FontFixture::Face face;
        std::string message;  // after the font's name
    };
    const Case cases[] = {
        // 1.6 KB whose glyph 1 expands to 25 million components: FreeType took
        // seconds and a gigabyte for it alone.
        {"a tree 30 wide and 5 deep", FontFixture::CompositeTree(30, 5),
         " refused: glyph 1 expands to 0 points and 25137930 components, past the bound of 4096" + glyphBound},
        {"5,000 references", references,
         " refused: glyph 1 expands to 20000 points and 5000 components, past the bound of 4096" + glyphBound},
        {"many glyphs of many points", points,
         " refused: its glyphs expand to more than " + std::to_string(Font_FaceWorkBound(pointBytes)) +
             " work units, the bound for " + std::to_string(pointBytes) + " bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        console.Clear();
        const std::string path = Write("refused.ttf", c.face);
        const CFontMoldra* f = Font_Get(Font_Add(path.c_str(), 16, false, false, 32, 127));
        EXPECT_EQ(console.Text(), "FreeType :: Font file " + path + c.message);
        EXPECT_EQ(f->m_glyphCount, 0) << "a refused face leaves the font without glyphs";
        EXPECT_EQ(f->TextWidth(Units(U("ABC"))), 0);
    }
    // The last face's glyphs are each inside the glyph's bounds.
    Face face(points);
    CFontComposites probe;
    ASSERT_TRUE(probe.Read(face.Get()));
    EXPECT_EQ(probe.Cost(1).points, 32000u);
    EXPECT_LE(probe.Cost(1).Work(), FONT_MOST_GLYPH_WORK);
}

TEST_F(CompositeFonts, DeepChainsAndLoopsStillLoad)
{
    // A chain 1,000 deep: 'A' draws the square at its end.
    const std::string chain = Write("chain.ttf", FontFixture::CompositeTree(1, 1000, true));
    const int index = Font_Add(chain.c_str(), 32, false, false, 32, 127);
    EXPECT_EQ(console.Text(), "");
    const CFontMoldra* f = Font_Get(index);
    ASSERT_EQ(f->m_glyphCount, 1002) << "the space and 1,001 mapped glyphs";
    const FontGlyph* a = f->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->w, 10) << "the square, 300 units wide at 32 pixels";
    GR_Text_SetFont(index);
    std::string text = "A";
    GR_Text_Draw(10, 10, text.data(), -1, -1);
    std::vector<uint32_t> pixels = Take();
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFF) > 0x80; }), 80);

    // Loops: 'A' and 'B' refer to each other, 'C' to itself; 'D' is a square
    // and draws.
    const Outline box = Box(0, 0, 300, 300);
    const std::string loops = Write(
        "loops.ttf", FaceOf({Outline{}, Composite({4, 2}), Composite({1, 4}), Composite({3}), box}));
    console.Clear();
    const int second = Font_Add(loops.c_str(), 32, false, false, 32, 127);
    EXPECT_EQ(console.Text(), "");
    const CFontMoldra* l = Font_Get(second);
    EXPECT_EQ(l->GetGlyph('A')->w, 0) << "FreeType refuses the glyphs of a loop";
    EXPECT_EQ(l->GetGlyph('C')->w, 0);
    EXPECT_EQ(l->GetGlyph('D')->w, 10);
    GR_Text_SetFont(second);
    text = "ABCD";
    GR_Text_Draw(10, 10, text.data(), -1, -1);
    pixels = Take();
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFF) > 0x80; }), 80);
}

// The faces the game and the tests use stay far inside both bounds.
TEST(FontComposites, RealFacesStayFarInsideTheBounds)
{
    const char* faces[] = {kMonoFace, kSansFace, "/usr/share/fonts/truetype/paratype/PTS55F.ttf",
                           "/usr/share/fonts/truetype/paratype/PTN57F.ttf"};
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const char* path : faces) {
        SCOPED_TRACE(path);
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(library, path, 0, &face), 0);
        ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
        std::set<uint32_t> glyphs;
        FT_UInt index = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index))
            glyphs.insert(index);
        CFontComposites composites;
        ASSERT_TRUE(composites.Read(face));
        uint64_t total = 0, most = 0, references = 0;
        for (uint32_t g : glyphs) {
            total += composites.Cost(g).Work();
            most = std::max(most, composites.Cost(g).Work());
            references = std::max(references, composites.Cost(g).components);
        }
        EXPECT_LT(references, FONT_MOST_GLYPH_COMPONENTS / 100);
        const uint64_t bytes = uint64_t(std::filesystem::file_size(path));
        EXPECT_LT(most, FONT_MOST_GLYPH_WORK / 100);
        EXPECT_LT(total, Font_FaceWorkBound(bytes) / 20);
        EXPECT_LT(total, bytes * FONT_FACE_WORK_PER_BYTE / 8) << "a byte's allowance alone holds them";
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

// The scale table of font_add over the composite unit, 1x, 10x and 100x:
// what it costs grows with the units, not their square (the thread's CPU
// time, the best of three, against generous margins).
TEST_F(CompositeFonts, FontAddCostGrowsWithTheComponents)
{
    auto cpu = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    // Loaded: 100 x units glyphs of 10 references each to a square.  Refused:
    // a tree 30 wide and 5 x units deep.
    auto flat = [](int units) {
        FontFixture::Face f;
        f.glyphs = 100 * units + 2;
        f.outlines.resize(size_t(f.glyphs));
        for (int i = 1; i <= 100 * units; ++i) f.outlines[size_t(i)] = Refs(uint16_t(100 * units + 1), 10);
        f.outlines[size_t(100 * units + 1)] = Box(0, 0, 300, 300);
        f.groups = {{'A', uint32_t('A' + 100 * units), 1}};
        return f;
    };
    struct Row {
        double loaded, refused;
    };
    std::vector<Row> rows;
    for (int units : {1, 10, 100}) {
        const std::string loaded = Write("flat" + std::to_string(units) + ".ttf", flat(units));
        const std::string refused =
            Write("tree" + std::to_string(units) + ".ttf", FontFixture::CompositeTree(30, 5 * units));
        Row best{1e9, 1e9};
        for (int run = 0; run < 3; ++run) {
            Font_Init();
            double t = cpu();
            const int a = Font_Add(loaded.c_str(), 16, false, false, 32, 127);
            best.loaded = std::min(best.loaded, cpu() - t);
            ASSERT_EQ(Font_Get(a)->m_glyphCount, 100 * units + 2);
            t = cpu();
            const int b = Font_Add(refused.c_str(), 16, false, false, 32, 127);
            best.refused = std::min(best.refused, cpu() - t);
            ASSERT_EQ(Font_Get(b)->m_glyphCount, 0);
        }
        rows.push_back(best);
        std::printf("%3dx: loaded %.4f s, refused %.4f s\n", units, best.loaded, best.refused);
    }
    // Linear gives 10 from one row to the next, quadratic 100.
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LT(rows[i].loaded, 30 * rows[i - 1].loaded + 0.01);
        EXPECT_LT(rows[i].refused, 30 * rows[i - 1].refused + 0.01);
    }
}

}  // namespace
