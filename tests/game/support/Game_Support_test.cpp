// The game-code support layer, on the fixture game (tests/game/support/fixture,
// built by cmake/Game.cmake as Corvane is): its generated code table and name
// records, and what compiled code does through the layer.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "game/support/Game.h"
#include "game/support/Game_Link.h"
#include "support/GameHarness.h"

using RunTest::RunHarness;

namespace {

class GameSupport : public testing::Test {
protected:
    // Each test starts the game itself, after changing the model if it needs to.
    void SetUp() override { RunTest::UseLinkedGame(h); }
    // A new instance of the object, its Create run.
    CInstance* Make(int32_t object) { return RunHarness::Create(object, 0, 0); }

    RunHarness h;
};

// --- The generated table and records --------------------------------------------------------

TEST_F(GameSupport, CodeTableFollowsTheDescriptionAndEveryRecordResolves)
{
    ASSERT_TRUE(h.Start());
    // Code entry i of the description is compiled function i, named as the
    // statement that made it says.
    const std::vector<std::string> expected = {"qvl_Object_obj_base_Create_0", "qvl_Object_obj_leaf_Other_10",
                                               "qvl_Script_scr_sum", "qvl_Room_rm_one_Create",
                                               "Timeline_tl_ticks_2"};
    ASSERT_EQ(Game_CodeCount(), int(expected.size()));
    ASSERT_EQ(h.game.code.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::string(Game_CodeTable()[i].name), expected[i]);
        EXPECT_EQ(*h.game.code[i].name, expected[i]);
        EXPECT_NE(Game_CodeTable()[i].function, nullptr);
    }
    const LinkDescriptor* link = Code_Link_Get();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->codeCount, Game_CodeCount());
    EXPECT_EQ(g_CodeEntryCount, Game_CodeCount());

    // hp named twice is one record; x and alarm are built-ins, the rest user
    // slots with one id each.
    EXPECT_EQ(GameVariableNamesCount, 8);
    EXPECT_EQ(link->globalSlotCount, GameVariableNamesCount);
    for (LinkNameRecord* const* r = GameVariableNames; *r; ++r) EXPECT_GE((*r)->id, 0) << (*r)->name;
    EXPECT_LT(GameVar::x.id, VARIABLE_ID_USER);
    EXPECT_LT(GameVar::alarm.id, VARIABLE_ID_USER);
    EXPECT_GE(GameVar::hp.id, VARIABLE_ID_USER);
    EXPECT_NE(GameVar::hp.id, GameVar::visits.id);
    for (LinkNameRecord* const* r = GameFunctionNames; *r; ++r) EXPECT_GE((*r)->id, 0) << (*r)->name;
}

TEST_F(GameSupport, EventsRunThroughTheTableWithInheritance)
{
    ASSERT_TRUE(h.Start());
    CInstance* leaf = Make(2);
    CCell hp = CGameCode::Slot(leaf, GameVar::hp);
    EXPECT_EQ(hp.Real(), 10) << "obj_leaf inherits obj_base's Create through obj_mid";

    PerformEventForInstance(leaf, leaf, EVENT_OTHER, 10);
    PerformEventForInstance(leaf, leaf, EVENT_OTHER, 10);
    EXPECT_EQ(CGameCode::Slot(leaf, GameVar::visits).Real(), 2);
    EXPECT_EQ(g_GameStackTraceHead, nullptr) << "every frame unlinked";
}

// --- Stack-trace frames ----------------------------------------------------------------------

void Deepest(int line)
{
    CGameFrame frame("qvl_Script_scr_third");
    frame.Line(line);
    ScriptError("bad value %d", line);
}
void Middle()
{
    CGameFrame frame("qvl_Script_scr_second");
    frame.Line(7);
    Deepest(3);
}
void Outer()
{
    CGameFrame frame("qvl_Object_obj_base_Step_0");
    frame.Line(12);
    Middle();
}

TEST_F(GameSupport, ErrorThreeFramesDeepListsEachFrame)
{
    ASSERT_TRUE(h.Start());
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the report goes to standard output
            Outer();
        },
        testing::ExitedWithCode(1),
        // The error window's text has CR LF line ends.
        "\nbad value 3\r?\n#+\r?\n-+\r?\n"
        "called from - qvl_Script_scr_third \\(line 3\\)\r?\n"
        "called from - qvl_Script_scr_second \\(line 7\\)\r?\n"
        "called from - qvl_Object_obj_base_Step_0 \\(line 12\\)\r?\n\r?\n");
}

// Leaves its frames in three ways; the head must be what it was each time.
int ReturnEarly(int depth, bool early)
{
    CGameFrame frame("qvl_Script_scr_nested");
    if (early && depth == 2) return depth;
    if (depth == 3) return depth;
    return ReturnEarly(depth + 1, early);
}
void ThrowDeep(int depth)
{
    CGameFrame frame("qvl_Script_scr_throws");
    if (depth == 3) throw std::runtime_error("out");
    ThrowDeep(depth + 1);
}

TEST_F(GameSupport, EveryExitRestoresTheStackTraceHead)
{
    ASSERT_TRUE(h.Start());
    CGameFrame outer("qvl_Object_obj_base_Step_0");
    const StackTraceNode* before = g_GameStackTraceHead;
    ASSERT_EQ(before, &outer.Node());
    EXPECT_EQ(*g_ppStackTraceHead, before) << "the runner reads the game's head";

    EXPECT_EQ(ReturnEarly(1, false), 3);
    EXPECT_EQ(g_GameStackTraceHead, before);
    EXPECT_EQ(ReturnEarly(1, true), 2);
    EXPECT_EQ(g_GameStackTraceHead, before);
    EXPECT_THROW(ThrowDeep(1), std::runtime_error);
    EXPECT_EQ(g_GameStackTraceHead, before);
    {
        CGameCode g("qvl_Script_scr_with_break", nullptr, nullptr);
        EXPECT_EQ(g_GameStackTraceHead, &g.Node());
        EXPECT_EQ(g.Node().previous, before);
    }
    EXPECT_EQ(g_GameStackTraceHead, before);
}

// --- Comparisons -------------------------------------------------------------------------------

TEST_F(GameSupport, NumbersCompareWithinTheEpsilon)
{
    ASSERT_TRUE(h.Start());
    struct Case {
        double a, b;
        bool eq, lt, gt;
    };
    const Case cases[] = {
        {0.1 + 0.2, 0.3, true, false, false},
        {1.0, 1.0 + 2e-10, false, true, false},
        {1.0 + 2e-10, 1.0, false, false, true},
        {5.0, 5.0 + 0.5e-10, true, false, false},
        {-3.0, 3.0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
        EXPECT_EQ(Game_Equal(c.a, c.b), c.eq);
        EXPECT_EQ(Game_NotEqual(c.a, c.b), !c.eq);
        EXPECT_EQ(Game_Less(c.a, c.b), c.lt);
        EXPECT_EQ(Game_Greater(c.a, c.b), c.gt);
        EXPECT_EQ(Game_LessEqual(c.a, c.b), !c.gt);
        EXPECT_EQ(Game_GreaterEqual(c.a, c.b), !c.lt);
        // The same through values.
        CValue a(c.a), b(c.b);
        EXPECT_EQ(Game_Equal(a, b), c.eq);
        EXPECT_EQ(Game_Less(a, b), c.lt);
        EXPECT_EQ(Game_Greater(a, b), c.gt);
    }
    EXPECT_FALSE(Game_Truth(0.5));
    EXPECT_TRUE(Game_Truth(0.5000001));
    EXPECT_FALSE(Game_Truth(CValue(-4)));
    EXPECT_TRUE(CValue(1).Truth());
    EXPECT_FALSE(CValue(0.5).Truth());

    // A value against a number.
    CValue winner(999);
    EXPECT_TRUE(Game_Equal(winner, 999));
    EXPECT_TRUE(Game_Greater(winner, 998.9999));
    EXPECT_TRUE(Game_Equal(CValue(0.1 + 0.2), 0.3));
    EXPECT_FALSE(Game_Equal(CValue("999"), 999)) << "a string is not a number";
    EXPECT_TRUE(Game_Equal(CValue(0), 0)) << "a literal 0 is a number";

    // Strings by their bytes; different kinds are never equal.
    EXPECT_TRUE(Game_Equal(CValue("LOCKED"), "LOCKED"));
    EXPECT_TRUE(Game_NotEqual(CValue("LOCKED"), "JOIN"));
    EXPECT_TRUE(Game_Less(CValue("abc"), CValue("abd")));
    EXPECT_FALSE(Game_Equal(CValue("0"), CValue(0)));
    EXPECT_FALSE(Game_Equal(CValue(), CValue(0)));
}

// --- Variables ---------------------------------------------------------------------------------

TEST_F(GameSupport, SelfOtherAndGlobalCellsReadAndWriteInPlace)
{
    ASSERT_TRUE(h.Start());
    CInstance* a = Make(3);
    CInstance* b = Make(3);
    CGameCode g("qvl_Object_obj_other_Step_0", a, b);
    g.Self(GameVar::tag) = "first";
    g.Other(GameVar::tag) = 2.5;
    g.Global(GameVar::total) = 3;
    g.Global(GameVar::total) += 4;
    ++g.Global(GameVar::total);
    g.Self(GameVar::hp) = g.Other(GameVar::tag);  // a cell assigned from a cell copies the value
    g.Other(GameVar::tag) = 9;
    EXPECT_STREQ(CGameCode::Slot(a, GameVar::tag).Text(), "first");
    EXPECT_EQ(CGameCode::Slot(a, GameVar::hp).Real(), 2.5);
    EXPECT_EQ(CGameCode::Slot(b, GameVar::tag).Real(), 9);
    EXPECT_EQ(CGameCode::Global(GameVar::total).Real(), 8);
    EXPECT_FALSE(CGameCode::Slot(b, GameVar::visits).IsSet());

    // A string kept in a value survives the cell's next assignment.
    CValue kept(g.Self(GameVar::tag));
    g.Self(GameVar::tag) = "second";
    EXPECT_STREQ(kept.Text(), "first");
}

TEST_F(GameSupport, ObjectTargetsReadTheFirstInstanceAndWriteEveryOne)
{
    ASSERT_TRUE(h.Start());
    CInstance* mid = Make(1);
    CInstance* leaf = Make(2);
    CInstance* other = Make(3);
    CGameCode g("qvl_Object_obj_other_Step_0", other, other);
    CGameCode::Slot(mid, GameVar::tag) = "mid";
    CGameCode::Slot(leaf, GameVar::tag) = "leaf";

    // Through the parent index: the first instance of the family is read,
    // every one is written.
    EXPECT_STREQ(g.Var(1, GameVar::tag).Text(), "mid");
    g.SetVar(0, GameVar::hp, CValue(42));
    EXPECT_EQ(CGameCode::Slot(mid, GameVar::hp).Real(), 42);
    EXPECT_EQ(CGameCode::Slot(leaf, GameVar::hp).Real(), 42);
    EXPECT_EQ(CGameCode::Slot(other, GameVar::hp).IsSet(), false) << "obj_other is not in obj_base's family";

    // Through an instance id, held in a value as game code holds it.
    CValue leafId(double(leaf->i_id));
    g.SetVar(leafId, GameVar::tag, CValue("by id"));
    EXPECT_STREQ(g.Var(leafId, GameVar::tag).Text(), "by id");
    EXPECT_STREQ(CGameCode::Slot(mid, GameVar::tag).Text(), "mid");

    // Self, other and global through the same calls.
    g.SetVar(TARGET_SELF, GameVar::visits, CValue(1));
    g.SetVar(TARGET_GLOBAL, GameVar::visits, CValue(2));
    EXPECT_EQ(CGameCode::Slot(other, GameVar::visits).Real(), 1);
    EXPECT_EQ(g.Var(TARGET_GLOBAL, GameVar::visits).Real(), 2);

    // No instance: the read is undefined (0 as a number), the write is lost.
    EXPECT_TRUE(g.Var(TARGET_NOONE, GameVar::tag).IsUndefined());
    EXPECT_EQ(g.Var(TARGET_NOONE, GameVar::tag).Real(), 0);
    g.SetVar(TARGET_NOONE, GameVar::tag, CValue(1));
    RunHarness::Destroy(leaf);
    EXPECT_TRUE(g.Var(leafId, GameVar::tag).IsUndefined()) << "a destroyed instance is no target";
}

TEST_F(GameSupport, BuiltinVariablesGoThroughTheirIndex)
{
    ASSERT_TRUE(h.Start());
    CInstance* a = Make(3);
    CInstance* b = Make(3);
    CGameCode g("qvl_Object_obj_other_Step_0", a, b);
    g.SetBuiltin(GameVar::x, 64);
    g.SetBuiltin(GameVar::alarm, 5, 2);
    EXPECT_EQ(a->i_x, 64.0f);
    EXPECT_EQ(g.Builtin(GameVar::x).Real(), 64);
    EXPECT_EQ(g.Builtin(GameVar::alarm, 2).Real(), 5);
    EXPECT_EQ(g.Builtin(GameVar::alarm, 3).Real(), -1);

    g.SetBuiltinOf(TARGET_OTHER, GameVar::x, 7);
    EXPECT_EQ(b->i_x, 7.0f);
    EXPECT_EQ(g.BuiltinOf(b->i_id, GameVar::x).Real(), 7);
    EXPECT_EQ(g.BuiltinOf(3, GameVar::x).Real(), 64) << "an object index reads its first instance";
}

TEST_F(GameSupport, UsingABuiltinAsAGameVariableIsAnError)
{
    ASSERT_TRUE(h.Start());
    CInstance* a = Make(3);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            CGameCode g("qvl_Object_obj_other_Step_0", a, a);
            g.Self(GameVar::x) = 1;
        },
        testing::ExitedWithCode(1), "Variable x is not a game variable");
}

// --- Arrays ------------------------------------------------------------------------------------

TEST_F(GameSupport, TwoDimensionalCellsPackRowAndColumn)
{
    ASSERT_TRUE(h.Start());
    CCell grid = CGameCode::Global(GameVar::grid);
    grid.Write(2, 3) = 7;
    grid.Write(0, 5) = "row zero";
    grid.Write(4) = 1.5;  // one index: row 0

    EXPECT_EQ(RValue_ArrayRowCount(grid.Get()), 3);
    EXPECT_EQ(RValue_ArrayRowLength(grid.Get(), 2), 4);
    EXPECT_EQ(RValue_ToReal(&grid.Read(2, 3)), 7);
    EXPECT_EQ(RValue_ToReal(&grid.Read(2 * 32000 + 3)), 7) << "row x 32000 + column";
    EXPECT_EQ(RValue_ToReal(&grid.Read(4)), 1.5);
    EXPECT_EQ(RValue_ToReal(&grid.Read(0, 2)), 0) << "elements made by growth are 0";

    // A copy in a value shares the array; writing through it copies the
    // array first, so the variable keeps its elements.
    CValue copy(grid);
    CCell(copy.Get()).Write(2, 3) = 8;
    EXPECT_EQ(RValue_ToReal(&copy.Read(2, 3)), 8);
    EXPECT_EQ(RValue_ToReal(&grid.Read(2, 3)), 7);
}

// --- With-blocks -------------------------------------------------------------------------------

TEST_F(GameSupport, WithOverAParentVisitsTheFamilyAndRestoresSelfAndOther)
{
    ASSERT_TRUE(h.Start());
    CInstance* caller = Make(3);
    CInstance* otherBefore = Make(3);
    CInstance* base = Make(0);
    CInstance* leaf = Make(2);
    CInstance* mid = Make(1);
    CGameCode g("qvl_Object_obj_other_Step_0", caller, otherBefore);

    std::vector<CInstance*> seen;
    for (CInstance* inst : g.With(0)) {
        EXPECT_EQ(g.self, inst);
        EXPECT_EQ(g.other, caller) << "other is the instance that entered the block";
        g.Self(GameVar::visits) = double(seen.size());
        seen.push_back(inst);
    }
    // Every instance of the family once, in the runner's with order: the
    // family list (creation order) from its last instance back.
    EXPECT_EQ(seen, (std::vector<CInstance*>{mid, leaf, base}));
    EXPECT_EQ(g.self, caller);
    EXPECT_EQ(g.other, otherBefore);
    EXPECT_EQ(CGameCode::Slot(base, GameVar::visits).Real(), 2) << "unprefixed writes went to the visited instance";

    // Left early: still restored.  Nested: the inner block's other is the
    // outer block's instance.
    for (CInstance* inst : g.With(0)) {
        for (CInstance* inner : g.With(TARGET_OTHER)) {
            EXPECT_EQ(inner, caller);
            EXPECT_EQ(g.other, inst);
        }
        EXPECT_EQ(g.self, inst);
        break;
    }
    EXPECT_EQ(g.self, caller);
    EXPECT_EQ(g.other, otherBefore);

    // Nothing to visit: the body never runs.
    int runs = 0;
    for (CInstance* inst : g.With(TARGET_NOONE)) runs += inst != nullptr;
    RunHarness::Destroy(base);
    RunHarness::Destroy(leaf);
    RunHarness::Destroy(mid);
    for (CInstance* inst : g.With(1)) runs += inst != nullptr;
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(g.self, caller);
}

// --- Calls -------------------------------------------------------------------------------------

TEST_F(GameSupport, ScriptsAndBuiltinsAreCalledWithValues)
{
    ASSERT_TRUE(h.Start());
    CInstance* a = Make(3);
    CGameCode g("qvl_Object_obj_other_Step_0", a, a);
    CValue first("12");
    CValue sum = g.Script(qvl_Script_scr_sum, first, 30);
    EXPECT_EQ(sum.Real(), 42);
    EXPECT_STREQ(first.Text(), "12") << "the script assigned to its own copy only";

    EXPECT_EQ(g.Call(GameFn::max, 3, 9.5, CValue(-1)).Real(), 9.5);

    // Through the runner's script table as well (script_execute's path).
    CValue viaTable;
    RValue one = RValue_MakeReal(1), two = RValue_MakeReal(2);
    RValue* args[] = {&one, &two};
    CallScriptFunction(a, a, viaTable.Get(), 2, 0, args);
    EXPECT_EQ(viaTable.Real(), 3);
}

TEST_F(GameSupport, RoomCreationCodeCountsTheFamilyWithAWithBlock)
{
    gdw::Room& room = *h.game.rooms[0];
    room.instances.push_back({.x = 10, .y = 10, .object = 1, .id = 100101});
    room.instances.push_back({.x = 20, .y = 10, .object = 3, .id = 100102});
    room.instances.push_back({.x = 30, .y = 10, .object = 2, .id = 100103});
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(CGameCode::Global(GameVar::total).Real(), 2) << "obj_mid and obj_leaf, not obj_other";
    EXPECT_EQ(CGameCode::Slot(h.Find(100103), GameVar::hp).Real(), 10);
}

}  // namespace
