// Pixel-precise collisions of placed sprites and the masks that
// sprite_collision_mask makes.

#include <gtest/gtest.h>

#include "sprite_test_support.h"
#include "support/SpriteFixtures.h"

namespace {

using namespace SpriteTest;

class SpriteCollision : public SpriteTable {
protected:
    // The box of a sprite placed unscaled at (x, y).
    static tagQKRECT Box(const CSprite* s, int x, int y)
    {
        // Moves the frame's box by the position less the origin, keeping right and bottom
        // inclusive: an 8 x 8 solid with origin (0, 0) placed at (7, 0) gives {7, 0, 14, 7}.
        return tagQKRECT{x + s->m_bbox.left - s->m_xorigin, y + s->m_bbox.top - s->m_yorigin,
                         x + s->m_bbox.right - s->m_xorigin, y + s->m_bbox.bottom - s->m_yorigin};
    }
    // A w x h sprite named "solid" with origin (0, 0) and a box over every pixel, looked up by the
    // index the fixture returns; the first test checks that its masks are built.
    CSprite* Solid(int w, int h)
    {
        return Sprite_Get(SpriteFixtures::AddSolid("solid", w, h, 0, 0, tagQKRECT{0, 0, w - 1, h - 1}, 1, true));
    }
};

TEST_F(SpriteCollision, TwoSolidSquaresMeetInOneSharedColumn)
{
    CSprite* a = Solid(8, 8);
    CSprite* b = Solid(8, 8);
    ASSERT_TRUE(a->m_masksBuilt);
    // a covers columns 0 to 7. At bx 7, b covers 7 to 14 and shares column 7. At bx 8, b covers 8
    // to 15 and only touches a's edge, so only bx 7 collides.
    for (int bx : {7, 8}) {
        const tagQKRECT ba = Box(a, 0, 0), bb = Box(b, bx, 0);
        // Each sprite's arguments run: sprite, frame, box, x, y, xscale, yscale, angle.
        EXPECT_EQ(PreciseCollision(a, 0, &ba, 0, 0, 1, 1, 0, b, 0, &bb, float(bx), 0, 1, 1, 0), bx == 7) << bx;
    }
    // With boxes that overlap further than the masks reach (a box larger
    // than the frame), the masks decide.
    const tagQKRECT wide{-20, -20, 40, 40};
    // Both boxes span -20..40, so they overlap at every placement and only the masks can say no:
    // at x 8, no pixel of b lands on a.
    EXPECT_FALSE(PreciseCollision(a, 0, &wide, 0, 0, 1, 1, 0, b, 0, &wide, 8, 0, 1, 1, 0)) << "one pixel apart";
    // At (7, 7), b's pixel (0, 0) falls on a's pixel (7, 7).
    EXPECT_TRUE(PreciseCollision(a, 0, &wide, 0, 0, 1, 1, 0, b, 0, &wide, 7, 7, 1, 1, 0)) << "one shared corner";
    // With no second sprite, the result is false even though the boxes overlap.
    EXPECT_FALSE(PreciseCollision(a, 0, &wide, 0, 0, 1, 1, 0, nullptr, 0, &wide, 7, 7, 1, 1, 0));
}

TEST_F(SpriteCollision, ScaledAndRotatedMappings)
{
    // A sprite whose only solid column is column 0.
    CSprite* post = RuntimeSprite({Shape(4, 4, [](int x, int) { return x == 0; })});
    CSprite* dot = Solid(1, 1);
    const tagQKRECT all{-100, -100, 100, 100};
    // Puts the 1 x 1 dot at room pixel (px, py) with a box of that one pixel, against post under
    // the given transform and a box that covers everything.
    auto hitsAt = [&](float x, float y, float xscale, float yscale, float angle, int px, int py) {
        const tagQKRECT d{px, py, px, py};
        return PreciseCollision(post, 0, &all, x, y, xscale, yscale, angle, dot, 0, &d, float(px), float(py), 1, 1,
                                0);
    };
    // Scaled by 2 at x 10: room pixel 9 maps to -0.5, truncated to column 0.
    EXPECT_TRUE(hitsAt(10, 0, 2, 1, 0, 9, 1));
    EXPECT_TRUE(hitsAt(10, 0, 2, 1, 0, 11, 1)) << "columns 10 and 11 are column 0 doubled";
    // Pixel 12 maps to (12 - 10) / 2 = 1, which is an empty column.
    EXPECT_FALSE(hitsAt(10, 0, 2, 1, 0, 12, 1));
    EXPECT_FALSE(hitsAt(10, 0, 1, 1, 0, 9, 1)) << "unscaled, pixel 9 lies left of the frame";
    // Rotated 90 degrees counter-clockwise: the frame's rows run up the
    // screen and its column 0 is the row through the position.
    CSprite* bar = Solid(8, 4);
    // Both points sit in column 51, one beside the position. (51, 47) is 3 above it, inside the 8
    // columns that now run upward. (51, 53) is 3 below it, where the frame does not reach.
    const tagQKRECT d1{51, 47, 51, 47}, d2{51, 53, 51, 53};
    EXPECT_TRUE(PreciseCollision(bar, 0, &all, 50, 50, 1, 1, 90, dot, 0, &d1, 51, 47, 1, 1, 0));
    EXPECT_FALSE(PreciseCollision(bar, 0, &all, 50, 50, 1, 1, 90, dot, 0, &d2, 51, 53, 1, 1, 0));
}

TEST_F(SpriteCollision, SingleSpriteTests)
{
    // Column xo + 1 = 3 is the only solid one; origin (2, 0).
    CSprite* s = RuntimeSprite({Shape(6, 6, [](int x, int) { return x == 3; })}, 2, 0);
    const tagQKRECT box{-100, -100, 100, 100};
    // Mirrored: the point one pixel left of the position is column xo + 1.
    EXPECT_TRUE(s->CollisionPoint(0, &box, 20, 20, -1, 1, 0, 19, 21));
    // Mirrored, x 20 is the origin column 2, which is empty.
    EXPECT_FALSE(s->CollisionPoint(0, &box, 20, 20, -1, 1, 0, 20, 21));
    // Unmirrored, x 21 is column 20 - 20 + 2 + 1 = 3.
    EXPECT_TRUE(s->CollisionPoint(0, &box, 20, 20, 1, 1, 0, 21, 21));
    EXPECT_FALSE(s->CollisionPoint(0, &box, 20, 20, 1, 1, 0, 21, 26)) << "below the frame";
    // The frame's own box at (20, 20) with origin (2, 0): columns 18 to 23, rows 20 to 25.
    const tagQKRECT frameBox{18, 20, 23, 25};
    const tagQKRECT r1{21, 0, 30, 40}, r2{22, 0, 30, 40};
    // r1 starts at x 21 and so reaches column 3. r2 starts at x 22 and covers only columns 4 and
    // 5, which are empty.
    EXPECT_TRUE(s->CollisionRectangle(0, &frameBox, 20, 20, 1, 1, 0, &r1));
    EXPECT_FALSE(s->CollisionRectangle(0, &frameBox, 20, 20, 1, 1, 0, &r2));
    // An ellipse 1 pixel wide tests only its centre column.
    const tagQKRECT thin{21, 10, 21, 30}, thinBeside{22, 10, 22, 30}, round{16, 16, 26, 26};
    // thin lies on column 3. thinBeside lies on column 4. round is centred on x 21 and takes in
    // column 3.
    EXPECT_TRUE(s->CollisionEllipse(0, &frameBox, 20, 20, 1, 1, 0, &thin));
    EXPECT_FALSE(s->CollisionEllipse(0, &frameBox, 20, 20, 1, 1, 0, &thinBeside));
    EXPECT_TRUE(s->CollisionEllipse(0, &frameBox, 20, 20, 1, 1, 0, &round));
    // A sprite without masks: the box alone.
    CSprite* loose = RuntimeSprite({Shape(6, 6, [](int, int) { return false; })}, 0, 0, false);
    EXPECT_FALSE(loose->m_masksBuilt);
    // (50, 50) is far outside the 6 x 6 frame at (0, 0), but it lies inside the box passed in, and
    // with no masks that box is what decides.
    EXPECT_TRUE(loose->CollisionPoint(0, &box, 0, 0, 1, 1, 0, 50, 50));
    EXPECT_TRUE(loose->CollisionRectangle(0, &box, 0, 0, 1, 1, 0, &r2));
    // No frames: nothing.
    CSprite* empty = Sprite_Get(Sprite_AddEmpty());
    // A sprite with no frames reports no hit, even inside the box.
    EXPECT_FALSE(empty->CollisionPoint(0, &box, 0, 0, 1, 1, 0, 0, 0));
}

TEST_F(SpriteCollision, LinesWalkTheirLongerAxis)
{
    // One solid pixel each: (5, 1) lies on the column walk of (0,0)-(10,3)
    // only, (1, 5) on the row walk of (0,0)-(3,10) only.
    CSprite* across = RuntimeSprite({Shape(11, 11, [](int x, int y) { return x == 5 && y == 1; })});
    CSprite* down = RuntimeSprite({Shape(11, 11, [](int x, int y) { return x == 1 && y == 5; })});
    const tagQKRECT box{0, 0, 10, 10};
    EXPECT_TRUE(across->CollisionLine(0, &box, 0, 0, 1, 1, 0, 0, 0, 10, 3));
    // The column walk of the shallow line never visits (1, 5).
    EXPECT_FALSE(down->CollisionLine(0, &box, 0, 0, 1, 1, 0, 0, 0, 10, 3));
    EXPECT_TRUE(down->CollisionLine(0, &box, 0, 0, 1, 1, 0, 0, 0, 3, 10));
    EXPECT_FALSE(across->CollisionLine(0, &box, 0, 0, 1, 1, 0, 0, 0, 3, 10));
    // Rows from the end with the smaller y.
    EXPECT_TRUE(down->CollisionLine(0, &box, 0, 0, 1, 1, 0, 0, 0, 3, 10));
    // x stays 1 from y 0 to 10, which passes through down's pixel (1, 5).
    EXPECT_TRUE(down->CollisionLine(0, &box, 0, 0, 1, 1, 0, 1, 0, 1, 10)) << "vertical: a rectangle test";
    const tagQKRECT left{0, 0, 3, 10};
    // The box ends at column 3, so the walk stops before column 5.
    EXPECT_FALSE(across->CollisionLine(0, &left, 0, 0, 1, 1, 0, 0, 0, 10, 3)) << "columns inside the box only";
}

TEST_F(SpriteCollision, GeneratedMaskKinds)
{
    CSprite* s = RuntimeSprite({Shape(32, 32, [](int x, int) { return x < 4; })});
    // With the box argument 2, a rectangle of -5..100 is stored clipped to the frame, 0..31, even
    // though only columns 0 to 3 are solid; kind 1 then fills that whole box.
    s->GenerateMasks(true, 2, tagQKRECT{-5, -5, 100, 100}, 1, 0);
    EXPECT_EQ(s->m_bbox.left, 0);
    EXPECT_EQ(s->m_bbox.top, 0);
    EXPECT_EQ(s->m_bbox.right, 31);
    EXPECT_EQ(s->m_bbox.bottom, 31);
    EXPECT_EQ(s->m_bboxMode, 0) << "the mode field stays";
    int solid = 0;
    for (int i = 0; i < 32 * 32; ++i) solid += s->MaskForFrame(0)->data[i];
    EXPECT_EQ(solid, 32 * 32) << "a rectangle over the whole box";

    CSprite* e = RuntimeSprite({Shape(4, 4, [](int, int) { return true; })});
    // Kind 2 is an ellipse in the box 0..3. The notes measure from the pixel centre, x + 0.5, to
    // the box centre 1.5, over the half-size 1.5.
    e->GenerateMasks(true, 2, tagQKRECT{0, 0, 3, 3}, 2, 0);
    const uint8_t* m = e->MaskForFrame(0)->data;
    EXPECT_EQ(m[1 * 4 + 3], 0) << "(3, 1): (2 / 1.5)^2 > 1";
    EXPECT_EQ(m[1 * 4 + 2], 1) << "(2, 1)";
    // Kind 3 is a diamond in the same box, using the same distances summed rather than squared.
    e->GenerateMasks(true, 2, tagQKRECT{0, 0, 3, 3}, 3, 0);
    m = e->MaskForFrame(0)->data;
    EXPECT_EQ(m[1 * 4 + 1], 1) << "diamond centre";
    EXPECT_EQ(m[0], 0) << "diamond corner";
    EXPECT_EQ(m[1 * 4 + 2], 1) << "|1 / 1.5| < 1";
    EXPECT_EQ(m[0 * 4 + 2], 0) << "|1 / 1.5| + |1 / 1.5| > 1";
}

TEST_F(SpriteCollision, PreciseMasksMarkEveryPixelWithAlpha)
{
    // Alphas 0, 1, 128 and 255 in the four columns.
    CSprite* s = Sprite_Get(Sprite_AddEmpty());
    // The colour bits are zero, so each pixel's value is just its alpha shifted into the top byte.
    TBitmap* frame = Frame(4, 1, [](int x, int) { return uint32_t(x == 0 ? 0 : x == 1 ? 1 : x == 2 ? 128 : 255) << 24; });
    s->AddFrameFromBitmap(frame, false, false, true);
    delete frame;
    // The weights 1, 2, 4, 8 pack the four mask bytes into one number. 14 means columns 1 to 3 are
    // solid and column 0 is not. This holds for every tolerance below 0x01000000, since alpha 1
    // alone already makes the pixel 0x01000000.
    for (uint32_t tolerance : {0u, 1u, 255u, 65535u, 16777215u}) {
        s->GenerateMasks(true, 0, tagQKRECT{}, 0, tolerance);
        const uint8_t* m = s->MaskForFrame(0)->data;
        EXPECT_EQ(m[0] + 2 * m[1] + 4 * m[2] + 8 * m[3], 14) << tolerance;
    }
    s->GenerateMasks(true, 0, tagQKRECT{}, 0, 0x01000000u);
    EXPECT_EQ(s->MaskForFrame(0)->data[1], 0) << "alpha 1 is not above 0x01000000";
    EXPECT_EQ(s->MaskForFrame(0)->data[2], 1);
}

TEST_F(SpriteCollision, SharedMasksAddFrameZerosShape)
{
    CSprite* s = RuntimeSprite({Shape(3, 1, [](int x, int) { return x == 0; }),
                                Shape(3, 1, [](int x, int) { return x == 1; }),
                                Shape(3, 1, [](int x, int) { return x == 2; })});
    // With false there is still one mask per frame, but frame 2's mask also holds frame 0's pixel
    // and not frame 1's.
    s->GenerateMasks(false, 0, tagQKRECT{}, 0, 0);
    ASSERT_EQ(s->m_masks.count, 3);
    const uint8_t* m2 = s->MaskForFrame(2)->data;
    EXPECT_EQ(m2[0], 1) << "frame 0's pixel";
    EXPECT_EQ(m2[1], 0) << "not frame 1's";
    EXPECT_EQ(m2[2], 1) << "its own";
    s->GenerateMasks(true, 0, tagQKRECT{}, 0, 0);
    // With true, frame 2's mask holds only its own pixel.
    EXPECT_EQ(s->MaskForFrame(2)->data[0], 0) << "separate masks";
}

}  // namespace
