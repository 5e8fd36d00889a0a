// What the debugger's writers put in a reply: values, variables, the running
// code and its call frames, instances, and the data-structure views with
// their edits.

#include <map>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Debug/Debug_Views.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Files/Support/DS_Values.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Javascript/js_test_support.h"
#include "debug_test_support.h"

using namespace DebugTest;

namespace {

// Each test starts from a reset debugger state and a fresh reply buffer. TearDown frees every data
// structure a test made before resetting again, so container ids and value handles never carry
// over from one test to the next.
class DebugViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        Debug_ResetState();
        // The growable reply buffer that the writers append to. Its position marks how much of it
        // is valid.
        reply = ReplyBuffer();
    }
    void TearDown() override
    {
        Ds_FreeAll();
        Debug_ResetState();
    }
    // Reads only the bytes up to the buffer's current position, so a read sees just what was
    // written since the last Clear.
    Reader Written() const { return Reader::Of(*reply); }
    // Rewinding to zero makes the next write overwrite from the start. Leftover bytes past the new
    // position are never read, because Written stops at the position.
    void Clear() { reply->Seek(0, 0); }
    std::unique_ptr<IBuffer> reply;
};

// Builds a string value. The caller owns it and releases it with RValue_Release.
RValue Text(const char* t)
{
    RValue v = RValue_MakeUndefined();
    RValue_InitString(&v, t);
    return v;
}

// The values of a container view after its size and count.
std::vector<double> Reals(Reader& r, uint32_t count)
{
    // Each Val reads a whole record: its kind word and then its payload. Only the real part is
    // kept, so a record that is not a real contributes 0.
    std::vector<double> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(r.Val().real);
    return out;
}

}  // namespace

// --- Values -----------------------------------------------------------------------------------------

TEST_F(DebugViews, EveryKindOfValueIsWrittenByItsKind)
{
    RValue text = Text("abc");
    RValue noText = RValue_MakeUndefined();
    // A string kind with no string behind it is expected to be written as the text "<null>".
    noText.kind = VALUE_STRING;
    noText.pRefString = nullptr;
    RValue marked = RValue_MakeReal(3);
    marked.kind = 0x40000000u;  // a real naming a nested list
    RValue unset = RValue_MakeUndefined();
    unset.kind = VALUE_UNSET;
    RValue pointer = RValue_MakeUndefined();
    pointer.kind = VALUE_PTR;
    // Points at a local variable. The reply must carry a handle for it, not its raw address.
    pointer.ptr = &text;
    const RValue values[] = {RValue_MakeReal(1.5), RValue_MakeBool(true), text, noText, RValue_MakeInt32(-7),
                             RValue_MakeInt64(int64_t(1) << 40), RValue_MakeUndefined(), unset, marked, pointer};
    // All ten records go into one buffer back to back, so the reader walks them in the same order.
    for (const RValue& v : values) Debug_WriteValue(&v, reply.get());
    Reader r = Written();
    struct Expected {
        uint32_t kind;
        double real;
        std::string text;
        int64_t integer;
    };
    // There are nine entries, one for each value except the pointer, which is checked on its own
    // afterwards. The marked kind 0x40000000 masked with 0x0FFFFFFF is 0, so Val reads a real and
    // gets 3.
    const Expected expected[] = {{0, 1.5, "", 0},       {13, 1, "", 0},           {1, 0, "abc", 0},
                                 {1, 0, "<null>", 0},   {7, 0, "", -7},           {10, 0, "", int64_t(1) << 40},
                                 {5, 0, "", 0},         {0xFFFFFF, 0, "", 0},     {0x40000000u, 3, "", 0}};
    for (const Expected& e : expected) {
        Reader::Value v = r.Val();
        EXPECT_EQ(v.kind, e.kind);
        // Streaming the kind identifies which record failed.
        EXPECT_EQ(v.real, e.real) << e.kind;
        EXPECT_EQ(v.text, e.text);
        EXPECT_EQ(v.integer, e.integer);
    }
    Reader::Value p = r.Val();
    EXPECT_EQ(p.kind, uint32_t(VALUE_PTR));
    EXPECT_NE(p.integer, 0) << "a handle";
    EXPECT_NE(uint64_t(p.integer), reinterpret_cast<uint64_t>(&text)) << "not the address";
    // Being at the end proves that nothing was written beyond the ten records.
    EXPECT_TRUE(r.AtEnd());
    // Only text holds a string reference. noText has none, so it is not released.
    RValue_Release(&text);
}

// Writing an array value yields a handle: the same object gets the same number each time, and a
// different object gets a different one.
TEST_F(DebugViews, AnObjectKeepsItsHandleAndAnotherGetsAnother)
{
    // Writing element 0 turns each undefined value into its own array.
    RValue a = RValue_MakeUndefined(), b = RValue_MakeUndefined();
    *RValue_ArrayElementForWrite(&a, 0) = RValue_MakeReal(1);
    *RValue_ArrayElementForWrite(&b, 0) = RValue_MakeReal(2);
    // The order a, b, a lets the third handle be compared with the first.
    for (const RValue* v : {&a, &b, &a}) Debug_WriteValue(v, reply.get());
    Reader r = Written();
    const int64_t first = r.Val().integer, second = r.Val().integer, again = r.Val().integer;
    EXPECT_NE(first, second);
    EXPECT_EQ(first, again);
    // The connection's next handles start afresh.
    Debug_ResetHandles();
    // After Debug_ResetHandles the numbering starts over, so b, written first, now receives the
    // number that a received first before the reset.
    Clear();
    Debug_WriteValue(&b, reply.get());
    EXPECT_EQ(Written().Val().integer, first) << "the first handle a connection gives";
    RValue_Release(&a);
    RValue_Release(&b);
}

// --- The size rule and the container views -------------------------------------------------------------

TEST_F(DebugViews, TheSizeRuleShowsAtMostFiftyItems)
{
    // Each case holds the container size, the start index (-1 means none), the expected item count
    // and the start index expected after the call.
    struct Case {
        int size, start, count, shownFrom;
    };
    // 51 items with no start give 0, and 50 with no start give all 50. From start 10, 51 items
    // give 41 (51-10). 120 items from 60 are capped at 50. A start at or past the size gives 0 and
    // is left unchanged.
    for (const Case& c : {Case{51, -1, 0, 0}, Case{50, -1, 50, 0}, Case{0, -1, 0, 0}, Case{51, 0, 50, 0},
                          Case{51, 10, 41, 10}, Case{120, 60, 50, 60}, Case{10, 10, 0, 10}, Case{10, 12, 0, 12}}) {
        Clear();
        int start = c.start;
        // The function returns the count and may rewrite the start index through the pointer.
        EXPECT_EQ(Debug_WriteSizeAndCount(reply.get(), c.size, &start), c.count) << c.size << " from " << c.start;
        EXPECT_EQ(start, c.shownFrom);
        Reader r = Written();
        // The size word comes first, then the count word.
        EXPECT_EQ(r.U32(), uint32_t(c.size));
        EXPECT_EQ(r.U32(), uint32_t(c.count));
    }
}

TEST_F(DebugViews, ListStackQueueAndPriorityViewsShowTheirItemsInTheirOrder)
{
    const int list = DsList_Create();
    // The list holds the reals 0 to 50, one more than the view can show without a start.
    for (int i = 0; i < 51; ++i) DsList_AddReal(list, i);
    Debug_WriteDsList(reply.get(), list, -1);
    Reader all = Written();
    EXPECT_EQ(all.U32(), 51u);
    // With no start and more than 50 items, only the two words are written.
    EXPECT_EQ(all.U32(), 0u) << "more than 50 without a start index";
    EXPECT_TRUE(all.AtEnd());
    Clear();
    Debug_WriteDsList(reply.get(), list, 0);
    Reader from0 = Written();
    // Skips the size word.
    from0.U32();
    ASSERT_EQ(from0.U32(), 50u);
    std::vector<double> items = Reals(from0, 50);
    EXPECT_EQ(items.front(), 0.0);
    EXPECT_EQ(items.back(), 49.0);
    Clear();
    Debug_WriteDsList(reply.get(), list, 60);
    Reader past = Written();
    past.U32();
    EXPECT_EQ(past.U32(), 0u) << "a start past the end shows nothing";
    EXPECT_TRUE(past.AtEnd());

    // The stack's item 0 is its top.
    const int stack = g_DsStackPool.Add(new CDS_Stack());
    for (int i = 1; i <= 4; ++i) {
        RValue v = RValue_MakeReal(i);
        DsStack_Get(stack)->Push(&v);
    }
    Clear();
    Debug_WriteDsStack(reply.get(), stack, 1);
    Reader s = Written();
    s.U32();
    ASSERT_EQ(s.U32(), 3u);
    EXPECT_EQ(Reals(s, 3), (std::vector<double>{3, 2, 1}));

    // The queue's items run from its head.
    const int queue = DsQueue_Create();
    for (int i = 0; i < 5; ++i) {
        RValue v = RValue_MakeReal(i);
        DsQueue_Get(queue)->Enqueue(&v);
    }
    DsQueue_Get(queue)->Dequeue();
    DsQueue_Get(queue)->Dequeue();
    Clear();
    Debug_WriteDsQueue(reply.get(), queue, 1);
    Reader q = Written();
    EXPECT_EQ(q.U32(), 3u);
    ASSERT_EQ(q.U32(), 2u);
    EXPECT_EQ(Reals(q, 2), (std::vector<double>{3, 4}));

    // Priority queues: each value, then its priority as a number.
    const int priority = g_DsPriorityPool.Add(new CDS_Priority());
    RValue word = Text("w"), p7 = RValue_MakeInt32(7);
    g_DsPriorityPool.Get(priority)->Add(&word, &p7);
    Clear();
    Debug_WriteDsPriority(reply.get(), priority, -1);
    Reader pr = Written();
    EXPECT_EQ(pr.U32(), 1u);
    ASSERT_EQ(pr.U32(), 1u);
    EXPECT_EQ(pr.Val().text, "w");
    EXPECT_EQ(pr.F64(), 7.0);
    RValue_Release(&word);
}

TEST_F(DebugViews, MapEntriesFollowTheBucketOrderAfterTheSkippedOnes)
{
    const int map = DsMap_Create();
    for (int i = 0; i < 5; ++i) DsMap_AddReal(map, ("k" + std::to_string(i)).c_str(), i * 10);
    std::vector<std::string> order;
    CDS_Map* m = DsMap_Get(map);
    // Records the map's own bucket walk, since the view follows that order rather than insertion
    // order.
    for (CDS_MapNode* n = m->FirstNode(); n; n = m->NextNode(n)) order.push_back(n->m_key.pRefString->m_pString);
    // Start 2 skips the first two entries of that walk, leaving 3 of 5.
    Debug_WriteDsMap(reply.get(), map, 2);
    Reader r = Written();
    EXPECT_EQ(r.U32(), 5u);
    ASSERT_EQ(r.U32(), 3u);
    for (int i = 2; i < 5; ++i) {
        Reader::Value key = r.Val();
        EXPECT_EQ(key.text, order[size_t(i)]);
        // The value comes from the key's digit: for example, key k3 holds 30.
        EXPECT_EQ(r.Val().real, 10.0 * (key.text[1] - '0'));
    }
    EXPECT_TRUE(r.AtEnd());
}

TEST_F(DebugViews, GridsShowEveryColumnUpToFourHundredCellsOrTheOneAskedFor)
{
    // The small grid has exactly 400 cells; the wide one has 420.
    const int small = DsGrid_Create(20, 20), wide = DsGrid_Create(21, 20);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y) *DsGrid_Get(small)->Cell(x, y) = RValue_MakeReal(x * 100 + y);
    Debug_WriteDsGrid(reply.get(), small, -1);
    Reader r = Written();
    // The reply gives the width, the height and the number of columns shown.
    EXPECT_EQ(r.U32(), 20u);
    EXPECT_EQ(r.U32(), 20u);
    ASSERT_EQ(r.U32(), 20u);
    std::vector<double> cells = Reals(r, 400);
    EXPECT_EQ(cells[0], 0.0);
    // The cells run column by column: cells[1] is (0,1), which holds 1, and cells[20] is (1,0),
    // which holds 100.
    EXPECT_EQ(cells[1], 1.0) << "a column from row 0 down";
    EXPECT_EQ(cells[20], 100.0) << "then the next column";
    EXPECT_TRUE(r.AtEnd());

    struct Case {
        int grid, start;
        uint32_t columns;
    };
    // With over 400 cells and no start, no column is shown. A start selects one column. Column 19
    // is the small grid's last, and column 20 lies past it.
    for (const Case& c : {Case{wide, -1, 0}, Case{wide, 3, 1}, Case{small, 19, 1}, Case{small, 20, 0}}) {
        Clear();
        Debug_WriteDsGrid(reply.get(), c.grid, c.start);
        Reader g = Written();
        g.U32();
        g.U32();
        EXPECT_EQ(g.U32(), c.columns) << c.start;
        // A real record is a 4-byte kind plus an 8-byte double, 12 bytes, so one 20-cell column
        // takes 240 bytes.
        EXPECT_EQ(g.Left(), c.columns * 20 * 12) << "20 real records per column";
    }
}

TEST_F(DebugViews, AnIdWithoutAContainerIsOnlyTheMissingWord)
{
    const int list = DsList_Create();
    DsList_Destroy(list);
    using Writer = void (*)(IBuffer*, int, int);
    for (Writer w : {Writer(Debug_WriteDsList), Writer(Debug_WriteDsMap), Writer(Debug_WriteDsStack),
                     Writer(Debug_WriteDsQueue), Writer(Debug_WriteDsPriority), Writer(Debug_WriteDsGrid)}) {
        // A destroyed id, an id that was never made and -1 must each produce only the all-ones
        // word.
        for (int id : {list, 40, -1}) {
            Clear();
            w(reply.get(), id, -1);
            Reader r = Written();
            EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
            EXPECT_TRUE(r.AtEnd());
        }
    }
}

TEST_F(DebugViews, EditsReplaceOneItemWithinRangeOnly)
{
    // The grid is 3 wide and 2 high, so valid cells have x in 0 to 2 and y in 0 to 1.
    const int list = DsList_Create(), map = DsMap_Create(), queue = DsQueue_Create(), grid = DsGrid_Create(3, 2);
    const int stack = g_DsStackPool.Add(new CDS_Stack()), priority = g_DsPriorityPool.Add(new CDS_Priority());
    // Each container receives 0, 1 and 2. The priority queue's priorities are 10, 11 and 12, and
    // the map's keys k0 to k2 hold 0 to 2.
    for (int i = 0; i < 3; ++i) {
        RValue v = RValue_MakeReal(i), p = RValue_MakeReal(10 + i);
        DsList_Get(list)->Add(&v);
        DsStack_Get(stack)->Push(&v);
        DsQueue_Get(queue)->Enqueue(&v);
        g_DsPriorityPool.Get(priority)->Add(&v, &p);
        DsMap_AddReal(map, ("k" + std::to_string(i)).c_str(), i);
    }
    DsQueue_Get(queue)->Dequeue();  // head 1: items 1, 2
    const RValue nine = RValue_MakeReal(9);
    struct Case {
        const char* what;
        bool (*edit)(int, int, const RValue*);
        int id, index;
        bool done;
    };
    // A list of size 3 rejects 3 and -1. Stack index 0 is the top. Queue indices count from the
    // head over the two remaining items. Map indices follow the bucket order. list+7 names no
    // list.
    for (const Case& c : {Case{"list", Debug_SetDsListValue, list, 2, true},
                          Case{"list end", Debug_SetDsListValue, list, 3, false},
                          Case{"list -1", Debug_SetDsListValue, list, -1, false},
                          Case{"stack top", Debug_SetDsStackValue, stack, 0, true},
                          Case{"stack end", Debug_SetDsStackValue, stack, 3, false},
                          Case{"queue head", Debug_SetDsQueueValue, queue, 0, true},
                          Case{"queue at its size", Debug_SetDsQueueValue, queue, 2, false},
                          Case{"priority", Debug_SetDsPriorityValue, priority, 1, true},
                          Case{"priority end", Debug_SetDsPriorityValue, priority, 3, false},
                          Case{"map entry", Debug_SetDsMapValue, map, 1, true},
                          Case{"map end", Debug_SetDsMapValue, map, 3, false},
                          Case{"no list", Debug_SetDsListValue, list + 7, 0, false}})
        EXPECT_EQ(c.edit(c.id, c.index, &nine), c.done) << c.what;
    // Each successful edit should now show 9 at the index it targeted.
    EXPECT_EQ(DsList_Get(list)->GetItem(2)->val, 9.0);
    EXPECT_EQ(DsStack_Get(stack)->Top()->val, 9.0);
    EXPECT_EQ(DsQueue_Get(queue)->Head()->val, 9.0);
    EXPECT_EQ(g_DsPriorityPool.Get(priority)->m_pValues[1].val, 9.0);
    // Only the value at index 1 changes; its priority stays 11 (10+1).
    EXPECT_EQ(g_DsPriorityPool.Get(priority)->m_pPriorities[1].val, 11.0) << "the priority stays";
    CDS_Map* m = DsMap_Get(map);
    EXPECT_EQ(m->NextNode(m->FirstNode())->m_value.val, 9.0) << "the second entry in bucket order";

    // (2,1) is inside the grid. (3,0) has x past the width, (0,2) has y past the height, and
    // (-1,0) is negative.
    EXPECT_TRUE(Debug_SetDsGridValue(grid, 2, 1, &nine));
    EXPECT_EQ(DsGrid_Get(grid)->Cell(2, 1)->val, 9.0);
    EXPECT_FALSE(Debug_SetDsGridValue(grid, 3, 0, &nine));
    EXPECT_FALSE(Debug_SetDsGridValue(grid, 0, 2, &nine));
    EXPECT_FALSE(Debug_SetDsGridValue(grid, -1, 0, &nine));

    // A string replaces a string without keeping the old one.
    RValue a = Text("a"), b = Text("b");
    // "a" becomes list item 3, after the three reals, and is then replaced by "b".
    DsList_Get(list)->Add(&a);
    EXPECT_TRUE(Debug_SetDsListValue(list, 3, &b));
    EXPECT_STREQ(DsList_Get(list)->GetItem(3)->pRefString->m_pString, "b");
    // A reference count back at 1 leaves only the test's own reference, so the list released its
    // reference to "a" when the item was replaced.
    EXPECT_EQ(a.pRefString->m_refCount, 1) << "the list's reference to the old text went";
    RValue_Release(&a);
    RValue_Release(&b);
}

// --- Variables, instances and the running code -------------------------------------------------------------

TEST_F(DebugViews, TheInstanceViewHasItsFieldsInOrderThenItsVariables)
{
    // These constructor values appear in the reply as the words 100007 and 3, then x 12.5 and y
    // -4.
    CInstance inst(12.5f, -4.0f, 100007, 3, false);
    inst.i_direction = 90;
    inst.i_imageblend = 0x123456;
    inst.SetAlarm(2, 30);
    inst.i_depth = -10;
    inst.i_visible = true;
    inst.i_timelineindex = 4;
    inst.i_timelineloop = true;
    *inst.GetVarRef(3) = RValue_MakeReal(7);
    // The built-in fields are a fixed run of 4-byte words. The test reads the ones it set and
    // skips the rest with Take, counted in bytes.
    Debug_WriteInstanceBuiltins(reply.get(), &inst);
    Reader r = Written();
    EXPECT_EQ(r.U32(), 100007u);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.F32(), 12.5f);
    EXPECT_EQ(r.F32(), -4.0f);
    EXPECT_EQ(r.F32(), 90.0f) << "direction";
    r.Take(8 * 4);
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "no sprite";
    r.Take(2 * 4);
    EXPECT_EQ(r.U32(), 0x123456u);
    r.Take(2 * 4 + 3 * 4);
    // There are twelve alarm words. Only alarm 2 was set, to 30; every unset alarm is written as
    // all ones.
    for (int a = 0; a < 12; ++a) EXPECT_EQ(r.U32(), a == 2 ? 30u : 0xFFFFFFFFu) << "alarm " << a;
    r.Take(7 * 4 + 2 * 4 + 4);
    EXPECT_EQ(r.F32(), -10.0f) << "depth";
    EXPECT_EQ(r.U32(), 1u) << "visible";
    EXPECT_EQ(r.S32(), -1) << "mask";
    r.Take(4 + 16);
    // With no sprite, all four of these floats are zero.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.F32(), 0.0f) << "no sprite, no size";
    for (int i = 0; i < 18; ++i) EXPECT_EQ(r.U32(), 0u) << "physics field " << i << " without a body";
    EXPECT_EQ(r.U32(), 4u) << "timeline_index";
    r.Take(3 * 4);
    EXPECT_EQ(r.U32(), 1u) << "timeline_loop";
    // After the fields comes a count of set variables, then each variable's id and value. Slot 3
    // appears as 100003.
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.S32(), 100003);
    EXPECT_EQ(r.Val().real, 7.0);
    EXPECT_TRUE(r.AtEnd());
}

TEST_F(DebugViews, WithoutRunningCodeTheStatusStartsWithAllBitsSet)
{
    Variable_Global_Init();
    RValue v = RValue_MakeReal(5);
    // With the slot counts set, writing id 100002 stores the value that the reply reports under id
    // 2.
    Variable_Global_SetSlotCounts(4, -1);
    Variable_Global_SetValue(100002, ARRAY_INDEX_NONE, &v);
    Debug_WriteStatus(reply.get(), 8);
    Reader r = Written();
    // With no script running, the code handle word is all ones.
    EXPECT_EQ(r.U64(), ~uint64_t(0));
    ASSERT_EQ(r.U32(), 1u) << "the one global that is set";
    EXPECT_EQ(r.S32(), 2);
    EXPECT_EQ(r.Val().real, 5.0);
    EXPECT_EQ(r.Str(), "");
    // Skips six words that this test does not check.
    for (int i = 0; i < 6; ++i) r.U32();
    EXPECT_EQ(r.U32(), 0u) << "no instance list asked for";
    EXPECT_EQ(r.U32(), 0u) << "no render state";
    EXPECT_EQ(r.U32(), 0u) << "no surface list";
    EXPECT_EQ(r.Str(), "");
    EXPECT_TRUE(r.AtEnd());
    Variable_Global_Free();
}

namespace {
// The built-in's signature provides no context, so the probe writes into this global buffer.
std::unique_ptr<IBuffer> g_probed;

// A built-in that writes what the debugger would see while it runs.
void F_Probe(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Debug_WriteStatus(g_probed.get(), 16 | 64);
    *result = RValue_MakeReal(1);
}
}  // namespace

// The entry pushes 5 and calls scr_a. scr_a pushes 20 and then 10 and calls script #100000, which
// is scr_b, the first script installed. scr_b sets its local to 3 and calls the probe, so the
// status is captured three frames deep.
TEST_F(DebugViews, TheCallStackListsTheCallerFramesInnermostFirst)
{
    int id;
    // The built-in is registered only if it is not already known, so repeated runs reuse the first
    // registration.
    if (!Code_Function_Find("dbg_probe", &id)) Code_Function_Add("dbg_probe", F_Probe, 0);
    g_probed = ReplyBuffer();
    std::string error;
    ASSERT_TRUE(VMAsm_InstallScripts(
        {{"scr_b", "push.d 3\nconv.d.v\npop.v.v local dbg_counter\ncall dbg_probe 0\nret.v\n"},
         {"scr_a", "push.d 20\nconv.d.v\npush.d 10\nconv.d.v\ncall #100000 2\nret.v\n"}},
        &error))
        << error;
    auto entry = VMAsm_Assemble("push.d 5\nconv.d.v\ncall scr_a 1\n", &error);
    ASSERT_TRUE(entry) << error;
    RValue result = RValue_MakeUndefined();
    ASSERT_TRUE(entry->Run(&result));
    EXPECT_EQ(result.val, 1.0);
    // Scripts are indexed in install order: 0 is scr_b and 1 is scr_a.
    const VMBuffer* b = Script_GetScript(0)->m_pCode->m_pVM;
    const VMBuffer* a = Script_GetScript(1)->m_pCode->m_pVM;

    Reader r = Reader::Of(*g_probed);
    EXPECT_EQ(r.U64(), Debug_BufferHandle(b)) << "scr_b runs";
    EXPECT_EQ(r.U32(), 32u) << "past the call of the probe";
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0u);
    ASSERT_EQ(r.U32(), 1u) << "scr_b's one set local";
    // The local is reported as 200000 plus its variable index minus 100000.
    EXPECT_EQ(r.S32(), 200000 + Code_Variable_Find("dbg_counter") - 100000);
    EXPECT_EQ(r.Val().real, 3.0);
    EXPECT_EQ(r.U32(), 0u) << "self's view not asked for";
    ASSERT_EQ(r.U32(), 2u) << "scr_b's arguments";
    // Argument 0 is 10, the value pushed last before the call.
    EXPECT_EQ(r.Val().real, 10.0);
    EXPECT_EQ(r.Val().real, 20.0);
    // The caller frames are listed innermost first: scr_a, then the entry code.
    ASSERT_EQ(r.U32(), 2u) << "two caller frames";
    EXPECT_EQ(r.U64(), Debug_BufferHandle(a));
    EXPECT_EQ(r.U32(), 40u) << "scr_a resumes after its call";
    r.U32();
    r.U32();
    ASSERT_EQ(r.U32(), 1u) << "scr_a's argument";
    EXPECT_EQ(r.Val().real, 5.0);
    ASSERT_EQ(r.U32(), 1u) << "the current run's locals, again";
    r.S32();
    r.Val();
    EXPECT_EQ(r.U64(), Debug_BufferHandle(entry->buffer)) << "the entry code";
    EXPECT_EQ(r.U32(), 24u);
    r.U32();
    r.U32();
    EXPECT_EQ(r.U32(), 0u) << "the entry code had no arguments";
    // Drops the probe buffer and the installed scripts so that later tests start without them.
    g_probed.reset();
    VMAsm_ClearScripts();
}

// --- Script objects ---------------------------------------------------------------------------------------

namespace {
// Runs on the script-object world and resets the debugger state before that world is torn down.
class DebugObjectProperties : public JSWorld {
protected:
    void TearDown() override
    {
        Debug_ResetState();
        JSWorld::TearDown();
    }
};
}  // namespace

TEST_F(DebugObjectProperties, EnumerablePropertiesAreListedWithTheirValuesWhileTheObjectLives)
{
    QKObjectBase* o = JS_NewOrdinaryObject();
    o->AddReal("a", 1.5, 7);
    o->AddReal("hidden", 2, 6);  // not enumerable
    o->AddString("s", "txt", 7);
    auto reply = ReplyBuffer();
    Debug_WriteObjectProperties(reply.get(), o, true);
    Reader r = Reader::Of(*reply);
    // Only the two enumerable properties are counted.
    ASSERT_EQ(r.U32(), 2u);
    // The test collects the properties by name, so their order is not assumed.
    std::map<std::string, Reader::Value> seen;
    for (int i = 0; i < 2; ++i) {
        const std::string name = r.Str();
        seen[name] = r.Val();
    }
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(seen.count("a"), 1u);
    EXPECT_EQ(seen["a"].real, 1.5);
    EXPECT_EQ(seen["s"].text, "txt");

    // Through the command: the handle a reply gave names the object until it
    // is freed.
    reply->Seek(0, 0);
    RValue value = Obj(o);
    Debug_WriteValue(&value, reply.get());
    // The value record's integer is the handle that the command later accepts.
    const uint64_t handle = uint64_t(Reader::Of(*reply).Val().integer);
    // Builds an object-properties request holding a count of 1 and the handle. The reply echoes
    // the handle, and the word after it is returned: 1 while the object lives.
    auto ask = [&] {
        Request req(DEBUG_CMD_OBJECT_PROPERTIES);
        req.U32(1).U64(handle);
        DebugRequest request(req.Payload().data(), int32_t(req.Payload().size()));
        auto out = ReplyBuffer();
        Debug_ReadCommand(DEBUG_CMD_OBJECT_PROPERTIES, out.get(), request);
        Reader p = Reader::Of(*out);
        p.U32();
        EXPECT_EQ(p.U64(), handle);
        return p.U32();
    };
    EXPECT_EQ(ask(), 1u);
    // The handle outlives the object, so the command must recognise that it no longer names
    // anything rather than read freed memory.
    QKObjectBase::Free(o);
    EXPECT_EQ(ask(), 0u) << "a freed object is missing, not read";
}
