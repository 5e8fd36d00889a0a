// Bounding boxes and the point, rectangle, ellipse, line and instance tests.

#include <gtest/gtest.h>

#include "tests/Files/Object/instance_test_support.h"
#include "support/SpriteFixtures.h"

namespace {

class InstanceCollision : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        square = SpriteFixtures::AddSolid("spr_square", 32, 32, 16, 16, tagQKRECT{0, 0, 31, 31}, 1, false);
        wide = SpriteFixtures::AddSolid("spr_wide", 64, 16, 0, 0, tagQKRECT{0, 0, 63, 15}, 1, false);
        type = AddType("obj_box");
        Object_Get(type)->m_spriteIndex = square;
    }

    static void ExpectBox(CInstance* inst, int left, int top, int right, int bottom)
    {
        inst->Compute_BoundingBox(false);
        EXPECT_EQ(inst->i_bbox.left, left);
        EXPECT_EQ(inst->i_bbox.top, top);
        EXPECT_EQ(inst->i_bbox.right, right);
        EXPECT_EQ(inst->i_bbox.bottom, bottom);
        EXPECT_FALSE(inst->i_bbox_dirty);
    }

    int square = -1, wide = -1, type = -1;
};

TEST_F(InstanceCollision, BoundingBoxes)
{
    CInstance* inst = Make(type, 100, 100);
    ExpectBox(inst, 84, 84, 115, 115);
    inst->SetImageScaleX(-1);
    ExpectBox(inst, 84, 84, 115, 115);
    inst->SetImageScaleX(2);
    ExpectBox(inst, 68, 84, 131, 115);

    CInstance* rotated = Make(type, 0, 0);
    rotated->SetSpriteIndex(wide);
    ExpectBox(rotated, 0, 0, 63, 15);
    rotated->SetImageAngle(90);
    rotated->Compute_BoundingBox(false);
    EXPECT_EQ(rotated->i_bbox.right - rotated->i_bbox.left + 1, 16) << "width and height swap";
    EXPECT_EQ(rotated->i_bbox.bottom - rotated->i_bbox.top + 1, 64);

    // No sprite: the position, truncated, whatever the R-tree option.
    for (bool rtree : {false, true}) {
        g_RTreeMode = rtree;
        CInstance* bare = Make(-1, 10.7f, 3.2f);
        ExpectBox(bare, 10, 3, 10, 3);
    }
    g_RTreeMode = false;

    // The R-tree option truncates where the box otherwise rounds.
    CInstance* half = Make(type, 100.6f, 100.6f);
    ExpectBox(half, 85, 85, 116, 116);
    g_RTreeMode = true;
    ExpectBox(half, 84, 84, 115, 115);
    g_RTreeMode = false;

    // The mask sprite gives the box when set.
    half->SetMaskIndex(wide);
    ExpectBox(half, 101, 101, 164, 116);
}

TEST_F(InstanceCollision, PointTest)
{
    CInstance* inst = Make(type, 100, 100);
    struct Case {
        float x, y;
        bool hit;
    };
    const Case cases[] = {{115, 100, true}, {115.9f, 100, true}, {116, 100, false}, {84, 84, true},
                          {83.9f, 100, false}, {100, 116, false}, {100, 115, true}};
    for (const Case& c : cases) EXPECT_EQ(inst->CollisionPoint(c.x, c.y, true), c.hit) << c.x << ", " << c.y;
    inst->i_marked = true;
    EXPECT_FALSE(inst->CollisionPoint(100, 100, false));
}

TEST_F(InstanceCollision, RectangleAndLineTests)
{
    CInstance* inst = Make(type, 100, 100);  // box 84..115
    EXPECT_TRUE(inst->CollisionRectangle(120, 120, 110, 110, true)) << "corners in any order";
    EXPECT_FALSE(inst->CollisionRectangle(116, 90, 130, 95, false));
    EXPECT_TRUE(inst->CollisionRectangle(115.5f, 90, 130, 95, false));
    EXPECT_FALSE(inst->CollisionRectangle(0, 0, 83.9f, 200, false));

    EXPECT_FALSE(inst->CollisionLine(0, 0, 80, 200, false)) << "entirely left of the box";
    EXPECT_TRUE(inst->CollisionLine(100, 0, 100, 200, false)) << "vertical through the box";
    EXPECT_TRUE(inst->CollisionLine(200, 0, 0, 200, false)) << "diagonal through the centre";
    EXPECT_FALSE(inst->CollisionLine(50, 0, 200, 60, false)) << "passes above the box";
    EXPECT_FALSE(inst->CollisionLine(0, 150, 150, 116.5f, false)) << "passes below the box";
    inst->i_marked = true;
    EXPECT_FALSE(inst->CollisionLine(100, 0, 100, 200, false));
    EXPECT_FALSE(inst->CollisionRectangle(90, 90, 100, 100, false));
}

TEST_F(InstanceCollision, EllipseTest)
{
    CInstance* inst = Make(type, 100, 100);  // box 84..115
    EXPECT_TRUE(inst->CollisionEllipse(90, 90, 110, 110, false));
    // A rectangle that overlaps the box only near its corner, where the
    // ellipse inscribed in it does not reach.
    EXPECT_TRUE(inst->CollisionRectangle(113, 113, 143, 143, false));
    EXPECT_FALSE(inst->CollisionEllipse(113, 113, 143, 143, false));
    // The same rectangle nearer: the corner (115, 115) is inside the ellipse.
    EXPECT_TRUE(inst->CollisionEllipse(104, 104, 134, 134, false));
    // Both x round alike: the rectangle test decides.
    EXPECT_TRUE(inst->CollisionEllipse(115.2f, 115.2f, 115.4f, 130, false));

    // One pixel wide after rounding (radius 0): decided by the rectangle test
    // as well, rather than by a corner test that divides by zero.
    EXPECT_TRUE(inst->CollisionRectangle(115.2f, 115.2f, 116.4f, 120, false));
    EXPECT_TRUE(inst->CollisionEllipse(115.2f, 115.2f, 116.4f, 120, false));
    EXPECT_TRUE(inst->CollisionEllipse(115.2f, 115.2f, 120, 116.4f, false));
    EXPECT_FALSE(inst->CollisionEllipse(116.2f, 80, 117.4f, 90, false));
}

TEST_F(InstanceCollision, InstanceTest)
{
    CInstance* a = Make(type, 100, 100);  // 84..115
    CInstance* b = Make(type, 132, 100);  // 116..147: touches nothing
    CInstance* c = Make(type, 131, 100);  // 115..146: shares column 115
    EXPECT_FALSE(a->Collision_Instance(a, false)) << "never with itself";
    EXPECT_FALSE(a->Collision_Instance(b, false));
    EXPECT_TRUE(a->Collision_Instance(c, false)) << "edges are inclusive";
    EXPECT_TRUE(c->Collision_Instance(a, true));
    c->i_marked = true;
    EXPECT_FALSE(a->Collision_Instance(c, false));
    CInstance* bare = Make(-1, 100, 100);
    EXPECT_FALSE(a->Collision_Instance(bare, false)) << "no sprite behind the other";
    EXPECT_FALSE(bare->Collision_Instance(a, false));
}

}  // namespace
