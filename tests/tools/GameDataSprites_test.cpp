// The sprite chunk (SPRT): records in their three layouts, frames pointing at
// TPAG entries, packed masks, SPRT's place in the chunk order, and the
// sprite statement of the description.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/GameDataTestUtil.h"
#include "tools/gamedata/Description.h"

using namespace gdwtest;
using gdw::Game;

TEST(GameDataSprites, RecordsFramesAndPackedMasks)
{
    Game g;
    // Two texture page entries exist, so frame indices 0 and 1 are valid.
    g.tpages.resize(2);
    gdw::Sprite s;
    s.name = "spr_bolt";
    s.width = 10, s.height = 2;
    s.bboxLeft = 1, s.bboxTop = 2, s.bboxRight = 3, s.bboxBottom = 4;
    s.xorigin = 5, s.yorigin = 1;
    s.precise = true;
    // Frame -1 has no page entry.
    s.frames = {1, -1};
    // One byte per pixel for 10 by 2; indices 0 and 8 lie in row 0, and index 19 is column 9 of
    // row 1.
    gdw::Bytes mask(20, 0);
    mask[0] = mask[8] = mask[19] = 1;
    s.masks.push_back(mask);
    g.AddSprite(s);
    // An empty sprite slot, written as a zero offset.
    g.sprites.emplace_back();
    gdw::Output out = gdw::Write(g);
    const Bytes& f = out.bytes;
    Payload sprt = FindChunk(f, "SPRT");
    ASSERT_EQ(ReadU32(f, sprt.at), 2u);
    EXPECT_EQ(ReadU32(f, sprt.at + 8), 0u) << "empty slot";
    const std::uint32_t r = ReadU32(f, sprt.at + 4);
    EXPECT_EQ(r % 4, 0u);
    EXPECT_EQ(TextAt(f, ReadU32(f, r)), "spr_bolt");
    // Width, height, then the box as left, right, bottom, top.
    const std::int32_t fixed[14] = {10, 2, 1, 3, 4, 2, 1, 0, 1, 0, 1, 5, 1, 2};
    // Words 12 and 13 hold the origin 5,1 and word 14 the frame count of 2, so the frame words
    // start at r+60.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(ReadI32(f, r + 4 + 4 * std::uint32_t(i)), fixed[i]) << "word " << i + 1;
    // A frame holds the absolute offset of its TPAG entry, which the layout's symbol lookup gives.
    EXPECT_EQ(ReadU32(f, r + 60), out.layout.Symbol("TPAG[1]")) << "frame 0 on entry 1";
    EXPECT_EQ(ReadU32(f, r + 64), 0u) << "frame 1 without an entry";
    EXPECT_EQ(ReadU32(f, r + 68), 1u) << "one mask";
    // Rows of two bytes, the first pixel in the top bit.
    const std::uint8_t packed[4] = {0x80, 0x80, 0x00, 0x40};
    // Each 10-pixel row rounds up to 16 bits: row 0 sets the top bit of both bytes, giving 0x80
    // 0x80, and column 9 of row 1 is the second bit of byte 1, giving 0x40.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f[r + 72 + std::uint32_t(i)], packed[i]) << "byte " << i;

    // A frame on an entry that does not exist, a mask of the wrong size.
    Game bad;
    gdw::Sprite b;
    b.frames = {0};
    bad.AddSprite(b);
    // With no page entries, frame 0 points nowhere and the write throws.
    EXPECT_THROW(gdw::WriteBytes(bad), gdw::WriteError);
    bad.tpages.resize(1);
    // The frame is valid now, so this throw comes from the 3-byte mask not matching width times
    // height.
    bad.sprites[0]->masks.push_back(gdw::Bytes(3, 1));
    EXPECT_THROW(gdw::WriteBytes(bad), gdw::WriteError);
}

TEST(GameDataSprites, LayoutTails)
{
    Game g;
    g.header.layerMode = 2;  // new format: playback speeds in extended records
    g.tpages.resize(1);
    gdw::Sprite count;
    count.layout = gdw::Sprite::Layout::CountWord;
    count.frames = {0, 0, 0};
    g.AddSprite(count);
    gdw::Sprite skeleton;
    skeleton.layout = gdw::Sprite::Layout::Extended;
    skeleton.kind = 2;
    skeleton.playbackSpeed = 15.0f;
    skeleton.kindData = {7, 7, 7, 7};
    g.AddSprite(skeleton);
    gdw::Output out = gdw::Write(g);
    const Bytes& f = out.bytes;
    const std::uint32_t c = out.layout.Symbol("SPRT[0]");
    // In the count-word layout a zero word comes before the frame count 3, which moves the frames
    // to c+64.
    EXPECT_EQ(ReadU32(f, c + 56), 0u);
    EXPECT_EQ(ReadU32(f, c + 60), 3u);
    EXPECT_EQ(ReadU32(f, c + 64), out.layout.Symbol("TPAG[0]"));
    const std::uint32_t k = out.layout.Symbol("SPRT[1]");
    // The extended layout puts -1 at +56, the kind at +64 and the playback speed at +68.
    EXPECT_EQ(ReadI32(f, k + 56), -1);
    EXPECT_EQ(ReadI32(f, k + 64), 2);
    EXPECT_FLOAT_EQ(ReadF32(f, k + 68), 15.0f);
    EXPECT_EQ(ReadU32(f, k + 80), 0x07070707u) << "an unread word, then the kind's data";
}

TEST(GameDataSprites, TheChunkJoinsTheOrderAfterTheSoundChunks)
{
    Game g;
    g.AddSound({});
    g.AddSprite({});
    std::vector<std::string> order = Order(g);
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(order[3], "SOND");
    // With no audio groups, SPRT comes right after SOND.
    EXPECT_EQ(order[4], "SPRT");
    g.AddSprite({});
    order = Order(g);
    EXPECT_EQ(std::count(order.begin(), order.end(), "SPRT"), 1) << "once";
}

TEST(GameDataSprites, DescriptionStatement)
{
    Game g = gdw::ParseDescription("tpage width=8 height=8\n"
                                   "tpage x=8 width=8 height=8\n"
                                   "sprite spr_ball width=8 height=8 xorigin=4 yorigin=4 bbox_right=7 bbox_bottom=7 "
                                   "mode=1 precise=true frames=1,none,0\n"
                                   "empty sprite\n"
                                   "sprite spr_dot width=2 height=1 masks=0100_0101 layout=count transparent=false\n");
    ASSERT_EQ(g.sprites.size(), 3u);
    const gdw::Sprite& ball = *g.sprites[0];
    EXPECT_EQ(*ball.name, "spr_ball");
    // none becomes -1, the same as a frame without a page entry.
    EXPECT_EQ(ball.frames, (std::vector<std::int32_t>{1, -1, 0}));
    EXPECT_EQ(ball.xorigin, 4);
    EXPECT_EQ(ball.bboxMode, 1);
    EXPECT_TRUE(ball.precise);
    EXPECT_FALSE(g.sprites[1].has_value());
    const gdw::Sprite& dot = *g.sprites[2];
    ASSERT_EQ(dot.masks.size(), 2u);
    // masks= takes width times height hex bytes per frame, split by underscores; 0101 gives the
    // second frame's two pixels.
    EXPECT_EQ(dot.masks[1], (gdw::Bytes{1, 1}));
    EXPECT_EQ(dot.layout, gdw::Sprite::Layout::CountWord);
    EXPECT_FALSE(dot.transparent);
    const std::vector<std::string> order = Order(g);
    EXPECT_NE(std::find(order.begin(), order.end(), "SPRT"), order.end());
    // Six hex digits are three bytes, which is not a whole number of 4-byte frames.
    EXPECT_THROW(gdw::ParseDescription("sprite s width=2 height=2 masks=010101\n"), std::exception)
        << "masks of whole frames only";
    // An unknown layout name is rejected.
    EXPECT_THROW(gdw::ParseDescription("sprite s layout=spiral\n"), std::exception);
}
