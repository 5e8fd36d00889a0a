// The background chunk (BGND): records with their page entry, the tile set
// of new-format games, BGND's place in the chunk order, and the background
// statement of the description.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/GameDataTestUtil.h"
#include "tools/gamedata/Description.h"

using namespace gdwtest;
using gdw::Game;

// Runs once with layer word 0 and once with 2. With 0, each record stays five words. With 2, every
// record gains a sixth word, the tile-set version, and a version-2 tile set continues with its
// tile words after that.
TEST(GameDataBackgrounds, RecordsAndTileSets)
{
    for (const std::uint32_t layerMode : {0u, 2u}) {
        SCOPED_TRACE(layerMode);
        Game g;
        g.header.layerMode = layerMode;
        // Two page entries, so page 1 exists; the bad game at the end has none and is refused.
        g.tpages.resize(2);
        gdw::Background sky;
        sky.name = "bg_sky";
        sky.transparent = true, sky.smooth = false, sky.preload = true;
        sky.page = 1;
        g.AddBackground(sky);
        g.backgrounds.emplace_back();
        gdw::Background set;
        set.name = "ts";
        set.tileVersion = 2;
        set.tileWidth = 16, set.tileHeight = 8, set.borderX = 1, set.borderY = 2, set.columns = 4;
        // The 64-bit frame time 0x100000002 is written as low word 2 at +56, then high word 1 at
        // +60.
        set.framesPerTile = 1, set.tileCount = 2, set.frameTime = 0x100000002;
        set.frames = {0, 7};
        g.AddBackground(set);
        gdw::Output out = gdw::Write(g);
        const Bytes& f = out.bytes;
        Payload bgnd = FindChunk(f, "BGND");
        // Three slots in order: sky, the empty slot, the tile set.
        ASSERT_EQ(ReadU32(f, bgnd.at), 3u);
        EXPECT_EQ(ReadU32(f, bgnd.at + 8), 0u) << "empty slot";
        const std::uint32_t r = ReadU32(f, bgnd.at + 4);
        EXPECT_EQ(r % 4, 0u);
        EXPECT_EQ(TextAt(f, ReadU32(f, r)), "bg_sky");
        // After the name offset come transparent 1, smooth 0 and preload 1, then the offset of
        // page entry 1.
        EXPECT_EQ(ReadU32(f, r + 4), 1u);
        EXPECT_EQ(ReadU32(f, r + 8), 0u);
        EXPECT_EQ(ReadU32(f, r + 12), 1u);
        EXPECT_EQ(ReadU32(f, r + 16), out.layout.Symbol("TPAG[1]"));
        const std::uint32_t t = ReadU32(f, bgnd.at + 12);
        // The tile set names no page, so its page word is 0.
        EXPECT_EQ(ReadU32(f, t + 16), 0u) << "no page entry";
        if (layerMode == 0) {
            EXPECT_EQ(t - r, 20u) << "old-format records are five words";
            continue;
        }
        EXPECT_EQ(ReadU32(f, r + 20), 0u) << "the tile-set version only";
        // Sky's record is six words here, so the tile set's record starts 24 bytes after it.
        EXPECT_EQ(t - r, 24u);
        // From the sixth word: version 2, tile width 16, tile height 8, borders 1 and 2, 4
        // columns, 1 frame per tile, 2 tiles, then a zero word. The frame time follows at +56 and
        // the frames at +64.
        const std::int32_t words[9] = {2, 16, 8, 1, 2, 4, 1, 2, 0};
        for (int i = 0; i < 9; ++i) EXPECT_EQ(ReadI32(f, t + 20 + 4 * std::uint32_t(i)), words[i]) << "word " << i;
        EXPECT_EQ(ReadU32(f, t + 56), 2u);
        EXPECT_EQ(ReadU32(f, t + 60), 1u) << "the frame time's high word";
        EXPECT_EQ(ReadU32(f, t + 68), 7u);
    }
    Game bad;
    gdw::Background b;
    b.page = 0;
    bad.AddBackground(b);
    EXPECT_THROW(gdw::WriteBytes(bad), gdw::WriteError) << "an entry that does not exist";
}

// With a sprite and a background, BGND directly follows SPRT; a second background does not add
// BGND a second time.
TEST(GameDataBackgrounds, TheChunkJoinsTheOrderAfterTheSprites)
{
    Game g;
    g.AddSprite({});
    g.AddBackground({});
    std::vector<std::string> order = Order(g);
    const auto sprt = std::find(order.begin(), order.end(), "SPRT");
    ASSERT_NE(sprt, order.end());
    ASSERT_NE(sprt + 1, order.end());
    EXPECT_EQ(*(sprt + 1), "BGND");
    g.AddBackground({});
    order = Order(g);
    EXPECT_EQ(std::count(order.begin(), order.end(), "BGND"), 1) << "once";
}

TEST(GameDataBackgrounds, DescriptionStatement)
{
    // transparent=true and smooth=yes both parse as true, preload=false as false; "empty
    // background" makes an empty slot between the two records.
    Game g = gdw::ParseDescription("tpage width=8 height=8\n"
                                   "background bg_a page=0 transparent=true smooth=yes preload=false\n"
                                   "empty background\n"
                                   "background bg_set tile_version=2 tile_width=4 tile_height=5 border_x=1 "
                                   "border_y=2 columns=3 frames_per_tile=2 tile_count=1 frame_time=0x10000000000 "
                                   "frames=0,9\n");
    ASSERT_EQ(g.backgrounds.size(), 3u);
    const gdw::Background& a = *g.backgrounds[0];
    EXPECT_EQ(*a.name, "bg_a");
    EXPECT_EQ(a.page, 0);
    EXPECT_TRUE(a.transparent);
    EXPECT_TRUE(a.smooth);
    EXPECT_FALSE(a.preload);
    EXPECT_FALSE(g.backgrounds[1].has_value());
    const gdw::Background& set = *g.backgrounds[2];
    // A background without page= gets page -1, which the writer turns into a zero page word.
    EXPECT_EQ(set.page, -1);
    EXPECT_EQ(set.tileVersion, 2);
    EXPECT_EQ(set.tileWidth, 4);
    EXPECT_EQ(set.tileHeight, 5);
    EXPECT_EQ(set.borderX, 1);
    EXPECT_EQ(set.borderY, 2);
    EXPECT_EQ(set.columns, 3);
    EXPECT_EQ(set.framesPerTile, 2);
    EXPECT_EQ(set.tileCount, 1);
    // frame_time=0x10000000000 is 2^40, which needs more than 32 bits.
    EXPECT_EQ(set.frameTime, std::int64_t(1) << 40);
    EXPECT_EQ(set.frames, (std::vector<std::uint32_t>{0, 9}));
    const std::vector<std::string> order = Order(g);
    EXPECT_NE(std::find(order.begin(), order.end(), "BGND"), order.end());
    // A non-number in the frames list makes the parse throw.
    EXPECT_THROW(gdw::ParseDescription("background b frames=1,x\n"), std::exception);
}
