/*
 * Tests the built-in function registry. Code_Function_Add appends a name, routine and argument
 * count, Code_Function_Find searches by name and Code_Function_GetEntry reads by index. Find also
 * reaches scripts and extensions, which one test loads through the test game. TearDown unloads the
 * game, and each test expects its first Add to land at id 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Extension/Extension_Main.h"
#include "support/ExtensionTestLib.h"
#include "Files/Script/Script_Main.h"
#include "support/TestGame.h"

namespace {

// The three routines only write distinct results, so table entries can be told apart by their
// routine pointer.
void RoutineA(RValue* r, CInstance*, CInstance*, int, RValue*) { r->val = 1; }
void RoutineB(RValue* r, CInstance*, CInstance*, int, RValue*) { r->val = 2; }
void RoutineC(RValue* r, CInstance*, CInstance*, int, RValue*) { r->val = 3; }

class FunctionRegistry : public testing::Test {
protected:
    void TearDown() override { TestGame::Unload(); }
};

// Capacity grows in steps of 500. The first 500 entries fit the first block, and the 501st raises
// it to 1000. Ids handed out before the growth stay valid.
TEST_F(FunctionRegistry, TableGrowsBy500AndKeepsEarlierIds)
{
    Code_Function_Add("first", RoutineA, 2);
    EXPECT_EQ(Code_Function_Capacity(), 500);
    for (int i = 1; i < 500; ++i) Code_Function_Add(("f" + std::to_string(i)).c_str(), RoutineB, 0);
    EXPECT_EQ(Code_Function_Capacity(), 500);
    Code_Function_Add("f500", RoutineC, -1);
    EXPECT_EQ(Code_Function_Count(), 501);
    EXPECT_EQ(Code_Function_Capacity(), 1000);

    int id = -1;
    ASSERT_TRUE(Code_Function_Find("first", &id));
    EXPECT_EQ(id, 0);
    ASSERT_TRUE(Code_Function_Find("f500", &id));
    EXPECT_EQ(id, 500);
    const char* name = nullptr;
    BuiltinRoutine routine = nullptr;
    int argc = 0;
    Code_Function_GetEntry(0, &name, &routine, &argc);
    EXPECT_STREQ(name, "first");
    EXPECT_EQ(routine, RoutineA);
    EXPECT_EQ(argc, 2);
    Code_Function_GetEntry(500, &name, &routine, &argc);
    EXPECT_EQ(routine, RoutineC);
    EXPECT_EQ(argc, -1);
}

// Find returns the first entry with a name, so the second "dup" at id 1 is never found. Replace
// changes only that first entry's routine. Unknown or null names change nothing and add no entry.
TEST_F(FunctionRegistry, FirstRegistrationOfANameWinsAndReplaceChangesIt)
{
    Code_Function_Add("dup", RoutineA, 1);
    Code_Function_Add("dup", RoutineB, 1);
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("dup", &id));
    EXPECT_EQ(id, 0);

    Code_Function_Replace("dup", RoutineC);
    EXPECT_EQ(Code_Function_Table()[0].routine, RoutineC);
    EXPECT_EQ(Code_Function_Table()[1].routine, RoutineB);
    Code_Function_Replace("missing", RoutineA);
    Code_Function_Replace(nullptr, RoutineA);
    EXPECT_EQ(Code_Function_Count(), 2);
    EXPECT_EQ(Code_Function_Table()[0].routine, RoutineC);
}

// A miss sets the id to -1. The preset 7 before each call makes that write visible.
TEST_F(FunctionRegistry, LookupIsExactAndCaseSensitive)
{
    Code_Function_Add("draw_text", RoutineA, 3);
    int id = 7;
    EXPECT_FALSE(Code_Function_Find("Draw_Text", &id));
    EXPECT_EQ(id, -1);
    id = 7;
    EXPECT_FALSE(Code_Function_Find("draw_tex", &id));
    EXPECT_EQ(id, -1);
    id = 7;
    EXPECT_FALSE(Code_Function_Find("", &id));
    EXPECT_EQ(id, -1);
    id = 7;
    EXPECT_FALSE(Code_Function_Find(nullptr, &id));
    EXPECT_EQ(id, -1);
}

// A script name wins over an extension or built-in of the same name, and an extension wins over a
// built-in. Ids are a range base plus the position in that range. "both" is script 1, so it gets
// FUNCTION_ID_SCRIPT + 1. "ext_and_builtin" is extension 1, so it gets FUNCTION_ID_EXTENSION + 1.
// "only_builtin" was the third built-in added, so it gets 2.
TEST_F(FunctionRegistry, ScriptThenExtensionThenBuiltin)
{
    Code_Function_Add("both", RoutineA, 0);
    Code_Function_Add("ext_and_builtin", RoutineA, 0);
    Code_Function_Add("only_builtin", RoutineA, 0);
    ASSERT_TRUE(RunnerTest::LoadExtensionNames({"other_ext", "ext_and_builtin", "both"}));
    TestGame::Image image = TestGame::BuildScriptImage({{"unrelated", 0}, {"both", 0}});
    ASSERT_TRUE(Script_Load(image.Scpt(), image.scptSize, image.Span()));

    int id = -1;
    ASSERT_TRUE(Code_Function_Find("both", &id));
    EXPECT_EQ(id, FUNCTION_ID_SCRIPT + 1);
    ASSERT_TRUE(Code_Function_Find("ext_and_builtin", &id));
    EXPECT_EQ(id, FUNCTION_ID_EXTENSION + 1);
    ASSERT_TRUE(Code_Function_Find("only_builtin", &id));
    EXPECT_EQ(id, 2);
}

// Indexes below 0, or at or past the count, leave all three outputs untouched.
TEST_F(FunctionRegistry, GetEntryOutsideTheTableLeavesTheOutputs)
{
    Code_Function_Add("one", RoutineA, 1);
    const char* name = "kept";
    BuiltinRoutine routine = RoutineB;
    int argc = 42;
    for (int index : {-1, 1, 100000}) {
        Code_Function_GetEntry(index, &name, &routine, &argc);
        EXPECT_STREQ(name, "kept");
        EXPECT_EQ(routine, RoutineB);
        EXPECT_EQ(argc, 42);
    }
}

// An 80-character name is stored cut to 63 characters, and Find matches the cut name.
TEST_F(FunctionRegistry, LongNamesAreKeptTo63Characters)
{
    std::string longName(80, 'a');
    Code_Function_Add(longName.c_str(), RoutineA, 0);
    EXPECT_EQ(strlen(Code_Function_Table()[0].name), 63u);
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(std::string(63, 'a').c_str(), &id));
    EXPECT_EQ(id, 0);
}

// Free drops the entries and their storage, so capacity returns to 0 and the next Add starts again
// at id 0.
TEST_F(FunctionRegistry, FreeEmptiesTheTable)
{
    Code_Function_Add("one", RoutineA, 1);
    Code_Function_Free();
    EXPECT_EQ(Code_Function_Count(), 0);
    EXPECT_EQ(Code_Function_Capacity(), 0);
    int id = 0;
    EXPECT_FALSE(Code_Function_Find("one", &id));
    Code_Function_Add("two", RoutineA, 1);
    EXPECT_TRUE(Code_Function_Find("two", &id));
    EXPECT_EQ(id, 0);
}

}  // namespace
