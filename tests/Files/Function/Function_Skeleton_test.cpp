// The skeleton built-ins called by an instance whose sprite is not a
// skeleton sprite and with sprites that hold no skeleton: registration, the
// results without a skeleton, the argument checks and the reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Skeleton.h"
#include "Files/Graphics_API/CommonOpenGL/gl_builtin_test_support.h"
#include "Files/Support/DS_List.h"
#include "support/SpriteFixtures.h"
#include "tests/Files/Function/game_test_support.h"

namespace {

using GameTest::CallAs;
using GameTest::GArg;

class SkeletonBuiltins : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        Code_Function_Free();
        InitSkeletonFunctions();
        ReleaseLastError();
        sprite = SpriteFixtures::AddSolid("spr_box", 8, 8, 0, 0, tagQKRECT{0, 0, 7, 7}, 1, false);
        type = AddType("obj_box");
        self = Make(type);
        self->i_spriteindex = sprite;
        self->i_imageindex = 3.0f;
    }
    void TearDown() override
    {
        ReleaseLastError();
        Code_Function_Free();
        InstanceWorld::TearDown();
    }
    GameTest::GResult Call(const char* name, std::initializer_list<GArg> args = {})
    {
        return CallAs(self, nullptr, name, args, RValue_MakeUndefined());
    }
    std::string Text(const char* name, std::initializer_list<GArg> args = {})
    {
        GameTest::GResult r = Call(name, args);
        return r.Kind() == VALUE_STRING ? r.v.pRefString->m_pString : "<not a string>";
    }
    double Real(const char* name, std::initializer_list<GArg> args = {})
    {
        GameTest::GResult r = Call(name, args);
        EXPECT_EQ(r.Kind(), uint32_t(VALUE_REAL)) << name;
        return r.Real();
    }
    int32_t sprite = -1, type = -1;
    CInstance* self = nullptr;
};

TEST_F(SkeletonBuiltins, RegisteredInOrderWithTheirCounts)
{
    const std::vector<std::pair<std::string, int>> expected = {
        {"skeleton_animation_set", 1},    {"skeleton_animation_set_ext", 2},    {"skeleton_animation_get", 0},
        {"skeleton_animation_get_ext", 1}, {"skeleton_animation_get_duration", 1}, {"skeleton_animation_clear", 1},
        {"skeleton_animation_mix", 3},    {"skeleton_skin_set", 2},             {"skeleton_skin_get", 2},
        {"skeleton_attachment_set", 2},   {"skeleton_attachment_get", 2},       {"skeleton_attachment_create", 1},
        {"skeleton_collision_draw_set", 1}, {"skeleton_bone_data_get", 2},      {"skeleton_bone_data_set", 2},
        {"skeleton_bone_state_get", 2},   {"skeleton_bone_state_set", 2},       {"draw_skeleton", 11},
        {"draw_skeleton_time", 11},       {"draw_skeleton_instance", 4},        {"draw_skeleton_collision", 9},
        {"skeleton_animation_list", 2},   {"skeleton_skin_list", 2},            {"skeleton_slot_data", 2},
    };
    ExpectRegistered(expected);
}

TEST_F(SkeletonBuiltins, WithoutASkeletonNothingHappens)
{
    EXPECT_EQ(Real("skeleton_animation_set", {"walk"}), 0.0);
    EXPECT_EQ(self->i_imageindex, 3.0f) << "image_index stays";
    EXPECT_EQ(Text("skeleton_animation_get"), "");
    EXPECT_EQ(Text("skeleton_animation_get_ext", {1}), "");
    EXPECT_EQ(Text("skeleton_skin_get"), "");
    EXPECT_EQ(Text("skeleton_attachment_get", {"hand"}), "");
    EXPECT_EQ(Real("skeleton_animation_get_duration", {"walk"}), 0.0);
    EXPECT_EQ(Real("skeleton_animation_clear", {0}), 0.0);
    const struct {
        const char* name;
        std::initializer_list<GArg> args;
    } minusOne[] = {
        {"skeleton_animation_set_ext", {"walk", 1}},
        {"skeleton_animation_mix", {"walk", "run", 0.5}},
        {"skeleton_skin_set", {"red"}},
        {"skeleton_attachment_set", {"hand", "sword"}},
        {"skeleton_attachment_set", {"hand", double(sprite)}},
        {"skeleton_attachment_create", {"a", sprite, 0, 0, 0, 1, 1, 0}},
        {"skeleton_collision_draw_set", {1}},
        {"skeleton_bone_data_get", {"root", 0}},
        {"skeleton_bone_data_set", {"root", 0}},
        {"skeleton_bone_state_get", {"root", 0}},
        {"skeleton_bone_state_set", {"root", 0}},
        {"draw_skeleton", {sprite, "walk", "", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}},
        {"draw_skeleton_time", {sprite, "walk", "", 0.5, 0, 0, 1, 1, 0, 0xFFFFFF, 1}},
        {"draw_skeleton_collision", {sprite, "walk", 0, 0, 0, 1, 1, 0, 0xFFFFFF}},
    };
    for (auto& c : minusOne) EXPECT_EQ(Real(c.name, c.args), -1.0) << c.name;
    // An ordinary sprite draws nothing and reports nothing.
    EXPECT_EQ(TakeReportedError(), "");
}

TEST_F(SkeletonBuiltins, TooFewArgumentsAreReportedNotRead)
{
    EXPECT_EQ(Real("skeleton_attachment_create", {"a", sprite, 0, 0, 0, 1, 1}), -1.0);
    EXPECT_EQ(TakeReportedError(), "skeleton_attachment_create() - wrong number of arguments");
    EXPECT_EQ(Real("draw_skeleton_instance", {self->i_id, "walk", "", 0}), -1.0);
    EXPECT_EQ(TakeReportedError(), "draw_skeleton_instance() - wrong number of arguments");
    EXPECT_EQ(Real("skeleton_bone_data_get", {"root"}), -1.0);
    EXPECT_EQ(TakeReportedError(), "skeleton_bone_data_get() - wrong number of arguments");
}

TEST_F(SkeletonBuiltins, DrawingAnInstanceNamesWhatIsMissing)
{
    std::string out = Capture([&] {
        EXPECT_EQ(Real("draw_skeleton_instance", {123456, "walk", "", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}), -1.0);
    });
    EXPECT_EQ(out, "skeleton_draw_instance: could not find specified instance 123456\n");
    out = Capture([&] { Real("draw_skeleton_instance", {-5, "walk", "", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}); });
    EXPECT_EQ(out, "skeleton_draw_instance: could not find specified instance -5\n");
    out = Capture([&] { Real("draw_skeleton_instance", {self->i_id, "walk", "", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1}); });
    EXPECT_EQ(out, "skeleton_draw_instance: specified instance " + std::to_string(self->i_id) +
                       " does not have skeleton data\n");
    EXPECT_EQ(TakeReportedError(), "");
}

TEST_F(SkeletonBuiltins, ListsNeedASkeletonSprite)
{
    const int list = DsList_Create();
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"skeleton_animation_list", "skeleton_animation_list: Sprite is not a Skeleton"},
        {"skeleton_skin_list", "skeleton_skin_list: Sprite is not a Skeleton"},
        {"skeleton_slot_data", "skeleton_slot_map: Sprite is not a Skeleton"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Real(c.name, {sprite, list}), -1.0);
        EXPECT_EQ(TakeReportedError(), c.message);
        EXPECT_EQ(Real(c.name, {9999, list}), -1.0);
        EXPECT_EQ(TakeReportedError(), c.message) << "a sprite that does not exist";
    }
    EXPECT_EQ(DsList_Get(list)->Size(), 0);
    DsList_Destroy(list);
}

}  // namespace
