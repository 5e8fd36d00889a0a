// The instance built-in variables: one row per variable that asserts what a
// write does to the instance (or that it is refused) and what a read gives,
// then the rules that matter most on their own: alarm numbers, flags, the
// depth queue, image_single, sprite measures and the bounding box.

#include <functional>
#include <set>

#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "tests/Files/Variable/builtin_variables_test_support.h"
#include "support/SpriteFixtures.h"

namespace {

// Fixture shared by every test in this file. It adds one object type and a three-frame 32 x 16
// sprite to the BuiltinVariablesWorld, then makes one instance at (100, 50) that later tests use
// directly.
class InstanceVariables : public BuiltinVariablesWorld {
protected:
    // The base SetUp runs first, so AddType, SpriteFixtures and Make have the world they work in.
    void SetUp() override
    {
        BuiltinVariablesWorld::SetUp();
        type = AddType("obj_thing");
        // 32 x 16, origin (4, 2), box (0, 0)-(31, 15), 3 frames.
        sprite = SpriteFixtures::AddSolid("spr_thing", 32, 16, 4, 2, tagQKRECT{0, 0, 31, 15}, 3, false);
        // This instance gets no sprite here. Rows that need sprite measures or a clean box go
        // through Fresh instead.
        inst = Make(type, 100, 50);
    }

    // A fresh instance at (100, 50) with the sprite and a clean box.
    CInstance* Fresh()
    {
        CInstance* i = Make(type, 100, 50);
        i->SetSpriteIndex(sprite);
        // Computing the box here leaves i_bbox_dirty false. A row that later expects the flag set
        // therefore proves that its own write set it.
        i->Compute_BoundingBox(false);
        return i;
    }

    // Filled in by SetUp and read both by the tests and by the row lambdas that capture this.
    int type = 0;
    int sprite = 0;
    CInstance* inst = nullptr;
};

}  // namespace

// Every instance variable has a row; the table's completeness is checked too.
TEST_F(InstanceVariables, EveryVariableHasARowThatShowsItsEffect)
{
    // Pairs a built-in variable name with a check. Each check gets its own Fresh instance, so one
    // row's writes never reach another's.
    struct Row {
        const char* name;
        std::function<void(CInstance*)> check;
    };
    // A physics variable of an instance without a body: no value, the out
    // value untouched, writes refused.
    auto noBody = [](const char* name, bool settable) {
        // The check captures name and settable by value, because each row outlives the call to
        // noBody that made it.
        return [name, settable](CInstance* i) {
            const BuiltinVariableEntry* e = Variable_BuiltIn_Get(Id(name));
            // Presetting -5 lets the test see whether a refused read still wrote into the out
            // value.
            RValue out = RValue_MakeReal(-5);
            EXPECT_FALSE(e->getter(i, ARRAY_INDEX_NONE, &out)) << name;
            EXPECT_EQ(RValue_Kind(out), VALUE_REAL);
            EXPECT_EQ(out.val, -5) << "left untouched";
            // The entry's settable flag is checked too, so a read-only physics variable must
            // report itself as not settable.
            EXPECT_EQ(e->settable, settable);
            if (settable) {
                RValue v = RValue_MakeReal(1);
                EXPECT_FALSE(e->setter(i, ARRAY_INDEX_NONE, &v)) << name;
            }
        };
    };
    // A float field written and read back through the variable.
    auto floatField = [](const char* name, float CInstance::*field) {
        return [name, field](CInstance* i) {
            EXPECT_TRUE(Set(i, name, 0.1));
            // 0.1 has no exact float, so the field holds 0.1f and reads back as double(0.1f)
            // rather than 0.1. This pins the field to float width.
            EXPECT_EQ(i->*field, 0.1f) << "narrowed to float";
            EXPECT_EQ(Real(i, name), double(0.1f));
            // The string is converted to a number before it is narrowed to float.
            EXPECT_TRUE(Set(i, name, "2.5")) << "a string is converted";
            EXPECT_EQ(i->*field, 2.5f);
        };
    };

    // One row per instance variable. The loop below checks each row, then checks that the table
    // covers every id.
    const Row rows[] = {
        {"x",
         [](CInstance* i) {
             // Only x moves; y keeps its start of 50.
             EXPECT_TRUE(Set(i, "x", 12.25));
             EXPECT_EQ(i->i_x, 12.25f);
             EXPECT_EQ(i->i_y, 50.0f);
             EXPECT_TRUE(i->i_bbox_dirty) << "moving marks the box dirty";
             EXPECT_EQ(Real(i, "x"), 12.25);
         }},
        {"y",
         [](CInstance* i) {
             EXPECT_TRUE(Set(i, "y", -3.5));
             EXPECT_EQ(i->i_y, -3.5f);
             EXPECT_EQ(i->i_x, 100.0f);
             EXPECT_TRUE(i->i_bbox_dirty);
             EXPECT_EQ(Real(i, "y"), -3.5);
         }},
        {"xprevious", floatField("xprevious", &CInstance::i_xprevious)},
        {"yprevious", floatField("yprevious", &CInstance::i_yprevious)},
        {"xstart", floatField("xstart", &CInstance::i_xstart)},
        {"ystart", floatField("ystart", &CInstance::i_ystart)},
        {"hspeed",
         [](CInstance* i) {
             // vspeed -4 is set first, then hspeed 3. The speed is recomputed from both
             // components: sqrt(3*3 + 4*4) = 5.
             EXPECT_TRUE(Set(i, "vspeed", -4));
             EXPECT_TRUE(Set(i, "hspeed", 3));
             EXPECT_FLOAT_EQ(i->i_speed, 5.0f) << "speed follows the components";
             EXPECT_EQ(Real(i, "hspeed"), 3);
         }},
        {"vspeed",
         [](CInstance* i) {
             // Directions count with y growing downward: vspeed -2 with hspeed 0 points up, at 90
             // degrees.
             EXPECT_TRUE(Set(i, "vspeed", -2));
             EXPECT_FLOAT_EQ(i->i_direction, 90.0f) << "up";
             EXPECT_EQ(Real(i, "vspeed"), -2);
         }},
        {"direction",
         [](CInstance* i) {
             // Speed 2 at direction 90 gives hspeed 0 and vspeed -2. A direction of -90 is
             // normalised and reads back as 270.
             EXPECT_TRUE(Set(i, "speed", 2));
             EXPECT_TRUE(Set(i, "direction", 90));
             EXPECT_FLOAT_EQ(i->i_vspeed, -2.0f);
             EXPECT_FLOAT_EQ(i->i_hspeed, 0.0f);
             EXPECT_TRUE(Set(i, "direction", -90));
             EXPECT_FLOAT_EQ(Real(i, "direction"), 270.0);
         }},
        {"speed",
         [](CInstance* i) {
             // Direction 180, then speed 3, puts the whole speed into hspeed as -3.
             EXPECT_TRUE(Set(i, "direction", 180));
             EXPECT_TRUE(Set(i, "speed", 3));
             EXPECT_FLOAT_EQ(i->i_hspeed, -3.0f);
             EXPECT_EQ(Real(i, "speed"), 3);
         }},
        {"friction", floatField("friction", &CInstance::i_friction)},
        {"gravity", floatField("gravity", &CInstance::i_gravity)},
        {"gravity_direction", floatField("gravity_direction", &CInstance::i_gravitydir)},
        {"object_index",
         [&](CInstance* i) {
             // Reads the type from SetUp; ExpectReadOnly checks that a write is refused.
             EXPECT_EQ(Real(i, "object_index"), type);
             ExpectReadOnly(i, "object_index");
         }},
        {"id",
         [&](CInstance* i) {
             EXPECT_EQ(Real(i, "id"), i->i_id);
             ExpectReadOnly(i, "id");
         }},
        {"alarm",
         [](CInstance* i) {
             // Alarm 3 set to 2.5 stores 2, and 11 is the last alarm in range. The next test
             // covers every out-of-range index.
             EXPECT_TRUE(Set(i, "alarm", 2.5, 3));
             EXPECT_EQ(i->i_timer[3], 2) << "halves round to even";
             EXPECT_TRUE(Set(i, "alarm", 7, 11));
             EXPECT_EQ(Real(i, "alarm", 11), 7);
             EXPECT_TRUE(Set(i, "alarm", 9, 12));
             EXPECT_EQ(i->i_timer[0], 9) << "index 12 selects alarm 0";
         }},
        {"solid",
         [](CInstance* i) {
             // Flags are rounded first and then tested against zero. 0.4 rounds to 0 and clears
             // solid, which then reads back as 0.
             EXPECT_TRUE(Set(i, "solid", -0.7));
             EXPECT_TRUE(i->i_solid) << "-0.7 rounds to -1, which is non-zero";
             EXPECT_TRUE(Set(i, "solid", 0.4));
             EXPECT_FALSE(i->i_solid);
             EXPECT_EQ(Real(i, "solid"), 0);
         }},
        {"visible",
         [](CInstance* i) {
             // visible reads 1 for a stored non-zero flag, not the rounded -1 that was written.
             EXPECT_TRUE(Set(i, "visible", -0.7));
             EXPECT_TRUE(i->i_visible);
             EXPECT_EQ(Real(i, "visible"), 1);
             EXPECT_TRUE(Set(i, "visible", 0.5));
             EXPECT_FALSE(i->i_visible) << "0.5 rounds to 0";
         }},
        {"persistent",
         [](CInstance* i) {
             // 0.6 rounds to 1, so persistent is set and reads 1.
             EXPECT_TRUE(Set(i, "persistent", 0.6));
             EXPECT_TRUE(i->i_persistent);
             EXPECT_EQ(Real(i, "persistent"), 1);
         }},
        {"depth",
         [](CInstance* i) {
             // Zeroing the queue count first makes the count of 1 after one write belong to this
             // row alone.
             PendingDepthChanges.count = 0;
             EXPECT_TRUE(Set(i, "depth", -10.5));
             // The depth keeps its fraction in both the field and the read, and the instance is
             // queued once.
             EXPECT_EQ(i->i_depth, -10.5f);
             EXPECT_EQ(PendingDepthChanges.count, 1);
             EXPECT_EQ(PendingDepthChanges.items[0], i);
             EXPECT_EQ(Real(i, "depth"), -10.5);
         }},
        {"bbox_left",
         [](CInstance* i) {
             // With origin (4, 2), box (0, 0)-(31, 15) and scale 1: bbox_left = 200 - 4 + 0 = 196.
             // Reading the box after the move also clears the dirty flag.
             EXPECT_TRUE(Set(i, "x", 200));
             EXPECT_EQ(Real(i, "bbox_left"), 196) << "x minus the origin, after the move";
             EXPECT_FALSE(i->i_bbox_dirty);
             ExpectReadOnly(i, "bbox_left");
         }},
        {"bbox_right",
         [](CInstance* i) {
             // bbox_right = 200 - 4 + 31 = 227.
             EXPECT_TRUE(Set(i, "x", 200));
             EXPECT_EQ(Real(i, "bbox_right"), 227);
         }},
        {"bbox_top",
         [](CInstance* i) {
             // bbox_top = 10 - 2 + 0 = 8, with x still at 100.
             EXPECT_TRUE(Set(i, "y", 10));
             EXPECT_EQ(Real(i, "bbox_top"), 8);
         }},
        {"bbox_bottom",
         [](CInstance* i) {
             // At yscale 2 the origin and rows both double: top = 50 - 2*2 = 46, and bottom = 46 +
             // 16*2 - 1 = 77.
             EXPECT_TRUE(Set(i, "image_yscale", 2));
             EXPECT_EQ(Real(i, "bbox_bottom"), 77) << "the scale reaches the box: top 46, 32 high";
         }},
        {"sprite_index",
         [&](CInstance* i) {
             // Image 2 exists in this sprite. Switching to sprite -1, which has none, resets the
             // index to 0.
             i->i_imageindex = 2.0f;
             EXPECT_TRUE(Set(i, "sprite_index", -1));
             EXPECT_EQ(i->i_spriteindex, -1);
             EXPECT_EQ(i->i_imageindex, 0.0f) << "an image the sprite lacks starts again";
             // A fractional sprite index is truncated, so sprite + 0.9 reads back as sprite.
             EXPECT_TRUE(Set(i, "sprite_index", double(sprite) + 0.9));
             EXPECT_EQ(Real(i, "sprite_index"), sprite) << "truncated";
         }},
        {"image_index",
         [](CInstance* i) {
             // 7.5 lies past the three frames but is stored and read as given.
             EXPECT_TRUE(Set(i, "image_index", 7.5));
             EXPECT_EQ(i->i_imageindex, 7.5f) << "not wrapped";
             EXPECT_EQ(Real(i, "image_index"), 7.5);
         }},
        {"image_single",
         [](CInstance* i) {
             // image_single -1 means animating: the speed becomes 1 and the index stays at 1. A
             // frame number instead jumps to that frame and stops with speed 0.
             i->i_imageindex = 1.0f;
             EXPECT_TRUE(Set(i, "image_single", -1));
             EXPECT_EQ(i->i_imagespeed, 1.0f);
             EXPECT_EQ(i->i_imageindex, 1.0f);
             EXPECT_EQ(Real(i, "image_single"), -1) << "animating";
             EXPECT_TRUE(Set(i, "image_single", 3));
             EXPECT_EQ(i->i_imageindex, 3.0f);
             EXPECT_EQ(i->i_imagespeed, 0.0f);
             EXPECT_EQ(Real(i, "image_single"), 3);
         }},
        {"image_number",
         [](CInstance* i) {
             // The sprite's frame count, 3, readable but refusing writes.
             EXPECT_EQ(Real(i, "image_number"), 3);
             ExpectReadOnly(i, "image_number");
         }},
        {"sprite_width",
         [](CInstance* i) {
             // Sprite measures are scaled with their sign: width 32 * -2 = -64. With sprite -1 the
             // width reads 0.
             i->i_imagescalex = -2.0f;
             EXPECT_EQ(Real(i, "sprite_width"), -64);
             i->i_spriteindex = -1;
             EXPECT_EQ(Real(i, "sprite_width"), 0) << "no sprite";
         }},
        {"sprite_height",
         [](CInstance* i) {
             // Height 16 * 0.5 = 8.
             i->i_imagescaley = 0.5f;
             EXPECT_EQ(Real(i, "sprite_height"), 8);
         }},
        {"sprite_xoffset",
         [](CInstance* i) {
             // The x origin 4 is scaled: 4 * 3 = 12.
             i->i_imagescalex = 3.0f;
             EXPECT_EQ(Real(i, "sprite_xoffset"), 12);
         }},
        {"sprite_yoffset",
         [](CInstance* i) {
             // The y origin is scaled with its sign: 2 * -1 = -2. Sprite index 99 has no sprite in
             // this world and reads 0.
             i->i_imagescaley = -1.0f;
             EXPECT_EQ(Real(i, "sprite_yoffset"), -2);
             i->i_spriteindex = 99;
             EXPECT_EQ(Real(i, "sprite_yoffset"), 0);
         }},
        {"image_xscale",
         [](CInstance* i) {
             // Scale and angle writes mark the box dirty, since either changes its extent.
             EXPECT_TRUE(Set(i, "image_xscale", 2));
             EXPECT_EQ(i->i_imagescalex, 2.0f);
             EXPECT_TRUE(i->i_bbox_dirty);
         }},
        {"image_yscale",
         [](CInstance* i) {
             EXPECT_TRUE(Set(i, "image_yscale", -1));
             EXPECT_EQ(Real(i, "image_yscale"), -1);
             EXPECT_TRUE(i->i_bbox_dirty);
         }},
        {"image_angle",
         [](CInstance* i) {
             EXPECT_TRUE(Set(i, "image_angle", 45));
             EXPECT_EQ(i->i_imageangle, 45.0f);
             EXPECT_TRUE(i->i_bbox_dirty);
         }},
        {"image_alpha", floatField("image_alpha", &CInstance::i_imagealpha)},
        {"image_blend",
         [](CInstance* i) {
             // The blend is stored unsigned. 255 stays 255u, and -1 wraps so that it reads 2^32 -
             // 1.
             EXPECT_TRUE(Set(i, "image_blend", 255));
             EXPECT_EQ(i->i_imageblend, 255u);
             EXPECT_TRUE(Set(i, "image_blend", -1));
             EXPECT_EQ(Real(i, "image_blend"), 4294967295.0) << "read as unsigned";
         }},
        {"image_speed", floatField("image_speed", &CInstance::i_imagespeed)},
        {"mask_index",
         [&](CInstance* i) {
             // Unlike sprite_index, which truncates, mask_index rounds to nearest. A new mask
             // marks the box dirty.
             EXPECT_TRUE(Set(i, "mask_index", double(sprite) + 0.4));
             EXPECT_EQ(i->i_maskindex, sprite) << "rounded to nearest";
             EXPECT_TRUE(i->i_bbox_dirty);
             EXPECT_EQ(Real(i, "mask_index"), sprite);
         }},
        {"path_index",
         [](CInstance* i) {
             // With no path the index reads -1, and it cannot be set through the variable.
             EXPECT_EQ(Real(i, "path_index"), -1);
             ExpectReadOnly(i, "path_index");
         }},
        {"path_position",
         [](CInstance* i) {
             // Path positions are held to 0..1: 1.5 is stored as 1, while 0.25 is kept as is.
             EXPECT_TRUE(Set(i, "path_position", 1.5));
             EXPECT_EQ(i->i_pathposition, 1.0f) << "clamped";
             EXPECT_TRUE(Set(i, "path_position", 0.25));
             EXPECT_EQ(Real(i, "path_position"), 0.25);
         }},
        {"path_positionprevious",
         [](CInstance* i) {
             EXPECT_TRUE(Set(i, "path_positionprevious", -0.5));
             EXPECT_EQ(i->i_pathpositionprevious, 0.0f) << "clamped";
         }},
        {"path_speed",
         [](CInstance* i) {
             // path_speed has no clamp, so a negative value stays.
             EXPECT_TRUE(Set(i, "path_speed", -4));
             EXPECT_EQ(i->i_pathspeed, -4.0f);
         }},
        {"path_scale", floatField("path_scale", &CInstance::i_pathscale)},
        {"path_orientation", floatField("path_orientation", &CInstance::i_pathorientation)},
        {"path_endaction",
         [](CInstance* i) {
             // 1.6 rounds to 2 for both the field and the read.
             EXPECT_TRUE(Set(i, "path_endaction", 1.6));
             EXPECT_EQ(i->i_pathend, 2);
             EXPECT_EQ(Real(i, "path_endaction"), 2);
         }},
        {"timeline_index",
         [](CInstance* i) {
             // 3.5 rounds to 4, which is also the even neighbour.
             EXPECT_TRUE(Set(i, "timeline_index", 3.5));
             EXPECT_EQ(i->i_timelineindex, 4);
         }},
        {"timeline_position", floatField("timeline_position", &CInstance::i_timelineposition)},
        {"timeline_speed", floatField("timeline_speed", &CInstance::i_timelinespeed)},
        {"timeline_running",
         [](CInstance* i) {
             // timeline_running is set only when the rounded value is above 0, so 0.6 becomes 1
             // and sets it.
             EXPECT_TRUE(Set(i, "timeline_running", 0.4));
             EXPECT_FALSE(i->i_timelinerunning) << "0.4 rounds to 0, not above 0";
             EXPECT_TRUE(Set(i, "timeline_running", 0.6));
             EXPECT_TRUE(i->i_timelinerunning);
             EXPECT_TRUE(Set(i, "timeline_running", -0.7));
             EXPECT_FALSE(i->i_timelinerunning) << "a positive flag, unlike visible";
             EXPECT_EQ(Real(i, "timeline_running"), 0);
         }},
        {"timeline_loop",
         [](CInstance* i) {
             // Any non-zero value sets the loop flag, which reads back as 1.
             EXPECT_TRUE(Set(i, "timeline_loop", 2));
             EXPECT_TRUE(i->i_timelineloop);
             EXPECT_EQ(Real(i, "timeline_loop"), 1);
         }},
        {"async_load",
         [](CInstance* i) {
             // async_load comes from g_AsyncLoad, not from the instance. It reads -1 until that
             // global changes.
             EXPECT_EQ(Real(i, "async_load"), -1) << "outside an asynchronous dispatch";
             g_AsyncLoad = 7;
             EXPECT_EQ(Real(i, "async_load"), 7);
             ExpectReadOnly(i, "async_load");
         }},
        {"phy_rotation", noBody("phy_rotation", true)},
        {"phy_position_x", noBody("phy_position_x", true)},
        {"phy_position_y", noBody("phy_position_y", true)},
        {"phy_angular_velocity", noBody("phy_angular_velocity", true)},
        {"phy_linear_velocity_x", noBody("phy_linear_velocity_x", true)},
        {"phy_linear_velocity_y", noBody("phy_linear_velocity_y", true)},
        {"phy_speed_x", noBody("phy_speed_x", true)},
        {"phy_speed_y", noBody("phy_speed_y", true)},
        {"phy_angular_damping", noBody("phy_angular_damping", true)},
        {"phy_linear_damping", noBody("phy_linear_damping", true)},
        {"phy_bullet", noBody("phy_bullet", true)},
        {"phy_fixed_rotation", noBody("phy_fixed_rotation", true)},
        {"phy_active", noBody("phy_active", true)},
        {"phy_mass", noBody("phy_mass", false)},
        {"phy_inertia", noBody("phy_inertia", false)},
        {"phy_com_x", noBody("phy_com_x", false)},
        {"phy_com_y", noBody("phy_com_y", false)},
        {"phy_speed", noBody("phy_speed", false)},
        {"phy_dynamic", noBody("phy_dynamic", false)},
        {"phy_kinematic", noBody("phy_kinematic", false)},
        {"phy_sleeping", noBody("phy_sleeping", false)},
        {"phy_position_xprevious", noBody("phy_position_xprevious", false)},
        {"phy_position_yprevious", noBody("phy_position_yprevious", false)},
        {"phy_collision_points", noBody("phy_collision_points", false)},
        {"phy_collision_x", noBody("phy_collision_x", false)},
        {"phy_collision_y", noBody("phy_collision_y", false)},
        {"phy_col_normal_x", noBody("phy_col_normal_x", false)},
        {"phy_col_normal_y", noBody("phy_col_normal_y", false)},
        {"display_aa",
         [&](CInstance* i) {
             // A runner value read through the instance, fixed at 0 here and refusing writes.
             EXPECT_EQ(Real(i, "display_aa"), 0);
             ExpectReadOnly(i, "display_aa");
         }},
        {"delta_time",
         [](CInstance* i) {
             // delta_time reads g_StepDeltaTime unchanged.
             g_StepDeltaTime = 16667;
             EXPECT_EQ(Real(i, "delta_time"), 16667);
             ExpectReadOnly(i, "delta_time");
         }},
        {"webgl_enabled",
         [&](CInstance* i) {
             EXPECT_EQ(Real(i, "webgl_enabled"), 1);
             ExpectReadOnly(i, "webgl_enabled");
         }},
        {"layer",
         [](CInstance* i) {
             // Outside layer mode, 12.9 is truncated to 12 and kept in i_layer. No layer has id
             // 12, so the instance stays on none.
             EXPECT_EQ(Real(i, "layer"), -1) << "on no layer";
             EXPECT_TRUE(Set(i, "layer", 12.9));
             EXPECT_EQ(i->i_layer, 12) << "truncated; no such layer, so on none";
             EXPECT_FALSE(i->i_onlayer);
             EXPECT_EQ(Real(i, "layer"), -1);
         }},
    };

    // insert's second member is false for a name seen before, which catches a duplicated row.
    std::set<std::string> named;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(named.insert(row.name).second) << "one row per variable";
        // The ASSERT stops at a name the table does not know, before its check runs.
        ASSERT_GE(Variable_BuiltIn_Find(row.name), 0);
        // Ids 0 to 83 are the instance variables, so a row naming a later variable fails here.
        EXPECT_LT(Variable_BuiltIn_Find(row.name), 84) << "an instance variable";
        // Each row runs on its own instance at (100, 50) with the sprite and a clean box.
        row.check(Fresh());
    }
    // The reverse check: every id below 84 must be named by exactly one row, so adding a variable
    // to that range without a row fails.
    for (int id = 0; id < 84; ++id)
        EXPECT_EQ(named.count(Variable_BuiltIn_GetName(id)), 1u) << "no row for " << Variable_BuiltIn_GetName(id);
}

TEST_F(InstanceVariables, AlarmNumbersOutsideTheTwelveFallBackToAlarmZero)
{
    const struct {
        int32_t index;
        int alarm;
    } cases[] = {{0, 0}, {5, 5}, {11, 11}, {12, 0}, {-1, 0}, {ARRAY_INDEX_NONE, 0}, {32000 + 3, 0}};
    for (const auto& c : cases) {
        // Every timer is reset to -1, so a stray write to any other alarm shows in the loop below.
        for (int a = 0; a < INSTANCE_ALARM_COUNT; ++a) inst->i_timer[a] = -1;
        EXPECT_TRUE(Set(inst, "alarm", 40, c.index)) << c.index;
        for (int a = 0; a < INSTANCE_ALARM_COUNT; ++a)
            EXPECT_EQ(inst->i_timer[a], a == c.alarm ? 40 : -1) << "index " << c.index << " alarm " << a;
        // Reads take the same fallback, so each index reads back the 40 just written.
        EXPECT_EQ(Real(inst, "alarm", c.index), 40);
    }
}

TEST_F(InstanceVariables, DepthQueuesTheInstanceOnceAndNotForItsOwnDepth)
{
    PendingDepthChanges.count = 0;
    // Setting the field directly makes the write of 5 that follows leave the depth unchanged.
    inst->i_depth = 5.0f;
    EXPECT_TRUE(Set(inst, "depth", 5));
    EXPECT_EQ(PendingDepthChanges.count, 0) << "the current depth queues nothing";
    // 6 and then 7 change the depth twice, but the instance is queued only once.
    EXPECT_TRUE(Set(inst, "depth", 6));
    EXPECT_TRUE(Set(inst, "depth", 7));
    CInstance* other = Make(type);
    // The second instance is queued after the first, keeping the order of first changes.
    EXPECT_TRUE(Set(other, "depth", -1));
    ASSERT_EQ(PendingDepthChanges.count, 2) << "queued once however often it changes";
    EXPECT_EQ(PendingDepthChanges.items[0], inst);
    EXPECT_EQ(PendingDepthChanges.items[1], other);

    // Applying the queue empties it and reorders the active list. other, at depth -1, now comes
    // before inst at depth 7.
    UpdateActiveLists();
    EXPECT_EQ(PendingDepthChanges.count, 0);
    EXPECT_EQ(room->m_Active.first, other) << "the lower depth comes first once applied";
}

TEST_F(InstanceVariables, WithoutAnInstanceEveryInstanceVariableHasNoValue)
{
    // Every instance-variable id is called with a null instance.
    for (int id = 0; id < 84; ++id) {
        const BuiltinVariableEntry* e = Variable_BuiltIn_Get(id);
        RValue out = RValue_MakeReal(3);
        // These four read runner state, so they give a value without an instance, and their
        // setters are not tried.
        if (id == Variable_BuiltIn_Find("async_load") || id == Variable_BuiltIn_Find("display_aa") ||
            id == Variable_BuiltIn_Find("delta_time") || id == Variable_BuiltIn_Find("webgl_enabled")) {
            EXPECT_TRUE(e->getter(nullptr, ARRAY_INDEX_NONE, &out)) << e->name << " is runner state";
            continue;
        }
        EXPECT_FALSE(e->getter(nullptr, ARRAY_INDEX_NONE, &out)) << e->name;
        // The setter is null for some entries, so it is only called when present. Each present
        // setter must refuse a null instance.
        if (e->setter) {
            RValue v = RValue_MakeReal(1);
            EXPECT_FALSE(e->setter(nullptr, ARRAY_INDEX_NONE, &v)) << e->name;
        }
    }
}

TEST_F(InstanceVariables, PhysicsVariablesNeedABodyAndAWorld)
{
    // The variables that convert by the world's scale, and the collision
    // ones, need the room's world; the others only the instance's body.
    // Outside a collision the contact coordinates have no value.
    const std::set<std::string> needWorld = {
        "phy_position_x", "phy_position_y", "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x",
        "phy_speed_y", "phy_com_x", "phy_com_y", "phy_speed", "phy_position_xprevious", "phy_position_yprevious",
        "phy_collision_points", "phy_collision_x", "phy_collision_y", "phy_col_normal_x", "phy_col_normal_y"};
    const std::set<std::string> contact = {"phy_collision_x", "phy_collision_y", "phy_col_normal_x",
                                           "phy_col_normal_y"};
    // The loops rely on phy_rotation through phy_col_normal_y forming one contiguous id range.
    int first = Variable_BuiltIn_Find("phy_rotation"), last = Variable_BuiltIn_Find("phy_col_normal_y");
    auto reads = [&](int id) {
        RValue out = RValue_MakeReal(-5);
        // Every read passes index 0 and a fresh out value of -5.
        return Variable_BuiltIn_Get(id)->getter(inst, 0, &out);
    };
    // With no world on the room and no body, every physics variable fails.
    for (int id = first; id <= last; ++id) EXPECT_FALSE(reads(id)) << Variable_BuiltIn_Get(id)->name << ": no world";

    CPhysicsWorld* world = new CPhysicsWorld(0.1f, 30);
    // The world hangs on the room. With no body yet, only phy_collision_points reads.
    room->m_pPhysicsWorld = world;
    for (int id = first; id <= last; ++id) {
        std::string name = Variable_BuiltIn_Get(id)->name;
        bool collisionRead = name == "phy_collision_points";
        EXPECT_EQ(reads(id), collisionRead) << name << ": a world but no body";
    }
    CPhysicsFixture* f = PhysicsFixture_Create();
    f->SetBoxShape(1, 1);
    // Binding a 1 x 1 box fixture gives inst a body, and the test requires a result of 0 before
    // going on.
    ASSERT_EQ(world->BindFixture(f, inst, 0, 0), 0);
    // The fixture is deleted straight after binding, and the reads below show that the body
    // remains.
    PhysicsFixture_Delete(f->m_id);
    for (int id = first; id <= last; ++id) {
        std::string name = Variable_BuiltIn_Get(id)->name;
        // With a body and a world, everything reads except the four contact variables, since no
        // collision is under way.
        EXPECT_EQ(reads(id), !contact.count(name)) << name << ": a body in a world";
    }
    // Taking the world off the room: the needWorld set fails, which includes the contact ones. The
    // rest read from the body alone.
    room->m_pPhysicsWorld = nullptr;
    for (int id = first; id <= last; ++id) {
        std::string name = Variable_BuiltIn_Get(id)->name;
        EXPECT_EQ(reads(id), !needWorld.count(name)) << name << ": a body, the world out of reach";
    }
    // The world is put back on the room once the checks are done.
    room->m_pPhysicsWorld = world;
}

namespace {

// Layer mode: instances live on layers; automatic layers are made for depths.
class LayerVariables : public InstanceVariables {
protected:
    // Layer mode is switched on before the base SetUp, so the SetUp instance is created on an
    // automatic layer.
    void SetUp() override
    {
        g_LayerMode = true;
        InstanceVariables::SetUp();
    }
    // The base teardown runs before the layer pools are freed, and the mode is switched off so the
    // global does not carry into other tests.
    void TearDown() override
    {
        InstanceVariables::TearDown();
        Layer_FreePools();
        g_LayerMode = false;
    }

    // A layer the game named, with an id and a depth.
    CLayer* Named(int32_t id, int32_t depth)
    {
        // Layer_InsertByDepth keeps the room's layer list ordered by depth. The first/last checks
        // below rely on that.
        CLayer* l = Layer_PoolTakeLayer();
        l->m_id = id;
        l->m_depth = depth;
        Layer_InsertByDepth(room, l);
        return l;
    }
    int LayerCount() const { return room->m_Layers.m_Count; }
};

}  // namespace

TEST_F(LayerVariables, LayerReadsOnlyALayerTheGameNamed)
{
    // The automatic layer exists and is dynamic, yet layer reads -1, because only layers the game
    // named are reported.
    ASSERT_TRUE(inst->i_onlayer) << "a new instance goes to the automatic layer of its depth";
    CLayer* automatic = Layer_FindById(room, inst->i_layer);
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(automatic->m_dynamic);
    int32_t automaticId = automatic->m_id;
    EXPECT_EQ(Real(inst, "layer"), -1) << "an automatic layer reads as none";

    CLayer* named = Named(500, 40);
    // 500.7 is truncated to 500, and the instance moves onto that layer as its one element.
    EXPECT_TRUE(Set(inst, "layer", 500.7));
    EXPECT_EQ(inst->i_layer, 500);
    EXPECT_TRUE(inst->i_onlayer);
    EXPECT_EQ(named->m_elements.m_Count, 1);
    EXPECT_EQ(Real(inst, "layer"), 500);
    // The automatic layer it left is now empty and is removed, so its id is no longer found.
    EXPECT_EQ(Layer_FindById(room, automaticId), nullptr) << "the automatic layer it left, now empty, is gone";

    // 777 names no layer: the instance leaves the named layer and is on none, though i_layer keeps
    // 777.
    EXPECT_TRUE(Set(inst, "layer", 777));
    EXPECT_EQ(named->m_elements.m_Count, 0) << "off the named layer";
    EXPECT_FALSE(inst->i_onlayer);
    EXPECT_EQ(inst->i_layer, 777) << "keeps the value that named no layer";
    EXPECT_EQ(Real(inst, "layer"), -1);
}

TEST_F(LayerVariables, DepthMovesTheInstanceToTheLayerOfItsNewDepth)
{
    // The second instance, made at the default depth, shares the automatic layer of depth 0.
    CInstance* mate = Make(type);
    int32_t shared = inst->i_layer;
    ASSERT_EQ(mate->i_layer, shared) << "both on the automatic layer of depth 0";

    // Sharing a layer: the instance alone moves to the automatic layer of
    // its new depth.
    EXPECT_TRUE(Set(inst, "depth", 10.9));
    // 10.9 is truncated to 10 and a new dynamic layer is made for it. The mate stays behind, and
    // the depth change is also queued.
    CLayer* ten = Layer_FindById(room, inst->i_layer);
    ASSERT_NE(ten, nullptr);
    EXPECT_NE(inst->i_layer, shared);
    EXPECT_EQ(ten->m_depth, 10) << "the truncated depth";
    EXPECT_TRUE(ten->m_dynamic);
    EXPECT_EQ(mate->i_layer, shared);
    EXPECT_TRUE(PendingDepthChanges.Contains(inst));

    // Alone on an automatic layer, moving onto the depth of another: the two
    // merge into one.
    EXPECT_TRUE(Set(mate, "depth", 10));
    // The mate, now alone on the shared layer, joins the existing depth-10 layer, and the emptied
    // shared layer is removed.
    EXPECT_EQ(mate->i_layer, inst->i_layer) << "folded into the layer already at depth 10";
    EXPECT_EQ(ten->m_elements.m_Count, 2);
    EXPECT_EQ(Layer_FindById(room, shared), nullptr);

    // Alone on a named layer: the whole layer goes to the new depth.
    CLayer* named = Named(600, 5);
    // lone is moved onto named layer 600 so that it is that layer's only element.
    CInstance* lone = Make(type);
    EXPECT_TRUE(Set(lone, "layer", 600));
    // Because it is alone, the whole layer moves to depth 30, keeping id 600, and is re-sorted to
    // the end of the list.
    EXPECT_TRUE(Set(lone, "depth", 30));
    EXPECT_EQ(lone->i_layer, 600);
    EXPECT_EQ(named->m_depth, 30);
    EXPECT_EQ(room->m_Layers.m_pLast, named) << "the deepest layer comes last";
    // At -50 the layer becomes the shallowest and is re-sorted to the front.
    EXPECT_TRUE(Set(lone, "depth", -50));
    EXPECT_EQ(named->m_depth, -50);
    EXPECT_EQ(room->m_Layers.m_pFirst, named) << "and the shallowest first";
    // The count is taken so the next write can be shown to create no layer: -50.5 truncates to the
    // same -50.
    int count = LayerCount();
    EXPECT_TRUE(Set(lone, "depth", -50.5));
    EXPECT_EQ(named->m_depth, -50) << "the same truncated depth moves no layer";
    EXPECT_EQ(LayerCount(), count);
}
