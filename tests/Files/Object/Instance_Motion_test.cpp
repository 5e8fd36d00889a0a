// Motion, image and path state of an instance.

#include <gtest/gtest.h>

#include "tests/Files/Object/instance_test_support.h"
#include "support/SpriteFixtures.h"

namespace {

class InstanceMotion : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        inst = Make(-1, 100, 100);
    }
    CInstance* inst = nullptr;
};

// Each case sets hspeed then vspeed and checks the derived polar values. For (3, -4) the speed is
// sqrt(9 + 16) = 5 and the direction is atan2(4, 3) = 53.13 degrees, because a negative vspeed
// points up the screen. For (-3, 4) it is 180 + 53.13 = 233.13. A zero vector gives direction 0.
TEST_F(InstanceMotion, SpeedAndDirectionFollowTheComponents)
{
    struct Case {
        float hspeed, vspeed, speed, direction;
    };
    const Case cases[] = {
        {3, -4, 5, 53.130102f},  // up and to the right
        {0, 2, 2, 270},
        {0, -2, 2, 90},
        {-1, 0, 1, 180},
        {0, 0, 0, 0},
        {-3, 4, 5, 233.130102f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hspeed << ", " << c.vspeed);
        inst->i_hspeed = inst->i_vspeed = 0.5f;  // so that both setters store
        inst->SetHspeed(c.hspeed);
        inst->SetVspeed(c.vspeed);
        EXPECT_NEAR(inst->i_speed, c.speed, 1e-5);
        EXPECT_NEAR(inst->i_direction, c.direction, 1e-3);
        // Each component setter leaves the bounding box flagged for recomputation.
        EXPECT_TRUE(inst->i_bbox_dirty);
    }
}

TEST_F(InstanceMotion, DirectionIsNormalisedAndComponentsSnapped)
{
    struct Case {
        float set, stored;
    };
    // Stored directions fall in [0, 360): a full turn such as 720 or 360 maps to 0, and -720.5 + 3
    // * 360 = 359.5.
    for (Case c : {Case{-90, 270}, Case{720, 0}, Case{360, 0}, Case{-720.5f, 359.5f}, Case{45, 45}}) {
        inst->SetDirection(c.set);
        EXPECT_FLOAT_EQ(inst->i_direction, c.stored) << c.set;
    }
    inst->SetDirection(90);
    inst->SetSpeed(1);
    EXPECT_EQ(inst->i_hspeed, 0.0f) << "the tiny cosine is snapped";
    // vspeed is the negated sine, because y grows downward: direction 90 with speed 1 gives
    // exactly -1.
    EXPECT_EQ(inst->i_vspeed, -1.0f);
    inst->SetSpeed(2);
    EXPECT_EQ(inst->i_vspeed, -2.0f);
    // AddMotion(0, 2) adds a vector of length 2 at direction 0 to (0, -2). That gives (2, -2),
    // which puts the direction at 45.
    inst->AddMotion(0, 2);
    EXPECT_FLOAT_EQ(inst->i_hspeed, 2);
    EXPECT_NEAR(inst->i_direction, 45, 1e-4);
}

TEST_F(InstanceMotion, FrictionAndGravity)
{
    inst->SetDirection(30);
    inst->SetSpeed(0.3f);
    inst->i_friction = 0.5f;
    // A friction of 0.5 exceeds the speed of 0.3, so the speed stops at zero instead of turning
    // negative.
    inst->ApplyFrictionGravity();
    EXPECT_EQ(inst->i_speed, 0.0f);
    EXPECT_EQ(inst->i_hspeed, 0.0f);
    EXPECT_EQ(inst->i_vspeed, 0.0f);
    EXPECT_FLOAT_EQ(inst->i_direction, 30) << "the direction is kept";

    inst->SetSpeed(2);
    inst->ApplyFrictionGravity();
    // The friction of 0.5 is taken from a speed of 2, leaving 1.5.
    EXPECT_FLOAT_EQ(inst->i_speed, 1.5f);
    EXPECT_FLOAT_EQ(inst->i_direction, 30);

    CInstance* falling = Make(-1);
    falling->i_gravity = 1;
    // Gravity 1 along the default gravity direction of 270 adds one unit of downward vspeed.
    falling->ApplyFrictionGravity();
    EXPECT_FLOAT_EQ(falling->i_vspeed, 1);
    EXPECT_NEAR(falling->i_hspeed, 0.0f, 1e-7) << "the components are not snapped";
    EXPECT_FLOAT_EQ(falling->i_direction, 270);
    EXPECT_FLOAT_EQ(falling->i_speed, 1);
}

TEST_F(InstanceMotion, SpriteChangeResetsAnImageIndexBeyondItsFrames)
{
    // Two sprites that differ only in frame count, 4 and 6.
    int four = SpriteFixtures::AddSolid("spr_four", 8, 8, 0, 0, tagQKRECT{0, 0, 7, 7}, 4, false);
    int six = SpriteFixtures::AddSolid("spr_six", 8, 8, 0, 0, tagQKRECT{0, 0, 7, 7}, 6, false);
    inst->i_imageindex = 5.5f;
    inst->SetSpriteIndex(six);
    // 5.5 is below six frames, so the image index is kept.
    EXPECT_FLOAT_EQ(inst->i_imageindex, 5.5f);
    EXPECT_EQ(inst->GetImageNumber(), 6);
    inst->SetSpriteIndex(four);
    // 5.5 is not below four frames, so the index resets to 0.
    EXPECT_FLOAT_EQ(inst->i_imageindex, 0);
    inst->i_imageindex = 2;
    // An index with no sprite is still stored. It reports zero frames, so any image index resets.
    inst->SetSpriteIndex(99);
    EXPECT_EQ(inst->i_spriteindex, 99);
    EXPECT_FLOAT_EQ(inst->i_imageindex, 0);
    EXPECT_EQ(inst->GetImageNumber(), 0);
}

TEST_F(InstanceMotion, PathPositionsAreClamped)
{
    // Path positions are clamped to the range [0, 1].
    inst->SetPathPosition(-0.2f);
    EXPECT_FLOAT_EQ(inst->i_pathposition, 0);
    inst->SetPathPosition(1.7f);
    EXPECT_FLOAT_EQ(inst->i_pathposition, 1);
    inst->SetPathPositionPrevious(0.4f);
    EXPECT_FLOAT_EQ(inst->i_pathpositionprevious, 0.4f);
}

// The straight path makes each step exact: a path speed of s advances the position by s / 100.
class PathFollowing : public InstanceMotion {
protected:
    void SetUp() override
    {
        InstanceMotion::SetUp();
        // A straight path of length 100 from (0, 0) to (100, 0).
        path = AddOpenPath({{0, 0, 100}, {100, 0, 100}});
    }
    int path = -1;
};

TEST_F(PathFollowing, StartingAPath)
{
    // Arguments are path, speed -2, scale 1, orientation 0, absolute placement and end action 0.
    inst->SetPath(path, -2, 1, 0, false, 0);
    EXPECT_FLOAT_EQ(inst->i_x, 100) << "an absolute path with negative speed starts at its end";
    EXPECT_FLOAT_EQ(inst->i_y, 0);
    EXPECT_FLOAT_EQ(inst->i_pathposition, 1);
    EXPECT_FLOAT_EQ(inst->i_pathxstart, 0);

    CInstance* other = Make(-1, 7, 8);
    // A negative scale is refused, so no path is set. An unknown path index at 281 is refused the
    // same way.
    other->SetPath(path, 1, -1, 0, false, 0);
    EXPECT_EQ(other->i_pathindex, -1);
    EXPECT_FLOAT_EQ(other->i_x, 7) << "a negative scale does not move the instance";
    other->SetPath(12345, 1, 1, 0, false, 0);
    EXPECT_EQ(other->i_pathindex, -1);
    // With relative placement the path origin becomes the instance's own position (7, 8), and the
    // instance stays put.
    other->SetPath(path, 4, 1, 0, true, 0);
    EXPECT_FLOAT_EQ(other->i_pathxstart, 7);
    EXPECT_FLOAT_EQ(other->i_pathystart, 8);
    EXPECT_FLOAT_EQ(other->i_x, 7);
}

TEST_F(PathFollowing, AStepMovesThePositionAndLeavesNoSpeed)
{
    // Speed 10 on length 100 advances 0.1 per step. Starting from (100, 100), the 10-unit step
    // rotated by 90 lowers y to 90 and leaves x at 100. SetSpeed(5) shows that ordinary speed is
    // discarded by the step.
    inst->SetPath(path, 10, 1, 90, true, 0);
    inst->SetSpeed(5);
    EXPECT_FALSE(inst->AdvancePath());
    EXPECT_FLOAT_EQ(inst->i_pathposition, 0.1f);
    // Oriented by 90 degrees: the path's +x runs up the screen.
    EXPECT_NEAR(inst->i_x, 100, 1e-4);
    EXPECT_NEAR(inst->i_y, 90, 1e-4);
    EXPECT_EQ(inst->i_speed, 0.0f);
    EXPECT_EQ(inst->i_hspeed, 0.0f);
    EXPECT_EQ(inst->i_vspeed, 0.0f);
    EXPECT_NEAR(inst->i_direction, 90, 1e-3) << "along the step";
}

TEST_F(PathFollowing, EndActions)
{
    struct Case {
        int action;
        float position;    // after the step that passes the end
        float speed;       // path speed afterwards
        int pathIndex;     // -1 when the path ended
    };
    // From 0.95 a step of 0.1 overshoots by 0.05. Action 0 stops at 1 and clears the path. Actions
    // 1 and 2 wrap to 0.05. Action 3 reflects to 0.95 and negates the speed. Action 7 gives the
    // same result as 0.
    const Case cases[] = {
        {0, 1.0f, 10, -1},
        {1, 0.05f, 10, 0},
        {2, 0.05f, 10, 0},
        {3, 0.95f, -10, 0},
        {7, 1.0f, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        CInstance* walker = Make(-1);
        walker->SetPath(path, 10, 1, 0, true, c.action);
        walker->i_pathposition = 0.95f;
        EXPECT_TRUE(walker->AdvancePath()) << "the end is reported";
        EXPECT_NEAR(walker->i_pathposition, c.position, 1e-5);
        EXPECT_FLOAT_EQ(walker->i_pathspeed, c.speed);
        EXPECT_EQ(walker->i_pathindex, c.pathIndex < 0 ? -1 : path);
        if (c.action == 2) {
            EXPECT_FLOAT_EQ(walker->i_pathxstart, 100) << "the origin moved on";
        }
        if (c.action == 0) {
            EXPECT_FLOAT_EQ(walker->i_x, 100);
            EXPECT_FALSE(walker->AdvancePath()) << "reported once";
        }
    }
    // With no path speed an end is reached without being reported.
    CInstance* still = Make(-1);
    still->SetPath(path, 0, 1, 0, true, 0);
    // A zero path speed never moves the position, so no end is reported.
    EXPECT_FALSE(still->AdvancePath());
}

}  // namespace
