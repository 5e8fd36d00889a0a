/*
 * Checks the built-in variable table: the order of registration fixes each id, names match
 * exactly, and a setter's presence decides which entries can be written. Each test starts from a
 * fresh Init, which gives 207 entries, and TearDown unloads the test game. The table holds at most
 * 500 entries; a further add prints an internal error and changes nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "Files/Variable/Variable_BuiltIn.h"
#include "support/TestGame.h"

namespace {

class BuiltinVariables : public testing::Test {
protected:
    void SetUp() override { Variable_BuiltIn_Init(); }
    void TearDown() override { TestGame::Unload(); }
};

TEST_F(BuiltinVariables, OrderGivesTheIds)
{
    // 207 entries, so valid ids run 0 to 206 and 207 is the first unknown one.
    EXPECT_EQ(Variable_BuiltIn_Count(), 207);
    const struct {
        const char* name;
        int id;
    } table[] = {
        {"x", 0}, {"y", 1}, {"object_index", 13}, {"alarm", 15}, {"image_alpha", 35}, {"async_load", 51},
        {"layer", 83}, {"argument_relative", 84}, {"argument", 85}, {"argument0", 86}, {"argument15", 101},
        {"argument_count", 102}, {"room", 107}, {"background_color", 130}, {"background_colour", 132},
        {"application_surface", 200}, {"os_type", 201}, {"browser_height", 206},
    };
    for (const auto& c : table) {
        EXPECT_EQ(Variable_BuiltIn_Find(c.name), c.id) << c.name;
        EXPECT_STREQ(Variable_BuiltIn_GetName(c.id), c.name);
    }
    // The lookup is case-sensitive, and a null name gives -1.
    EXPECT_EQ(Variable_BuiltIn_Find("X"), -1);
    EXPECT_EQ(Variable_BuiltIn_Find("nothing"), -1);
    EXPECT_EQ(Variable_BuiltIn_Find(nullptr), -1);
    EXPECT_STREQ(Variable_BuiltIn_GetName(207), "<unknown built-in variable>");
    EXPECT_STREQ(Variable_BuiltIn_GetName(-1), "<unknown built-in variable>");
}

TEST_F(BuiltinVariables, BothSpellingsShareOneGetterAndSetter)
{
    for (auto pair : {std::pair{"background_color", "background_colour"},
                      std::pair{"background_showcolor", "background_showcolour"}}) {
        int a = Variable_BuiltIn_Find(pair.first), b = Variable_BuiltIn_Find(pair.second);
        // Each pair of spellings sits two ids apart and shares one getter and one setter.
        EXPECT_EQ(b - a, 2);
        EXPECT_EQ(Variable_BuiltIn_Get(a)->getter, Variable_BuiltIn_Get(b)->getter);
        EXPECT_EQ(Variable_BuiltIn_Get(a)->setter, Variable_BuiltIn_Get(b)->setter);
        EXPECT_NE(Variable_BuiltIn_Get(a)->setter, nullptr);
    }
    EXPECT_NE(Variable_BuiltIn_Get(0)->getter, Variable_BuiltIn_Get(1)->getter) << "each variable its own";
}

TEST_F(BuiltinVariables, SettableExactlyWhenStarred)
{
    for (const char* rw : {"x", "alarm", "depth", "image_single", "layer", "argument", "argument15", "room",
                           "transition_steps", "background_showcolour", "view_camera", "keyboard_string",
                           "error_occurred", "error_last"}) {
        const BuiltinVariableEntry* e = Variable_BuiltIn_Get(Variable_BuiltIn_Find(rw));
        ASSERT_NE(e, nullptr) << rw;
        EXPECT_TRUE(e->settable) << rw;
    }
    for (const char* ro : {"object_index", "id", "bbox_left", "image_number", "path_index", "async_load",
                           "phy_mass", "webgl_enabled", "argument_relative", "argument_count", "room_first",
                           "background_width", "view_current", "mouse_x", "fps", "current_time",
                           "event_action", "secure_mode", "application_surface", "os_type", "browser_width"}) {
        const BuiltinVariableEntry* e = Variable_BuiltIn_Get(Variable_BuiltIn_Find(ro));
        ASSERT_NE(e, nullptr) << ro;
        EXPECT_FALSE(e->settable) << ro;
        EXPECT_EQ(e->setter, nullptr) << ro;
    }
    for (int i = 0; i < Variable_BuiltIn_Count(); ++i) {
        const BuiltinVariableEntry* e = Variable_BuiltIn_Get(i);
        EXPECT_NE(e->getter, nullptr) << e->name;
        // For every entry, settable is true exactly when a setter exists, and each entry has a
        // getter.
        EXPECT_EQ(e->settable, e->setter != nullptr) << e->name;
    }
    EXPECT_EQ(Variable_BuiltIn_Get(207), nullptr);
}

TEST_F(BuiltinVariables, The501stIsRefusedWithAMessage)
{
    BuiltinVariableGetter g = Variable_BuiltIn_Get(0)->getter;
    // Fills the table up to 500 entries, reusing the first getter with no setter.
    for (int i = Variable_BuiltIn_Count(); i < 500; ++i)
        Variable_BuiltIn_Add(("extra" + std::to_string(i)).c_str(), g, nullptr);
    EXPECT_EQ(Variable_BuiltIn_Count(), 500);
    testing::internal::CaptureStderr();
    Variable_BuiltIn_Add("one_too_many", g, nullptr);
    // The 501st add only prints this line to stderr. The count stays 500 and the name cannot be
    // found.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "INTERNAL ERROR: Adding too many variables\n");
    EXPECT_EQ(Variable_BuiltIn_Count(), 500);
    EXPECT_EQ(Variable_BuiltIn_Find("one_too_many"), -1);
    EXPECT_STREQ(Variable_BuiltIn_GetName(499), "extra499");
}

TEST_F(BuiltinVariables, InitAgainAndFreeAll)
{
    // A second Init rebuilds the same 207 entries instead of appending to them.
    Variable_BuiltIn_Init();
    EXPECT_EQ(Variable_BuiltIn_Count(), 207);
    EXPECT_EQ(Variable_BuiltIn_Find("os_type"), 201);
    // After FreeAll the table is empty and no name is found.
    Variable_BuiltIn_FreeAll();
    EXPECT_EQ(Variable_BuiltIn_Count(), 0);
    EXPECT_EQ(Variable_BuiltIn_Find("x"), -1);
}

}  // namespace
