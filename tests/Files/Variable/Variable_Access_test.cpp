// Variable access by instance and by target, the global-variables object, its
// marks and its save form.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/RValue_Convert.h"
#include "tests/Files/Object/instance_test_support.h"

namespace {

// A built-in variable of the tests whose setter counts its calls per
// instance and accepts only instances with an even id.
std::map<CInstance*, int> g_setterCalls;
// Gives the instance's id as a real, or -1 when there is no instance, so a read through this
// variable shows which instance answered.
bool CountingGet(CInstance* inst, int32_t, RValue* out)
{
    *out = RValue_MakeReal(inst ? inst->i_id : -1);
    return true;
}
// Counts the call even when the instance is null, then accepts only a non-null instance with an
// even id. For example, 100002 is accepted and 100001 refused, which the write-to-all test relies
// on.
bool CountingSet(CInstance* inst, int32_t, RValue*)
{
    ++g_setterCalls[inst];
    return inst && inst->i_id % 2 == 0;
}

// Fixture on the instance world that also registers the counting built-in variable for each test.
class VariableAccess : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        // The counter map is static, so it is cleared per test; otherwise calls from an earlier
        // test would break the exact call counts checked below.
        g_setterCalls.clear();
        Variable_BuiltIn_Add("test_counter", CountingGet, CountingSet);
        // The add appends to the built-in table, so the new variable's id is the last index,
        // Count() - 1.
        counterId = Variable_BuiltIn_Count() - 1;
    }

    // Reads a user variable and expects the read to succeed. It returns -999 for any kind other
    // than real, so a wrong kind fails the numeric comparison instead of reading a stale val.
    static double ReadUser(CInstance* inst, int id)
    {
        RValue out = RValue_MakeUndefined();
        EXPECT_TRUE(Variable_GetValue(inst, id, ARRAY_INDEX_NONE, &out));
        double d = RValue_Kind(out) == VALUE_REAL ? out.val : -999;
        RValue_Release(&out);
        return d;
    }

    // Stays -1 until SetUp has registered the counter variable.
    int counterId = -1;
    // A user variable id. Ids from 100000 up map to slots by subtracting 100000, so this one is
    // slot 2.
    static constexpr int kHp = 100002;
};

TEST_F(VariableAccess, SelfReadsAndWritesUserAndBuiltinVariables)
{
    int a = AddType("obj_a");
    CInstance* inst = Make(a);
    RValue out = RValue_MakeUndefined();
    EXPECT_TRUE(Variable_GetValue(inst, kHp, ARRAY_INDEX_NONE, &out));
    // The read still reports success even though the slot has never been written.
    EXPECT_EQ(RValue_Kind(out), VALUE_UNSET) << "never written";

    RValue five = Real(5);
    EXPECT_TRUE(Variable_SetValue(inst, kHp, ARRAY_INDEX_NONE, &five));
    EXPECT_DOUBLE_EQ(ReadUser(inst, kHp), 5);
    // 100002 minus the 100000 base gives slot 2, the same storage the id-based setter wrote.
    EXPECT_DOUBLE_EQ(inst->GetVarRef(kHp - 100000)->val, 5) << "compiled code reaches the same slot";

    // A read-only built-in refuses without effect.
    int idVariable = Variable_BuiltIn_Find("id");
    ASSERT_GE(idVariable, 0);
    // The set is refused because id has no setter.
    EXPECT_FALSE(Variable_SetValue(inst, idVariable, ARRAY_INDEX_NONE, &five));
    // The counter getter returns the instance's id, so a matching value proves the built-in branch
    // dispatched to CountingGet.
    EXPECT_TRUE(Variable_GetValue(inst, counterId, ARRAY_INDEX_NONE, &out));
    EXPECT_DOUBLE_EQ(out.val, inst->i_id);
    RValue_Release(&out);
}

TEST_F(VariableAccess, AllSkipsDeactivatedInstancesWhileAnIdReachesThem)
{
    int a = AddType("obj_a");
    CInstance* sleeping = Make(a);
    sleeping->i_deactivated = true;
    RValue one = Real(1), two = Real(2);
    // A write addressed to the instance itself works while it is deactivated.
    ASSERT_TRUE(Variable_SetValue(sleeping, kHp, ARRAY_INDEX_NONE, &one));

    RValue out = RValue_MakeUndefined();
    // With no active instance, the all target finds nothing. The read fails, raises
    // g_NoInstanceFlag and leaves out as it was.
    EXPECT_FALSE(Variable_GetValueById(TARGET_ALL, kHp, ARRAY_INDEX_NONE, &out));
    EXPECT_TRUE(g_NoInstanceFlag);
    EXPECT_EQ(RValue_Kind(out), VALUE_UNDEFINED) << "untouched";

    // Addressing the deactivated instance by its own id still reaches it and clears the flag
    // again.
    EXPECT_TRUE(Variable_GetValueById(sleeping->i_id, kHp, ARRAY_INDEX_NONE, &out));
    EXPECT_FALSE(g_NoInstanceFlag);
    EXPECT_DOUBLE_EQ(out.val, 1);

    CInstance* awake = Make(a);
    // Now one active instance exists, and the write to all reaches only that one.
    EXPECT_TRUE(Variable_SetValueById(TARGET_ALL, kHp, ARRAY_INDEX_NONE, &two));
    EXPECT_DOUBLE_EQ(ReadUser(awake, kHp), 2);
    EXPECT_DOUBLE_EQ(ReadUser(sleeping, kHp), 1) << "all (-3) skips the deactivated one";
    EXPECT_TRUE(Variable_SetValueById(sleeping->i_id, kHp, ARRAY_INDEX_NONE, &two));
    EXPECT_DOUBLE_EQ(ReadUser(sleeping, kHp), 2) << "an instance id reaches it";

    // A marked instance is gone for every target.
    awake->i_marked = true;
    // Once marked, the instance is not found even by its own id, and the no-instance flag is
    // raised.
    EXPECT_FALSE(Variable_GetValueById(awake->i_id, kHp, ARRAY_INDEX_NONE, &out));
    EXPECT_TRUE(g_NoInstanceFlag);
    RValue_Release(&out);
}

TEST_F(VariableAccess, ObjectIndexReachesDescendantsAndQueuedInstances)
{
    int parent = AddType("obj_parent");
    int child = AddType("obj_child", parent);
    int other = AddType("obj_other");
    CInstance* c = Make(child);
    RValue v = Real(3);
    // Writing through the parent's object index reaches an instance of the child type, so object
    // targets include descendants.
    EXPECT_TRUE(Variable_SetValueById(parent, kHp, ARRAY_INDEX_NONE, &v));
    EXPECT_DOUBLE_EQ(ReadUser(c, kHp), 3);

    // An instance whose change into `other` is still queued is found under
    // `other` (and under its old type, whose lists still hold it).
    CInstance* changed = Make(parent);
    // Only the type change is queued, so the instance is now reachable under both its old and its
    // new type.
    changed->SetObjectIndex(other);
    RValue out = RValue_MakeUndefined();
    // The getter returns the answering instance's id, which shows it is the queued instance that
    // is found under other.
    ASSERT_TRUE(Variable_GetValueById(other, counterId, ARRAY_INDEX_NONE, &out));
    EXPECT_DOUBLE_EQ(out.val, changed->i_id);
    RValue seven = Real(7);
    Variable_SetValueById(other, counterId, ARRAY_INDEX_NONE, &seven);
    EXPECT_EQ(g_setterCalls[changed], 1);
    // The parent family holds both c and changed. The count for changed rises from 1 to 2, not 3,
    // although it is listed under both types.
    Variable_SetValueById(parent, counterId, ARRAY_INDEX_NONE, &seven);
    EXPECT_EQ(g_setterCalls[changed], 2) << "visited once, from the parent's family list";
    EXPECT_EQ(g_setterCalls[c], 1);

    // Slot access counts only the queued instance's own object index.
    RValue nine = Real(9);
    // Slot 4 written through the other target lands in the changed instance's own slot 4, as the
    // next check reads.
    EXPECT_TRUE(Variable_SetSlotById(other, 4, ARRAY_INDEX_NONE, &nine));
    EXPECT_DOUBLE_EQ(changed->GetVarRef(4)->val, 9);
    EXPECT_TRUE(Variable_GetSlotById(other, 4, ARRAY_INDEX_NONE, &out));
    EXPECT_DOUBLE_EQ(out.val, 9);

    // A re-activation that is still queued makes the instance reachable too.
    CInstance* waking = Make(other);
    waking->i_deactivated = true;
    PendingActivations.Add(waking);
    // Applying the pending deactivation moves the instance into the room's deactivated list, which
    // then holds one entry.
    UpdateActiveLists();
    ASSERT_EQ(room->m_Deactive.count, 1);
    waking->i_deactivated = false;
    // The re-activation is queued but not applied, so the instance still sits in the deactivated
    // list when the write below runs.
    PendingActivations.Add(waking);
    Variable_SetValueById(other, counterId, ARRAY_INDEX_NONE, &seven);
    // The queued re-activation is enough for the write to reach it: its setter runs once.
    EXPECT_EQ(g_setterCalls[waking], 1);
    RValue_Release(&out);
}

TEST_F(VariableAccess, WritesWithoutAnyInstanceReportTheScriptError)
{
    int empty = AddType("obj_empty");
    RValue v = Real(1);
    struct Case {
        int target;
        const char* message;
    };
    // Each target matches no instance: a type with no instances, and the indexes 57, 123456 and
    // -3. The expected text names an existing type and prints (null) for 57, while 123456 and -3
    // have no name part.
    const Case cases[] = {
        {empty, "Unable to find any instance for object index '0' name 'obj_empty'"},
        {57, "Unable to find any instance for object index '57' name '(null)'"},
        {123456, "Unable to find any instance for object index '123456'"},
        {TARGET_ALL, "Unable to find any instance for object index '-3'"},
    };
    for (const Case& c : cases) {
        bool result = true;
        // Capture collects what is printed while the set runs, so both the result and the report
        // are checked.
        std::string out = Capture([&] { result = Variable_SetValueById(c.target, kHp, ARRAY_INDEX_NONE, &v); });
        EXPECT_FALSE(result) << c.target;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // Self, other and noone are the caller's business: nothing, no report.
    std::string out = Capture([&] { EXPECT_FALSE(Variable_SetValueById(TARGET_NOONE, kHp, ARRAY_INDEX_NONE, &v)); });
    // noone is refused silently: false and an empty output.
    EXPECT_EQ(out, "");
}

TEST_F(VariableAccess, SlotWritesWithoutAMatchAreSilentAndTrue)
{
    int empty = AddType("obj_empty");
    RValue v = Real(1);
    // Unlike value writes, slot writes that match no instance return true and print nothing. Only
    // other is refused, also silently.
    std::string out = Capture([&] {
        EXPECT_TRUE(Variable_SetSlotById(empty, 0, ARRAY_INDEX_NONE, &v));
        EXPECT_TRUE(Variable_SetSlotById(400, 0, ARRAY_INDEX_NONE, &v));
        EXPECT_TRUE(Variable_SetSlotById(999999, 0, ARRAY_INDEX_NONE, &v));
        EXPECT_TRUE(Variable_SetSlotById(TARGET_ALL, 0, ARRAY_INDEX_NONE, &v));
        EXPECT_FALSE(Variable_SetSlotById(TARGET_OTHER, 0, ARRAY_INDEX_NONE, &v));
    });
    EXPECT_EQ(out, "");
    RValue got = RValue_MakeUndefined();
    // Cleared first, so a raised flag afterwards could only come from the slot read.
    g_NoInstanceFlag = false;
    // A slot read with no match fails but, unlike value reads, leaves g_NoInstanceFlag alone.
    EXPECT_FALSE(Variable_GetSlotById(empty, 0, ARRAY_INDEX_NONE, &got));
    EXPECT_FALSE(g_NoInstanceFlag) << "slot reads set no flag";
}

TEST_F(VariableAccess, BuiltinWriteToAllGivesTheLastSettersResult)
{
    int a = AddType("obj_a");
    // Moves the id counter so the next instances get 100001 and 100002. The counting setter
    // refuses the odd one.
    Room_SetLastInstanceId(100000);
    CInstance* first = Make(a);   // 100001: refused
    CInstance* second = Make(a);  // 100002: accepted
    RValue v = Real(1);
    // Both setters run once. The write reports true because the last instance visited accepted,
    // even though the first refused.
    EXPECT_TRUE(Variable_SetValueById(TARGET_ALL, counterId, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(g_setterCalls[first], 1);
    EXPECT_EQ(g_setterCalls[second], 1);
    CInstance* third = Make(a);  // 100003: refused, and now the last
    // 100003 is now visited last and refuses, so the whole write reports false although 100002
    // still accepted.
    EXPECT_FALSE(Variable_SetValueById(TARGET_ALL, counterId, ARRAY_INDEX_NONE, &v));
    EXPECT_EQ(g_setterCalls[third], 1);
    int idVariable = Variable_BuiltIn_Find("id");
    // id has no setter, so a write to all is refused.
    EXPECT_FALSE(Variable_SetValueById(TARGET_ALL, idVariable, ARRAY_INDEX_NONE, &v)) << "read-only";
}

TEST_F(VariableAccess, TargetNames)
{
    int a = AddType("obj_a");
    g_NoInstanceFlag = false;
    // With no instance yet, the all target has no name, and the lookup raises g_NoInstanceFlag.
    EXPECT_STREQ(Variable_GetTargetName(TARGET_ALL), "<unknown_object>");
    EXPECT_TRUE(g_NoInstanceFlag);
    CInstance* inst = Make(a);
    // Once an instance exists, all, the object index and the instance id each resolve to the
    // type's name.
    EXPECT_STREQ(Variable_GetTargetName(TARGET_ALL), "obj_a");
    EXPECT_STREQ(Variable_GetTargetName(a), "obj_a");
    EXPECT_STREQ(Variable_GetTargetName(inst->i_id), "obj_a");
    // self, an id with no instance and a marked instance all give the same placeholder.
    EXPECT_STREQ(Variable_GetTargetName(TARGET_SELF), "<unknown_object>");
    EXPECT_STREQ(Variable_GetTargetName(inst->i_id + 1), "<unknown_object>");
    inst->i_marked = true;
    EXPECT_STREQ(Variable_GetTargetName(inst->i_id), "<unknown_object>");
}

TEST_F(VariableAccess, ObjectModelInstancesKeepVariablesInTheirList)
{
    // Object mode with no slots: the instance keeps its variables in a keyed list and gets no slot
    // map.
    g_ObjectMode = true;
    g_InstanceSlotCount = 0;
    int a = AddType("obj_a");
    CInstance* inst = Make(a);
    ASSERT_NE(inst->variables, nullptr);
    RValue v = Real(4);
    EXPECT_TRUE(Variable_SetValue(inst, kHp, ARRAY_INDEX_NONE, &v));
    EXPECT_TRUE(inst->variables->Contains(kHp));
    EXPECT_EQ(inst->slot_map, nullptr);
    RValue out = RValue_MakeUndefined();
    // With the option on, reading a missing variable fails and yields 12345678.9. With it off, the
    // read succeeds and yields 0.
    g_UnsetVariableOption = true;
    EXPECT_FALSE(Variable_GetValue(inst, kHp + 1, ARRAY_INDEX_NONE, &out));
    EXPECT_DOUBLE_EQ(out.val, 12345678.9);
    g_UnsetVariableOption = false;
    EXPECT_TRUE(Variable_GetValue(inst, kHp + 1, ARRAY_INDEX_NONE, &out));
    EXPECT_DOUBLE_EQ(out.val, 0);
}

// --- Globals ------------------------------------------------------------------------------

TEST_F(VariableAccess, GlobalFlagsWordIsSevenAfterTheFirstStoreOnly)
{
    RValue v = Real(1);
    ASSERT_TRUE(Variable_Global_SetValue(100001, ARRAY_INDEX_NONE, &v));
    RValue* slot = g_pGlobal->GetVarRef(1);
    // The first store into a global sets its flags word to 7.
    EXPECT_EQ(slot->flags, 7u);
    slot->flags = 3;  // e.g. made read-only meanwhile
    v.val = 2;
    ASSERT_TRUE(Variable_Global_SetValue(100001, ARRAY_INDEX_NONE, &v));
    // A later store keeps whatever flags it finds and replaces only the value.
    EXPECT_EQ(slot->flags, 3u);
    EXPECT_DOUBLE_EQ(slot->val, 2);
    RValue out = RValue_MakeUndefined();
    EXPECT_TRUE(Variable_Global_GetValue(100001, ARRAY_INDEX_NONE, &out));
    EXPECT_DOUBLE_EQ(out.val, 2);
    // An element store turns the global into an array.
    EXPECT_TRUE(Variable_Global_SetValue(100000, ArrayIndex_Pack(0, 2), &v));
    // An element store at row 0, column 2 into a fresh global creates an array of length 3 and
    // flags it 7 like any first store.
    EXPECT_EQ(g_pGlobal->GetVarRef(0)->flags, 7u);
    EXPECT_EQ(RValue_ArrayLength(g_pGlobal->GetVarRef(0)), 3);
    RValue_Release(&out);
}

TEST_F(VariableAccess, GlobalMarks)
{
    // The mark table has 10000 entries, covering ids 100000 to 109999.
    EXPECT_EQ(Variable_Global_MarkCount(), 10000);
    EXPECT_FALSE(Variable_Global_IsMarked(5));
    EXPECT_FALSE(Variable_Global_IsMarked(100005));
    Variable_Global_SetMark(100005, true);
    EXPECT_TRUE(Variable_Global_IsMarked(100005));
    Variable_Global_SetMark(5, true);
    // Ids below 100000 are built-in, so setting a mark on 5 has no effect.
    EXPECT_FALSE(Variable_Global_IsMarked(5)) << "built-in ids are never marked";
    // 110000 is one past the table and reads as unmarked.
    EXPECT_FALSE(Variable_Global_IsMarked(100000 + 10000));
    // The reset clears every mark, including 100005.
    Variable_Global_ResetSetFlags();
    EXPECT_FALSE(Variable_Global_IsMarked(100005));
}

// Fills four globals with a string, a real, an array and nothing, marks three ids and saves them,
// keeping the save's size for the cut and patch tests.
class GlobalSave : public VariableAccess {
protected:
    void SetUp() override
    {
        VariableAccess::SetUp();
        RValue text = RValue_MakeUndefined();
        RValue_SetString(&text, "saved text");
        Variable_Global_SetValue(100000, ARRAY_INDEX_NONE, &text);
        RValue_Release(&text);
        RValue v = Real(42);
        Variable_Global_SetValue(100001, ARRAY_INDEX_NONE, &v);
        v.val = 8;
        // Row 1, column 3 makes global 100002 an array with two rows.
        Variable_Global_SetValue(100002, ArrayIndex_Pack(1, 3), &v);
        // slot 3 never written: saved as unset
        for (int id : {100000, 100777, 109999}) Variable_Global_SetMark(id, true);
        // The save leaves the write position at its end, so m_Position is the byte size of the
        // save.
        Variable_Global_Save(&saved);
        size = saved.m_Position;
    }

    // The globals after the save, changed so that a refused load shows.
    void ChangeGlobals()
    {
        RValue v = Real(-1);
        // Every global becomes -1 and only 100001 stays marked, so each part differs from the
        // saved state.
        for (int id = 100000; id < 100004; ++id) Variable_Global_SetValue(id, ARRAY_INDEX_NONE, &v);
        Variable_Global_ResetSetFlags();
        Variable_Global_SetMark(100001, true);
    }

    // Checks the state ChangeGlobals left. A load that changed anything before refusing would fail
    // these checks.
    void ExpectChangedGlobals()
    {
        for (int slot = 0; slot < 4; ++slot) {
            RValue* v = g_pGlobal->GetVarRef(slot);
            EXPECT_EQ(RValue_Kind(*v), VALUE_REAL) << slot;
            EXPECT_DOUBLE_EQ(v->val, -1) << slot;
        }
        EXPECT_EQ(Variable_Global_MarkCount(), 10000);
        EXPECT_TRUE(Variable_Global_IsMarked(100001));
        EXPECT_FALSE(Variable_Global_IsMarked(100777));
    }

    // The first `n` bytes of the save in a buffer of their own.
    std::unique_ptr<Buffer_Standard> Prefix(int32_t n)
    {
        // A fixed buffer of exactly n bytes cannot grow, so a load cannot read past the cut.
        auto b = std::make_unique<Buffer_Standard>(n, eBuffer_Fixed, 1);
        memcpy(b->m_pData, saved.m_pData, size_t(n));
        return b;
    }

    // The save is written into a growing buffer, so its 40000-plus bytes of marks fit.
    Buffer_Standard saved{256, eBuffer_Grow, 1};
    int32_t size = 0;
};

TEST_F(GlobalSave, RoundTripsValuesAndTenThousandMarks)
{
    // slot count, 4 values, mark count, 10,000 marks
    EXPECT_GT(size, 4 + 4 + 10000 * 4);
    ChangeGlobals();
    // Rewinds so the load starts at the first byte.
    saved.Seek(0, 0);
    ASSERT_TRUE(Variable_Global_Load(&saved));
    EXPECT_EQ(saved.m_Position, size) << "every byte read";
    RValue* text = g_pGlobal->GetVarRef(0);
    ASSERT_EQ(RValue_Kind(*text), VALUE_STRING);
    EXPECT_STREQ(text->pRefString->m_pString, "saved text");
    EXPECT_DOUBLE_EQ(g_pGlobal->GetVarRef(1)->val, 42);
    RValue* array = g_pGlobal->GetVarRef(2);
    ASSERT_EQ(RValue_Kind(*array), VALUE_ARRAY);
    // Two rows, because the element was written at row 1.
    EXPECT_EQ(RValue_ArrayRowCount(array), 2);
    EXPECT_DOUBLE_EQ(array->pRefArray->m_rows[1].items[3].val, 8);
    EXPECT_EQ(RValue_Kind(*g_pGlobal->GetVarRef(3)), VALUE_UNSET);
    EXPECT_EQ(Variable_Global_MarkCount(), 10000);
    EXPECT_TRUE(Variable_Global_IsMarked(100000));
    EXPECT_TRUE(Variable_Global_IsMarked(100777));
    EXPECT_TRUE(Variable_Global_IsMarked(109999));
    // 100001 was marked only after the save, so a load replaces the marks rather than merging
    // them.
    EXPECT_FALSE(Variable_Global_IsMarked(100001));
}

TEST_F(GlobalSave, TruncatedBlocksAreRefusedAndChangeNothing)
{
    ChangeGlobals();
    // Every cut inside the values, and a sample of cuts inside the marks.
    std::vector<int32_t> cuts;
    // Every length below 120, then one in every 997 bytes, and size - 1 so that losing only the
    // last byte is covered.
    for (int32_t n = 0; n < 120 && n < size; ++n) cuts.push_back(n);
    for (int32_t n = 120; n < size; n += 997) cuts.push_back(n);
    cuts.push_back(size - 1);
    for (int32_t n : cuts) {
        auto part = Prefix(n);
        EXPECT_FALSE(Variable_Global_Load(part.get())) << "cut at " << n;
    }
    ExpectChangedGlobals();
}

TEST_F(GlobalSave, CorruptBlocksAreRefusedAndChangeNothing)
{
    ChangeGlobals();
    // Copies the whole save and overwrites one four-byte word at offset, leaving everything else
    // as saved.
    auto patch = [this](int32_t offset, int32_t word) {
        auto b = Prefix(size);
        memcpy(b->m_pData + offset, &word, 4);
        return b;
    };
    // Offsets: 0 slot count, 4 kind of slot 0 (a string).
    EXPECT_FALSE(Variable_Global_Load(patch(4, 0x7F000001).get())) << "kind with upper bits";
    EXPECT_FALSE(Variable_Global_Load(patch(4, 99).get())) << "unknown kind";
    // The mark count sits just before the 10000 four-byte marks at the end of the save.
    int32_t marksAt = size - 4 - 10000 * 4;
    // 10001 asks for one mark more than the remaining bytes hold.
    EXPECT_FALSE(Variable_Global_Load(patch(marksAt, 10001).get())) << "more marks than bytes";
    EXPECT_FALSE(Variable_Global_Load(patch(marksAt, 0x40000000).get())) << "huge mark count";
    EXPECT_FALSE(Variable_Global_Load(patch(marksAt, -1).get())) << "negative mark count";
    ExpectChangedGlobals();
}

TEST_F(GlobalSave, ADifferentSlotCountFailsWithTheFormatMessage)
{
    ChangeGlobals();
    auto b = Prefix(size);
    int32_t five = 5;
    // Replaces the saved slot count with 5, which differs from the current number of globals.
    memcpy(b->m_pData, &five, 4);
    bool result = true;
    std::string out = Capture([&] { result = Variable_Global_Load(b.get()); });
    EXPECT_FALSE(result);
    // The refusal prints the format message and restores nothing.
    EXPECT_NE(out.find("Save game format has changed"), std::string::npos) << out;
    ExpectChangedGlobals();
}

TEST_F(GlobalSave, AZeroMarkCountFreesTheMarks)
{
    // Builds a save by hand: the slot count, each current global serialised, then a mark count of
    // 0 with no marks after it.
    Buffer_Standard b(256, eBuffer_Grow, 1);
    RValue n = Real(kGlobalSlots);
    b.Write(eBuffer_S32, &n);
    for (int i = 0; i < kGlobalSlots; ++i) RValue_Serialise(g_pGlobal->GetVarRef(i), &b);
    n.val = 0;
    b.Write(eBuffer_S32, &n);
    b.Seek(0, 0);
    ASSERT_TRUE(Variable_Global_Load(&b));
    // A zero count leaves no mark table at all, so even 100000 reads as unmarked.
    EXPECT_EQ(Variable_Global_MarkCount(), 0);
    EXPECT_FALSE(Variable_Global_IsMarked(100000));
}

}  // namespace

namespace {

// The global scope chain of the script object model: the first object that
// holds a variable answers; a new variable goes to the first object.
TEST_F(VariableAccess, ScopeChainLookups)
{
    g_ObjectMode = true;
    QKObjectBase* inner = QKObjectBase::Alloc(0, int32_t(VALUE_UNSET), false);
    QKObjectBase* outer = QKObjectBase::Alloc(8, int32_t(VALUE_UNSET), false);
    QKObjectBase* chain[2] = {inner, outer};
    // The chain is searched in array order: inner first, then outer.
    Variable_Scope_SetChain(chain, 2);
    RValue v = Real(5);
    RValue_SetReal(outer->GetVarRef(3), 1);
    outer->GetVarRef(3)->flags = 7;

    // Id 100003 maps to slot 3 of outer, which already holds a value, so the write goes there and
    // inner gets nothing.
    ASSERT_TRUE(Variable_Scope_SetValue(100003, ARRAY_INDEX_NONE, &v));
    EXPECT_DOUBLE_EQ(outer->GetVarRef(3)->val, 5) << "the holder is written";
    EXPECT_EQ(inner->variables->Count(), 0);
    RValue out = RValue_MakeUndefined();
    ASSERT_TRUE(Variable_Scope_GetValue(100003, ARRAY_INDEX_NONE, &out));
    EXPECT_DOUBLE_EQ(out.val, 5);

    // Neither object holds 100004, so it is created in inner's list.
    ASSERT_TRUE(Variable_Scope_SetValue(100004, ARRAY_INDEX_NONE, &v));
    EXPECT_TRUE(inner->variables->Contains(100004)) << "a new variable goes to the first object";

    outer->GetVarRef(3)->flags = 5;  // not configurable
    // With flags 5 the delete is refused. Once flags are 7 again it succeeds and leaves the slot
    // unset.
    EXPECT_FALSE(Variable_Scope_Delete(100003, ARRAY_INDEX_NONE));
    outer->GetVarRef(3)->flags = 7;
    EXPECT_TRUE(Variable_Scope_Delete(100003, ARRAY_INDEX_NONE));
    EXPECT_EQ(RValue_Kind(*outer->GetVarRef(3)), VALUE_UNSET);
    EXPECT_TRUE(Variable_Scope_Delete(100099, ARRAY_INDEX_NONE)) << "nothing to delete";

    // The chain is cleared before the objects are freed, so the scope holds no pointer to freed
    // objects.
    Variable_Scope_SetChain(nullptr, 0);
    QKObjectBase::Free(inner);
    QKObjectBase::Free(outer);
    QKObjectBase::FreePool();
}

}  // namespace
