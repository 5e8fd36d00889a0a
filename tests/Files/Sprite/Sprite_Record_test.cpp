// The sprite record: SPRT records in their layouts, stored masks and their
// expansion, the bounding radius and box, frame indexes, textures and page
// entries of run-time frames, and damaged records.

#include <gtest/gtest.h>

#include <cstring>

#include "Files/Graphics/GR_Texture.h"
#include "Files/Skeleton/SkeletonData.h"
#include "Files/Skeleton/SkeletonSprite.h"
#include "sprite_test_support.h"
#include "support/SpriteFixtures.h"
#include "tools/gamedata/SkeletonPayload.h"

namespace {

using namespace SpriteTest;

// A 32 x 32 game-data sprite with origin (16, 16) on three page entries, the
// last frame's offset 0.
gdw::Sprite Ship()
{
    gdw::Sprite s;
    s.name = "spr_ship";
    // At 32 x 32 with the origin at (16, 16) every corner lies 16 pixels away on each axis, so the
    // expected bounding radius is ceil(sqrt(16² + 16²)) = ceil(22.63) = 23.
    s.width = 32, s.height = 32;
    s.xorigin = 16, s.yorigin = 16;
    s.bboxLeft = 2, s.bboxTop = 3, s.bboxRight = 29, s.bboxBottom = 30;
    s.bboxMode = 2;
    s.precise = true;
    // Frames 0 and 1 point at page entries 0 and 1; the -1 is written as offset 0, which the
    // record test expects to load as a frame with no page entry.
    s.frames = {0, 1, -1};
    return s;
}

// Builds a game with `count` page entries of 32 x 32 pixels, uncropped, so each frame of Ship can
// point at its own entry.
gdw::Game WithPages(int count)
{
    gdw::Game g;
    for (int i = 0; i < count; ++i) {
        gdw::TPageEntry e;
        // Entries sit side by side, entry i at x = 32 i: with a count of 2 they start at x 0 and
        // 32.
        e.x = int16_t(32 * i), e.width = 32, e.height = 32, e.cropWidth = e.fullWidth = 32;
        e.cropHeight = e.fullHeight = 32;
        g.tpages.push_back(e);
    }
    return g;
}

// A mask of w x h bytes set where `solid` holds.
gdw::Bytes Mask(int w, int h, const std::function<bool(int, int)>& solid)
{
    // One byte per pixel in row-major order, byte y * w + x. For 32 x 32 with `x < 16` the first
    // 16 bytes of every row are 1 and the other 16 are 0.
    gdw::Bytes m(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m[size_t(y * w + x)] = solid(x, y) ? 1 : 0;
    return m;
}

// SpriteTable supplies Load, At and console, which the tests below use to write a game, find its
// symbols and read its messages.
class SpriteRecord : public SpriteTable {};

TEST_F(SpriteRecord, AClassicRecordWithThreeFramesSharesItsOneMask)
{
    gdw::Game g = WithPages(2);
    gdw::Sprite s = Ship();
    s.masks.push_back(Mask(32, 32, [](int x, int) { return x < 16; }));  // the left half
    g.AddSprite(s);
    // A default sprite entry holds a slot but no sprite. The count is therefore 2, while slot 1
    // does not exist and is named "<undefined>".
    g.sprites.emplace_back();  // an empty slot
    ASSERT_TRUE(Load(g)) << console.Text();

    ASSERT_EQ(Sprite_GetCount(), 2);
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_STREQ(Sprite_GetName(1), "<undefined>");
    CSprite* sp = Sprite_Get(0);
    ASSERT_NE(sp, nullptr);
    EXPECT_STREQ(sp->m_pName, "spr_ship");
    EXPECT_EQ(Sprite_Find("spr_ship"), 0);
    EXPECT_EQ(sp->m_kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(sp->m_numFrames, 3);
    EXPECT_EQ(sp->m_width, 32);
    EXPECT_EQ(sp->m_radius, 23) << "ceil of 22.63";
    // Stored left, right, bottom, top: read into {left, top, right, bottom}.
    EXPECT_EQ(sp->m_bbox.left, 2);
    EXPECT_EQ(sp->m_bbox.top, 3);
    EXPECT_EQ(sp->m_bbox.right, 29);
    EXPECT_EQ(sp->m_bbox.bottom, 30);
    EXPECT_EQ(sp->m_bboxMode, 2);
    EXPECT_TRUE(sp->m_precise);
    // The page entries are the game data's own records, shared.
    EXPECT_EQ(sp->GetTPageEntry(0), reinterpret_cast<const QKTPageEntry*>(At("TPAG[0]")));
    EXPECT_EQ(sp->GetTPageEntry(1), reinterpret_cast<const QKTPageEntry*>(At("TPAG[1]")));
    EXPECT_EQ(sp->GetTPageEntry(2), nullptr) << "offset 0: no entry";
    // A game-data frame answers GetTexture with its page entry's address as an intptr_t, not a
    // texture id.
    EXPECT_EQ(sp->GetTexture(1), reinterpret_cast<intptr_t>(At("TPAG[1]"))) << "the entry's address";
    EXPECT_TRUE(sp->SharesPageEntries());

    // The mask stays packed until the first precise test.
    EXPECT_FALSE(sp->m_masksBuilt);
    EXPECT_EQ(sp->m_storedMaskCount, 1);
    // BuildMasks expands the one packed mask; until it is called, m_masksBuilt stays false.
    sp->BuildMasks();
    ASSERT_TRUE(sp->m_masksBuilt);
    EXPECT_FALSE(sp->m_sepMasks);
    // One stored mask for three frames leaves m_sepMasks false, so every frame's lookup returns
    // the same mask.
    EXPECT_EQ(sp->MaskForFrame(1), sp->MaskForFrame(0));
    EXPECT_EQ(sp->MaskForFrame(2), sp->MaskForFrame(0));
    // Frames 1 and 2 test mask 0: a 1 x 1 solid sprite meets the left half
    // only.
    const int32_t dot = SpriteFixtures::AddSolid("dot", 1, 1, 0, 0, tagQKRECT{0, 0, 0, 0}, 1, true);
    CSprite* d = Sprite_Get(dot);
    // The box covers the whole image placed at (100, 100) with origin (16, 16): 100 - 16 = 84 up
    // to 84 + 31 = 115 on both axes.
    const tagQKRECT shipBox{84, 84, 115, 115};  // placed at (100, 100)
    for (int frame : {1, 2}) {
        // The left point lands on image column 90 - 84 = 6, which is inside the solid half (x <
        // 16). The right point lands on column 110 - 84 = 26, which is empty, so only the first
        // call reports a hit.
        const tagQKRECT left{90, 100, 90, 100}, right{110, 100, 110, 100};
        EXPECT_TRUE(PreciseCollision(sp, frame, &shipBox, 100, 100, 1, 1, 0, d, 0, &left, 90, 100, 1, 1, 0))
            << "frame " << frame;
        EXPECT_FALSE(PreciseCollision(sp, frame, &shipBox, 100, 100, 1, 1, 0, d, 0, &right, 110, 100, 1, 1, 0))
            << "frame " << frame;
    }
}

TEST_F(SpriteRecord, OneStoredMaskPerFrameAndTheBitsOfARow)
{
    gdw::Game g = WithPages(3);
    gdw::Sprite s;
    s.name = "spr_ten";
    s.width = 10, s.height = 2;
    s.frames = {0, 1, 2};
    // Mask f is empty except for one pixel at (7 + f, 1). Frame 0 therefore has pixel 7, frame 1
    // pixel 8 and frame 2 pixel 9.
    for (int f = 0; f < 3; ++f) s.masks.push_back(Mask(10, 2, [f](int x, int y) { return y == 1 && x == 7 + f; }));
    g.AddSprite(s);
    ASSERT_TRUE(Load(g));
    // Rows of 2 bytes: pixel 8 of the second row is bit 7 of its second
    // byte.
    const uint8_t* packed = Sprite_Get(0)->m_pStoredMasks;
    ASSERT_NE(packed, nullptr);
    // Ten pixels pack into ceil(10 / 8) = 2 bytes a row, so each two-row mask takes 4 bytes. Mask
    // 1 starts at byte 4, its row 0 at 4 + 2, and its row 1 second byte at 4 + 3.
    EXPECT_EQ(packed[4 + 2], 0x00) << "mask 1, row 0";
    EXPECT_EQ(packed[4 + 3], 0x80) << "mask 1, row 1: pixel 8";
    CSprite* sp = Sprite_Get(0);
    sp->BuildMasks();
    // Three stored masks for three frames set m_sepMasks, so each frame gets its own expanded
    // mask.
    EXPECT_TRUE(sp->m_sepMasks);
    for (int f = 0; f < 3; ++f) {
        const CMask* m = sp->MaskForFrame(f);
        // Expanded masks use one byte per pixel: 10 x 2 = 20 bytes, with row 1 starting at byte
        // 10.
        ASSERT_EQ(m->size, 20);
        for (int x = 0; x < 10; ++x) EXPECT_EQ(m->data[10 + x], x == 7 + f ? 1 : 0) << "frame " << f << " x " << x;
    }
    // With 3 frames, -1 wraps to 2 and 4 wraps to 4 mod 3 = 1.
    EXPECT_EQ(sp->MaskForFrame(-1), sp->MaskForFrame(2)) << "negative frames count from the end";
    EXPECT_EQ(sp->MaskForFrame(4), sp->MaskForFrame(1));
}

TEST_F(SpriteRecord, LayoutsByFormat)
{
    struct Case {
        const char* what;
        bool newFormat;
        gdw::Sprite::Layout layout;
        int32_t kind;
        int32_t frames;  // expected
        float speed;     // expected playback speed
    } cases[] = {
        {"classic", false, gdw::Sprite::Layout::Classic, 0, 2, 30.0f},
        {"count word, new format", true, gdw::Sprite::Layout::CountWord, 0, 2, 30.0f},
        {"count word, old format: the count is 0", false, gdw::Sprite::Layout::CountWord, 0, 0, 30.0f},
        {"extended bitmap, new format", true, gdw::Sprite::Layout::Extended, 0, 2, 12.5f},
        {"extended bitmap, old format: no frame list", false, gdw::Sprite::Layout::Extended, 0, 0, 30.0f},
        {"extended, unknown kind", true, gdw::Sprite::Layout::Extended, 7, 0, 12.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gdw::Game g = WithPages(2);
        g.header.layerMode = c.newFormat ? 2 : 0;
        gdw::Sprite s = Ship();
        s.frames = {0, 1};
        s.layout = c.layout;
        s.kind = c.kind;
        s.playbackSpeed = 12.5f;
        s.playbackSpeedType = 1;
        g.AddSprite(s);
        // The global layer mode is set to the same format as the header before each load.
        g_LayerMode = c.newFormat;
        ASSERT_TRUE(Load(g)) << console.Text();
        const CSprite* sp = Sprite_Get(0);
        EXPECT_EQ(sp->m_numFrames, c.frames);
        EXPECT_EQ(sp->m_playbackSpeed, c.speed);
        EXPECT_EQ(sp->m_kind, c.kind);
        // Page entries are checked only for cases that read both frames.
        if (c.frames == 2) {
            EXPECT_EQ(sp->GetTPageEntry(1), reinterpret_cast<const QKTPageEntry*>(At("TPAG[1]")));
        }
    }
}

TEST_F(SpriteRecord, ASkeletonRecordHasEveryFrameAndItsBlock)
{
    gdw::Game g;
    g.header.layerMode = 2;
    gdw::Sprite s = Ship();
    s.layout = gdw::Sprite::Layout::Extended;
    s.kind = 2;
    s.frames.clear();
    // A skeleton of one bone, no atlas text, four bytes of image (16 x 8).
    s.kindData = gdw::SkeletonKindData(R"({"bones": [{"name": "root"}]})", "", gdw::Bytes{1, 2, 3, 4}, 16, 8);
    g.AddSprite(s);
    g_LayerMode = true;
    ASSERT_TRUE(Load(g)) << console.Text();
    const CSprite* sp = Sprite_Get(0);
    EXPECT_EQ(sp->m_kind, SPRITE_KIND_SKELETON);
    // A skeleton sprite reports the largest int32 as its frame count and gets no page-entry table.
    EXPECT_EQ(sp->m_numFrames, 2147483647);
    EXPECT_EQ(sp->m_ppTPE, nullptr);
    ASSERT_NE(sp->m_pSkeleton, nullptr);
    EXPECT_TRUE(sp->m_pSkeleton->IsValid());
    EXPECT_EQ(sp->m_pSkeleton->m_pSkeletonData->bonesCount, 1);
    // Textures and page entries are for images only: nothing is made for
    // the skeleton's frame count.
    Sprite_InitTextures();
    EXPECT_EQ(sp->m_textures.count, 0);
    EXPECT_EQ(sp->GetTexture(5), -1);
}

TEST_F(SpriteRecord, DamagedRecordsFailTheLoadCleanly)
{
    // Each case damages the written file through WriteOptions.postProcess, using the Layout to
    // find chunk payloads and symbols. The load must then fail with the general damage message
    // plus the message naming the part that was hit.
    struct Case {
        const char* what;
        std::function<void(gdw::Bytes&, const gdw::Layout&)> damage;
        const char* message;
    } cases[] = {
        {"record offset past the end",
         [](gdw::Bytes& b, const gdw::Layout& l) {
             // The SPRT payload starts with a count word, so payload + 4 is record 0's offset; it
             // is moved 8 bytes past the end of the file.
             const uint32_t at = l.Find("SPRT")->payload + 4, v = uint32_t(b.size() + 8);
             memcpy(&b[at], &v, 4);
         },
         "sprite record 0"},
        {"a page entry outside the file",
         [](gdw::Bytes& b, const gdw::Layout& l) {
             // Points the word at record offset 60 at the file's last 4 bytes, too few for a page
             // entry.
             const uint32_t at = l.Symbol("SPRT[0]") + 60, v = uint32_t(b.size() - 4);
             memcpy(&b[at], &v, 4);
         },
         "page entry 0"},
        {"a page entry at an odd offset",
         [](gdw::Bytes& b, const gdw::Layout& l) {
             // Points the same word one byte past a real page entry, so the entry is refused for
             // its alignment, not its range.
             const uint32_t at = l.Symbol("SPRT[0]") + 60, v = l.Symbol("TPAG[0]") + 1;
             memcpy(&b[at], &v, 4);
         },
         "page entry 0"},
        {"a frame count past the file",
         [](gdw::Bytes& b, const gdw::Layout& l) {
             // A frame count of 0x10000000 promises far more offset words than the file holds.
             const uint32_t at = l.Symbol("SPRT[0]") + 56, v = 0x10000000u;
             memcpy(&b[at], &v, 4);
         },
         "frame list"},
        {"masks past the end",
         [](gdw::Bytes& b, const gdw::Layout& l) {
             const uint32_t at = l.Symbol("SPRT[0]") + 60 + 12, v = 100000u;
             memcpy(&b[at], &v, 4);
         },
         "masks"},
        {"a name outside the file",
         [](gdw::Bytes& b, const gdw::Layout& l) {
             // The record's first word is the name offset; it is moved 100 bytes beyond the file.
             const uint32_t at = l.Symbol("SPRT[0]"), v = uint32_t(b.size() + 100);
             memcpy(&b[at], &v, 4);
         },
         "name of sprite 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gdw::Game g = WithPages(2);
        g.AddSprite(Ship());
        console.Clear();
        gdw::WriteOptions options;
        options.postProcess = c.damage;
        EXPECT_FALSE(Load(g, options));
        EXPECT_NE(console.Text().find("The game data file is damaged"), std::string::npos) << console.Text();
        EXPECT_NE(console.Text().find(c.message), std::string::npos) << console.Text();
        // Empties the table so the next case's load starts from nothing.
        Sprite_Clear();
    }
    // A chunk whose count promises more offsets than it holds.
    const uint8_t chunk[8] = {5, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(Sprite_Load(chunk, sizeof chunk, GameDataSpan{chunk, sizeof chunk}));
}

TEST(SpriteRadius, DistanceToTheFarthestCornerRoundedUp)
{
    struct Case {
        int32_t w, h, xo, yo, radius;
    } cases[] = {{32, 32, 16, 16, 23}, {10, 10, 0, 0, 15}, {1, 1, 0, 0, 2}, {8, 6, 4, 3, 5}, {0, 0, 0, 0, 0},
                 {4, 4, -3, 0, 9}};
    for (const Case& c : cases)
        EXPECT_EQ(Sprite_BoundingRadius(c.w, c.h, c.xo, c.yo), c.radius) << c.w << "x" << c.h << " at " << c.xo;
}

TEST_F(SpriteRecord, FrameIndexesWrapBothWays)
{
    CSprite s;
    s.m_numFrames = 4;
    // Indexes wrap like a non-negative modulo: -1 gives 3, 9 gives 9 - 8 = 1, -8 gives 0, and with
    // 3 frames 7 gives 1.
    EXPECT_EQ(s.FrameIndex(-1), 3);
    EXPECT_EQ(s.FrameIndex(9), 1);
    EXPECT_EQ(s.FrameIndex(-8), 0);
    s.m_numFrames = 3;
    EXPECT_EQ(s.FrameIndex(7), 1);
}

TEST_F(SpriteRecord, BoxModesOfRuntimeFrames)
{
    // Two frames whose opaque pixels span x 2..5 and x 4..9 (rows 1..2 and
    // 3..6).
    CSprite* s = RuntimeSprite({Shape(12, 8, [](int x, int y) { return x >= 2 && x <= 5 && y >= 1 && y <= 2; }),
                                Shape(12, 8, [](int x, int y) { return x >= 4 && x <= 9 && y >= 3 && y <= 6; })});
    // Automatic mode 0 takes the union of the frames' opaque spans: x 2..5 with 4..9 gives 2..9,
    // and y 1..2 with 3..6 gives 1..6.
    EXPECT_EQ(s->m_bboxMode, 0);
    EXPECT_EQ(s->m_bbox.left, 2);
    EXPECT_EQ(s->m_bbox.top, 1);
    EXPECT_EQ(s->m_bbox.right, 9);
    EXPECT_EQ(s->m_bbox.bottom, 6);
    // An explicit box is ignored while the mode is automatic.
    s->SetBoundingBox(tagQKRECT{0, 0, 1, 1});
    EXPECT_EQ(s->m_bbox.right, 9) << "not in manual mode";
    s->SetBoundingBoxMode(3);
    EXPECT_EQ(s->m_bboxMode, 0) << "no mode 3";
    // Mode 1 takes the full image: right 11 and bottom 7 are the last column and row of 12 x 8.
    s->SetBoundingBoxMode(1);
    EXPECT_EQ(s->m_bbox.right, 11);
    EXPECT_EQ(s->m_bbox.bottom, 7);
    s->SetBoundingBoxMode(2);
    // In mode 2 the given box is stored as passed, including a left edge of -4 outside the image.
    s->SetBoundingBox(tagQKRECT{-4, 0, 100, 1});
    EXPECT_EQ(s->m_bbox.left, -4) << "no clamping";
    // Not transparent, automatic: the full image.
    s->m_bboxMode = 0;
    s->m_transparent = false;
    s->ComputeBoundingBox();
    EXPECT_EQ(s->m_bbox.left, 0);
    EXPECT_EQ(s->m_bbox.right, 11);
    // Frames with no opaque pixel keep the inverted box.
    CSprite* clear = RuntimeSprite({Shape(5, 4, [](int, int) { return false; })});
    EXPECT_EQ(clear->m_bbox.left, 4);
    EXPECT_EQ(clear->m_bbox.right, 0);
}

TEST_F(SpriteRecord, RuntimeFramesOwnTexturesAndWholePageEntries)
{
    // Both frames are 100 x 50. The first is fully opaque; the second is opaque only in columns
    // 0..9.
    CSprite* s = RuntimeSprite({Shape(100, 50, [](int, int) { return true; }),
                                Shape(100, 50, [](int x, int) { return x < 10; })});
    ASSERT_EQ(s->m_textures.count, 2);
    ASSERT_TRUE(s->m_ownsTPE);
    for (int f = 0; f < 2; ++f) {
        const QKTPageEntry* e = s->GetTPageEntry(f);
        ASSERT_NE(e, nullptr);
        // Each owned page entry is eleven 16-bit words that cover the whole 100 x 50 image, with
        // the frame's texture id in the last word.
        const int16_t expected[11] = {0, 0, 100, 50, 0, 0, 100, 50, 100, 50, int16_t(s->m_textures.items[f])};
        EXPECT_EQ(memcmp(e, expected, sizeof expected), 0) << "frame " << f;
        EXPECT_TRUE(GR_TPageEntry_IsLive(e)) << "registered as a live entry";
        EXPECT_EQ(s->GetTexture(f), s->m_textures.items[f]) << "a run-time frame answers its texture id";
    }
    // With page entries, right is one past the last stored column: 99 + 1 = 100. A frame outside
    // 0..1 gives an empty box.
    const tagQKRECT b = s->GetFrameBounds(1);
    EXPECT_EQ(b.right, 100) << "with page entries: one past the stored image";
    EXPECT_EQ(s->GetFrameBounds(2).right, 0) << "outside the frames";
    // GetFrameBitmap returns a new bitmap that the caller deletes. Unlike mask lookups, it does
    // not wrap -1 and answers null instead.
    TBitmap* copy = s->GetFrameBitmap(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 100);
    delete copy;
    EXPECT_EQ(s->GetFrameBitmap(-1), nullptr);
    const QKTPageEntry* first = s->GetTPageEntry(0);
    // Precise and transparent: masks from the alpha.
    ASSERT_TRUE(s->m_masksBuilt);
    // Frame 1 is opaque for x < 10, so row 0 has byte 9 set and byte 10 clear.
    EXPECT_EQ(s->MaskForFrame(1)->data[9], 1);
    EXPECT_EQ(s->MaskForFrame(1)->data[10], 0);
    // Turning precision off drops the built masks.
    s->SetPrecise(false);
    EXPECT_FALSE(s->m_masksBuilt);
    // Clear frees the owned page entries and resets the sprite to its defaults: no frames, width
    // 1, precise, and no texture.
    s->Clear();
    EXPECT_FALSE(GR_TPageEntry_IsLive(first)) << "freed with the sprite";
    EXPECT_EQ(s->m_numFrames, 0);
    EXPECT_EQ(s->m_width, 1);
    EXPECT_TRUE(s->m_precise);
    EXPECT_EQ(s->GetTexture(0), -1);
}

}  // namespace
