// The path chunk (PATH): its records, its place in the chunk order and the
// path statements of the description.

#include <gtest/gtest.h>

#include "tests/tools/GameDataTestUtil.h"
#include "tools/gamedata/Description.h"

using namespace gdwtest;
using gdw::Game;

// Checks a path record: name, kind, closed, precision and point count, then three floats per
// point.
TEST(GameDataPaths, RecordsHoldTheirFieldsAndPointsAsGiven)
{
    Game g;
    gdw::Path a;
    a.name = "pth_loop";
    a.kind = 1;
    a.closed = 5;
    a.precision = 12;
    // Each point is x, y and speed.
    a.points = {{1.5f, -2, 100}, {30, 40, 25}};
    // AddPath returns the index of the new slot.
    EXPECT_EQ(g.AddPath(a), 0);
    g.paths.emplace_back();  // an empty slot
    Bytes file = gdw::WriteBytes(g);
    Payload p = FindChunk(file, "PATH");
    ASSERT_EQ(ReadU32(file, p.at), 2u);
    EXPECT_EQ(ReadU32(file, p.at + 8), 0u) << "the empty slot";
    const std::uint32_t record = ReadU32(file, p.at + 4);
    EXPECT_EQ(record % 4, 0u);
    EXPECT_EQ(TextAt(file, ReadU32(file, record)), "pth_loop");
    EXPECT_EQ(ReadI32(file, record + 4), 1);
    EXPECT_EQ(ReadI32(file, record + 8), 5);
    EXPECT_EQ(ReadI32(file, record + 12), 12);
    EXPECT_EQ(ReadU32(file, record + 16), 2u);
    const float expected[6] = {1.5f, -2, 100, 30, 40, 25};
    // Points follow in the order given, 12 bytes each, starting at +20.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ReadF32(file, record + 20 + 4 * i), expected[i]) << i;
}

// A game without paths has no PATH chunk. The first AddPath puts it between LANG and SCPT, and a
// second one does not repeat it.
TEST(GameDataPaths, PathGoesBeforeTheScriptsOnlyWhenThereArePaths)
{
    Game none;
    EXPECT_EQ(none.FindChunk("PATH"), nullptr);
    Game g;
    g.AddPath(gdw::Path{});
    EXPECT_EQ(Order(g), (std::vector<std::string>{"GEN8", "OPTN", "LANG", "PATH", "SCPT", "GLOB", "SHDR", "TMLN",
                                                  "OBJT", "ROOM", "TPAG", "CODE", "VARI", "FUNC", "STRG", "TXTR"}));
    g.AddPath(gdw::Path{});
    // 16 is the 15 default tags plus PATH.
    EXPECT_EQ(Order(g).size(), 16u) << "added once";
}

TEST(GameDataPaths, DescriptionStatements)
{
    Game g = gdw::ParseDescription(R"(
path pth_a kind=1 closed=false precision=2
  point 10 20
  point 30 40 55.5
end
empty path
path pth_b
end
)",
                                   ".");
    ASSERT_EQ(g.paths.size(), 3u);
    ASSERT_TRUE(g.paths[0]);
    EXPECT_EQ(*g.paths[0]->name, "pth_a");
    EXPECT_EQ(g.paths[0]->kind, 1);
    // closed=false is stored as 0.
    EXPECT_EQ(g.paths[0]->closed, 0);
    EXPECT_EQ(g.paths[0]->precision, 2);
    ASSERT_EQ(g.paths[0]->points.size(), 2u);
    // A point without a speed gets 100.
    EXPECT_EQ(g.paths[0]->points[0].speed, 100);
    EXPECT_EQ(g.paths[0]->points[1].speed, 55.5f);
    EXPECT_FALSE(g.paths[1]);
    // The defaults are closed 1 and precision 4.
    EXPECT_EQ(g.paths[2]->closed, 1);
    EXPECT_EQ(g.paths[2]->precision, 4);
    EXPECT_NE(g.FindChunk("PATH"), nullptr);

    // An unknown line inside a path, a point with one coordinate, and a path without end each make
    // the parse throw.
    EXPECT_THROW(gdw::ParseDescription("path p\n  spot 1 2\nend\n", "."), std::exception);
    EXPECT_THROW(gdw::ParseDescription("path p\n  point 1\nend\n", "."), std::exception);
    EXPECT_THROW(gdw::ParseDescription("path p\n  point 1 2\n", "."), std::exception);
}
