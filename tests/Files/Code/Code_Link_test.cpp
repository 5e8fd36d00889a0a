/*
 * Tests how the runner links a compiled test game. Loading resolves the game's variable and
 * function name records to ids, installs the game's stack-trace head and code table, and Unload
 * undoes all of it. The fixture runs headless in compiled-code mode. TearDown unloads, turns
 * compiled-code mode back on and clears the bytecode source, because some tests change these
 * globals. Later tests build CCode entries, the creation-code list and local-argument scopes, and
 * one switches to bytecode mode so entries come from the bytecode source.
 */
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "support/TestGame.h"

namespace {

using TestGame::record;

class CompiledLink : public testing::Test {
protected:
    void SetUp() override
    {
        g_Headless = true;
        g_CompiledCodeMode = true;
    }
    void TearDown() override
    {
        TestGame::Unload();
        g_CompiledCodeMode = true;
        Code_SetBytecodeSource(nullptr);
    }
};

// Linking prints nothing, even for an unknown function name, which gets -1. User variables count
// up from 100000, and two records of one name share a slot. A built-in variable keeps its built-in
// id. Scripts count from 100000, so scr_trace as script 2 gets 100002. The first extension
// function gets 500000, and built-in functions stay below 100000.
TEST_F(CompiledLink, NamesGetBuiltinUserScriptExtensionAndBuiltinFunctionIds)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(TestGame::Load());
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "") << "an unknown function name is resolved silently";

    EXPECT_EQ(TestGame::var_x.id, 0);
    EXPECT_EQ(TestGame::var_score.id, Variable_BuiltIn_Find("score"));
    EXPECT_LT(TestGame::var_score.id, 9999);
    EXPECT_EQ(TestGame::var_hp.id, 100000);
    EXPECT_EQ(TestGame::var_ammo.id, 100001);
    EXPECT_EQ(TestGame::var_hp_again.id, TestGame::var_hp.id) << "two records of one name share the slot";
    EXPECT_EQ(Code_Variable_GetUserCount(), 2);

    EXPECT_EQ(TestGame::fn_scr_add.id, 100000);
    EXPECT_EQ(TestGame::fn_scr_trace.id, 100002);
    EXPECT_EQ(TestGame::fn_ext_ping.id, 500000);
    int tgLog = -1, scriptExecute = -1;
    ASSERT_TRUE(Code_Function_Find("tg_log", &tgLog));
    EXPECT_EQ(TestGame::fn_tg_log.id, tgLog);
    EXPECT_LT(tgLog, 100000);
    ASSERT_TRUE(Code_Function_Find("script_execute", &scriptExecute));
    EXPECT_EQ(TestGame::fn_script_execute.id, scriptExecute);
    // Bytecode mode uses FUNCTION_ID_SCRIPT_EXECUTE instead, as the bytecode test below shows.
    EXPECT_NE(scriptExecute, FUNCTION_ID_SCRIPT_EXECUTE) << "compiled code calls the ordinary built-in";
    EXPECT_EQ(TestGame::fn_no_such_function.id, -1);
}

// Counts the memory blocks in use: large blocks plus the blocks handed out by each size class.
int64_t BlocksInUse()
{
    MemoryStats stats;
    MemoryManager::GetStats(stats);
    int64_t n = stats.largeBlocks;
    for (const MemoryClassStats& c : stats.classes) n += c.handedOut;
    return n;
}

// Loading, running the create event and a script, and leaving a last error all allocate. After
// Unload the count must return to its value from before Load.
TEST_F(CompiledLink, LoadRunAndUnloadLeaveNoBlocksBehind)
{
    int64_t before = BlocksInUse();
    ASSERT_TRUE(TestGame::Load());
    ASSERT_TRUE(Script_Prepare());
    CodeList_Add(TestGame::CODE_OBJ_CREATE);
    RValue r = RValue_MakeUndefined();
    Code_Run(nullptr, nullptr, CodeList_Get(0), &r, 1);
    Script_Execute(TestGame::fn_scr_trace.id - 100000, nullptr, nullptr, 0, &r, nullptr);
    testing::internal::CaptureStdout();
    Error_Show("kept as the last error", false);
    testing::internal::GetCapturedStdout();
    EXPECT_GT(BlocksInUse(), before);
    TestGame::Unload();
    EXPECT_EQ(BlocksInUse(), before);
}

// A second resolve must find every name already placed. It keeps each id and adds no user
// variables.
TEST_F(CompiledLink, ResolvingAgainKeepsEveryId)
{
    ASSERT_TRUE(TestGame::Load());
    int hp = TestGame::var_hp.id, ammo = TestGame::var_ammo.id, add = TestGame::fn_scr_add.id;
    Code_Link_ResolveNames();
    EXPECT_EQ(TestGame::var_hp.id, hp);
    EXPECT_EQ(TestGame::var_ammo.id, ammo);
    EXPECT_EQ(TestGame::fn_scr_add.id, add);
    EXPECT_EQ(Code_Variable_GetUserCount(), 2);
}

// While linked, g_ppStackTraceHead points at the game's own head, and g_CodeEntryCount equals the
// game's code count. Code_Link_Free restores the runner's head pointer and clears the link.
TEST_F(CompiledLink, GameStackTraceHeadIsTheRunnersWhileLinked)
{
    StackTraceNode** runnerHead = g_ppStackTraceHead;
    ASSERT_TRUE(TestGame::Load());
    EXPECT_EQ(g_ppStackTraceHead, &TestGame::stackTraceHead);
    EXPECT_EQ(Code_Link_Get()->codeCount, TestGame::CODE_COUNT);
    EXPECT_EQ(g_CodeEntryCount, TestGame::CODE_COUNT);
    Code_Link_Free();
    EXPECT_EQ(g_ppStackTraceHead, runnerHead);
    EXPECT_EQ(Code_Link_Get(), nullptr);
}

// Each frame points at the current head and then becomes the head, so inner is on top. The report
// walks from the head, listing inner before outer. The head is reset to null before the checks
// because both nodes are locals that die when the test ends.
TEST_F(CompiledLink, ErrorReportListsTheCompiledFrames)
{
    ASSERT_TRUE(TestGame::Load());
    // A frame of the compiled game, linked the way its functions do it.
    StackTraceNode outer{TestGame::stackTraceHead, "qvl_Script_scr_outer", 12};
    TestGame::stackTraceHead = &outer;
    StackTraceNode inner{TestGame::stackTraceHead, "qvl_Script_scr_inner", 3};
    TestGame::stackTraceHead = &inner;
    testing::internal::CaptureStdout();
    Error_Report("boom", false);
    std::string out = testing::internal::GetCapturedStdout();
    TestGame::stackTraceHead = nullptr;
    size_t a = out.find("called from - qvl_Script_scr_inner (line 3)\n");
    size_t b = out.find("called from - qvl_Script_scr_outer (line 12)\n");
    ASSERT_NE(a, std::string::npos) << out;
    ASSERT_NE(b, std::string::npos) << out;
    EXPECT_LT(a, b) << "innermost first";
}

// The create event logs scr_add(2, 3) through tg_log. Script_Execute takes the script's index,
// found by subtracting the script base 100000 from its function id. The record then shows
// scr_trace's frame name and line and the script_execute result.
TEST_F(CompiledLink, EventAndScriptsRunThroughTheCompiledTable)
{
    ASSERT_TRUE(TestGame::Load());
    ASSERT_TRUE(Script_Prepare());

    CCode create(TestGame::CODE_OBJ_CREATE);
    RValue scratch = RValue_MakeUndefined();
    EXPECT_TRUE(Code_Run(nullptr, nullptr, &create, &scratch, 1));
    ASSERT_EQ(record.logged.size(), 1u);
    EXPECT_EQ(record.logged[0], 5.0) << "scr_add(2, 3) handed to tg_log";

    RValue result = RValue_MakeUndefined();
    EXPECT_TRUE(Script_Execute(TestGame::fn_scr_trace.id - 100000, nullptr, nullptr, 0, &result, nullptr));
    ASSERT_EQ(record.traceNames.size(), 1u);
    EXPECT_EQ(record.traceNames[0], "qvl_Script_scr_trace");
    EXPECT_EQ(record.traceLines[0], 7);
    EXPECT_EQ(record.scriptExecuteResult, 30.0) << "script_execute(scr_add, 10, 20)";
    EXPECT_EQ(TestGame::stackTraceHead, nullptr) << "every frame unlinked on exit";
}

// Three providers fail: none set, a descriptor without a code table, and a negative code count.
// Each makes Code_Link_Load return null. The rejected descriptor must also leave
// g_ppStackTraceHead as it was.
TEST_F(CompiledLink, UnusableOrMissingDescriptorFailsTheLink)
{
    Code_Link_SetProvider(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Code_Link_Load(), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("no compiled game is linked"), std::string::npos);

    Code_Link_SetProvider([](LinkDescriptor* d) {
        TestGame::LinkDescriptorFill(d);
        d->codeTable = nullptr;
    });
    StackTraceNode** head = g_ppStackTraceHead;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Code_Link_Load(), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("not usable"), std::string::npos);
    EXPECT_EQ(g_ppStackTraceHead, head);

    Code_Link_SetProvider([](LinkDescriptor* d) {
        TestGame::LinkDescriptorFill(d);
        d->codeCount = -4;
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(Code_Link_Load(), nullptr);
    testing::internal::GetCapturedStdout();
}

// The records are static because the descriptor keeps pointers to them after the lambda returns,
// and each list ends with a null pointer. A nameless record is reported by its position and given
// -1. The named one still gets the first user slot, 100000.
TEST_F(CompiledLink, RecordWithoutNameGetsNoSlot)
{
    static LinkNameRecord nameless{nullptr, -2};
    static LinkNameRecord named{"speed_bonus", -2};
    static LinkNameRecord* const vars[] = {&nameless, &named, nullptr};
    static LinkNameRecord fnNameless{nullptr, -2};
    static LinkNameRecord* const fns[] = {&fnNameless, nullptr};
    Code_Link_SetProvider([](LinkDescriptor* d) {
        TestGame::LinkDescriptorFill(d);
        d->variableNames = vars;
        d->functionNames = fns;
    });
    ASSERT_NE(Code_Link_Load(), nullptr);
    testing::internal::CaptureStdout();
    Code_Link_ResolveNames();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("variable record 0 has no name"), std::string::npos);
    EXPECT_EQ(nameless.id, -1);
    EXPECT_EQ(named.id, 100000);
    EXPECT_EQ(fnNameless.id, -1);
}

// CCode takes its name and function from the code table by index. An index past the table gets no
// function and no name but still joins the code list, while a negative index stays off it. Leaving
// the block destroys all four entries, and the count returns to its earlier value.
TEST_F(CompiledLink, CodeEntriesTakeTheirFunctionByIndexAndJoinTheList)
{
    ASSERT_TRUE(TestGame::Load());
    int before = Code_GetCount();
    {
        CCode script(TestGame::CODE_SCR_ADD);
        CCode event(TestGame::CODE_OBJ_CREATE);
        CCode outside(TestGame::CODE_COUNT + 5);
        CCode negative(-1);
        EXPECT_STREQ(event.m_pName, "qvl_Object_obj_test_Create_0");
        EXPECT_STREQ(event.m_pText, "");
        EXPECT_NE(event.EventFunction(), nullptr);
        EXPECT_EQ(outside.EventFunction(), nullptr);
        EXPECT_EQ(outside.m_pName, nullptr);
        EXPECT_EQ(Code_GetCount(), before + 3) << "an index below 0 stays off the list";
        EXPECT_EQ(Code_GetFirst(), &outside) << "newest first";
        // An entry without a function is never called.
        RValue r = RValue_MakeUndefined();
        // Code_RunEntry still returns true for such an entry.
        EXPECT_TRUE(Code_RunEntry(nullptr, nullptr, &outside, &r, 1));
        EXPECT_TRUE(record.logged.empty());
    }
    EXPECT_EQ(Code_GetCount(), before);
}

// g_RunFailed is set beforehand and must be false after the run. The global-init code runs exactly
// once.
TEST_F(CompiledLink, RunEntryClearsTheRunFailedFlag)
{
    ASSERT_TRUE(TestGame::Load());
    CCode init(TestGame::CODE_GLOBAL_INIT);
    g_RunFailed = true;
    RValue r = RValue_MakeUndefined();
    Code_RunEntry(nullptr, nullptr, &init, &r, 1);
    EXPECT_FALSE(g_RunFailed);
    EXPECT_EQ(record.globalInitRuns, 1);
}

// CodeList_Add returns the position it stored at. A -1 is kept as a null entry at its position,
// and positions outside the list read as null. The 98 further adds force growth, and entry 1 keeps
// its index afterwards.
TEST_F(CompiledLink, CreationCodeListKeepsPositionsAndNullEntries)
{
    ASSERT_TRUE(TestGame::Load());
    EXPECT_EQ(CodeList_Add(-1), 0);
    EXPECT_EQ(CodeList_Add(TestGame::CODE_OBJ_CREATE), 1);
    EXPECT_EQ(CodeList_Get(0), nullptr);
    ASSERT_NE(CodeList_Get(1), nullptr);
    EXPECT_EQ(CodeList_Get(1)->m_index, TestGame::CODE_OBJ_CREATE);
    EXPECT_EQ(CodeList_Get(2), nullptr);
    EXPECT_EQ(CodeList_Get(-1), nullptr);
    for (int i = 2; i < 100; ++i) ASSERT_EQ(CodeList_Add(i % TestGame::CODE_COUNT), i);
    EXPECT_EQ(CodeList_Count(), 100);
    EXPECT_EQ(CodeList_Get(1)->m_index, TestGame::CODE_OBJ_CREATE) << "entries survive growth";
}

TEST_F(CompiledLink, CreationCodeListGrowsWithoutCodeEntries)
{
    // No game linked: no code entries.  The list still stores what it is given.
    g_CodeEntryCount = 0;
    EXPECT_EQ(CodeList_Add(-1), 0);
    EXPECT_EQ(CodeList_Add(-1), 1);
    EXPECT_EQ(CodeList_Count(), 2);
}

// With compiled mode off, Find maps script_execute to FUNCTION_ID_SCRIPT_EXECUTE instead of its
// table slot. The source fills only entry 1. CCode copies its name, text and locals count, points
// its VM buffer at the given code without copying it, and builds debug info from the given pairs.
TEST_F(CompiledLink, BytecodeModeFindsScriptExecuteAndBuildsBuffers)
{
    static const uint8_t code[] = {1, 2, 3, 4, 5, 6, 7, 8};
    static const uint8_t debug[] = {0, 0, 0, 0, 1, 0, 0, 0};
    Code_Function_Add("script_execute", nullptr, -1);
    g_CompiledCodeMode = false;
    int id = 0;
    EXPECT_TRUE(Code_Function_Find("script_execute", &id));
    EXPECT_EQ(id, FUNCTION_ID_SCRIPT_EXECUTE);

    g_CodeEntryCount = 2;
    Code_SetBytecodeSource([](int index, CodeEntryBytecode* e) {
        if (index != 1) return false;
        e->name = "gml_Object_x_Step_0";
        e->text = "x += 1";
        e->code = code;
        e->length = 8;
        e->localsCount = 2;
        e->argsCount = 1;
        e->debugPairs = debug;
        e->debugWordCount = 2;
        return true;
    });
    CCode entry(1);
    EXPECT_STREQ(entry.m_pName, "gml_Object_x_Step_0");
    EXPECT_STREQ(entry.m_pText, "x += 1");
    ASSERT_NE(entry.m_pVM, nullptr);
    EXPECT_EQ(entry.m_pVM->m_size, 8);
    EXPECT_EQ(entry.m_pVM->m_pCode, code) << "points into the game data";
    ASSERT_NE(entry.m_pVMDebugInfo, nullptr);
    EXPECT_EQ(entry.m_pVMDebugInfo->m_size, 8);
    EXPECT_EQ(entry.m_localsCount, 2);

    // The source returns false for entry 0, so it gets no VM. Entry 2 is past g_CodeEntryCount and
    // gets no name.
    CCode unknown(0);
    EXPECT_EQ(unknown.m_pVM, nullptr);
    CCode beyond(2);
    EXPECT_EQ(beyond.m_pName, nullptr);
}

// The scope copies each caller argument and takes a reference to a string, so the count goes from
// 1 to 2. Writing a real into the copy drops that reference and leaves the caller's string in
// place. Leaving the scope releases whatever the copies still hold. The 20-argument block checks
// that the copies share the caller's strings and that each is released.
TEST_F(CompiledLink, LocalArgumentsCopyAndReleaseWithoutTouchingTheCaller)
{
    RValue caller[2];
    RValue_InitString(&caller[0], "shared");
    caller[0].flags = 0;
    caller[1] = RValue_MakeReal(4);
    RValue* pointers[2] = {&caller[0], &caller[1]};
    RefString* text = caller[0].pRefString;
    {
        LocalArgumentsScope locals(2, pointers);
        EXPECT_EQ(locals.record.count, 2);
        EXPECT_EQ(text->m_refCount, 2);
        RValue_SetReal(locals.record.args[0], 9);
        EXPECT_EQ(RValue_Kind(caller[0]), VALUE_STRING);
        EXPECT_EQ(text->m_refCount, 1);
    }
    EXPECT_EQ(text->m_refCount, 1);

    // More arguments than the scope holds inline.
    RValue many[20];
    RValue* manyPointers[20];
    for (int i = 0; i < 20; ++i) {
        RValue_InitString(&many[i], "x");
        many[i].flags = 0;
        manyPointers[i] = &many[i];
    }
    {
        LocalArgumentsScope locals(20, manyPointers);
        EXPECT_EQ(many[19].pRefString->m_refCount, 2);
        EXPECT_EQ(locals.record.args[19]->pRefString, many[19].pRefString);
    }
    for (RValue& v : many) {
        EXPECT_EQ(v.pRefString->m_refCount, 1);
        RValue_Release(&v);
    }
    RValue_Release(&caller[0]);
}

}  // namespace
