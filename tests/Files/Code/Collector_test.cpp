// The collector of script objects: what its roots keep and what it frees.

#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/Code_Collector.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_RoomArray.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Values.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Javascript/js_test_support.h"

namespace {

// Wraps an object pointer as a VALUE_OBJECT RValue, starting from an undefined value.
RValue ObjectValue(QKObjectBase* o)
{
    RValue v = RValue_MakeUndefined();
    v.ptr = o;
    v.kind = VALUE_OBJECT;
    return v;
}

class Collector : public ::testing::Test {
protected:
    // Every test starts in object mode with fresh globals and no current room, so only the global
    // object is a root unless a test adds more.
    void SetUp() override
    {
        g_ObjectMode = true;
        Variable_Global_Init();
        SetCurrentRoom(nullptr, -1);
    }
    // Frees data structures, the room array and globals, then frees each pooled object still
    // entered in the table, and finally the pool; unpooled objects are skipped.
    void TearDown() override
    {
        SetCurrentRoom(nullptr, -1);
        Ds_FreeAll();
        RoomArray_SetLength(0);
        Variable_Global_Free();
        for (int32_t i = 0; i < ObjectTable_Capacity(); ++i)
            if (QKObjectBase* o = ObjectTable_Get(i))
                if (!o->unpooled) QKObjectBase::Free(o);
        QKObjectBase::FreePool();
        g_ObjectMode = false;
    }
    // A script object with `links` slots.
    static QKObjectBase* Make(int links = 1) { return QKObjectBase::Alloc(links, VALUE_UNDEFINED, true); }
    // Makes slot `slot` of from refer to to.
    static void Link(QKObjectBase* from, int slot, QKObjectBase* to) { from->slots[slot] = ObjectValue(to); }
    // The object is still entered where it was.
    static bool Alive(QKObjectBase* o, int32_t index) { return ObjectTable_Get(index) == o; }
};

}  // namespace

TEST_F(Collector, OutsideTheObjectModelNothingIsCollected)
{
    QKObjectBase* loose = Make();
    const int32_t at = loose->table_index;
    g_ObjectMode = false;
    // With object mode off, both the full collection and the single-object question return false,
    // and nothing is freed.
    EXPECT_FALSE(VM_GarbageCollect());
    EXPECT_FALSE(VM_GarbageCollect(loose));
    EXPECT_TRUE(Alive(loose, at));
    g_ObjectMode = true;
}

TEST_F(Collector, ObjectsThatOnlyHoldEachOtherGoTogether)
{
    QKObjectBase *a = Make(), *b = Make();
    Link(a, 0, b);
    Link(b, 0, a);
    const int32_t ia = a->table_index, ib = b->table_index;
    // Passing an object only asks whether it would be collected; the pair is unreachable, so the
    // answer is true while both stay entered.
    EXPECT_TRUE(VM_GarbageCollect(a)) << "asking frees nothing";
    EXPECT_TRUE(Alive(a, ia) && Alive(b, ib));
    EXPECT_FALSE(VM_GarbageCollect());
    EXPECT_FALSE(Alive(a, ia));
    EXPECT_FALSE(Alive(b, ib));
}

TEST_F(Collector, TheGlobalObjectKeepsWhatItReachesThroughAnyChain)
{
    // A chain far longer than any call stack could follow one call per link.
    constexpr int kChain = 200000;
    std::vector<QKObjectBase*> chain;
    std::vector<int32_t> at;
    for (int i = 0; i < kChain; ++i) {
        chain.push_back(Make());
        at.push_back(chain.back()->table_index);
        if (i > 0) Link(chain[size_t(i) - 1], 0, chain.back());
    }
    RValue head = ObjectValue(chain.front());
    // Global variable 100000 holds the head, which makes every link of the chain reachable from
    // the global object.
    Variable_Global_SetValue(100000, ARRAY_INDEX_NONE, &head);
    QKObjectBase* loose = Make();
    const int32_t looseAt = loose->table_index;
    // The tail is reached only through all 200000 links, yet it would not be collected.
    EXPECT_FALSE(VM_GarbageCollect(chain.back()));
    VM_GarbageCollect();
    EXPECT_TRUE(Alive(chain.front(), at.front()));
    EXPECT_TRUE(Alive(chain.back(), at.back()));
    EXPECT_FALSE(Alive(loose, looseAt));
}

TEST_F(Collector, DataStructuresAreRootsOnlyWhileARoomIsCurrent)
{
    QKObjectBase* held = Make();
    const int32_t at = held->table_index;
    const int map = DsMap_Create();
    RValue value = ObjectValue(held);
    DsMap_Get(map)->AddText("k", &value);
    const int list = DsList_Create();
    QKObjectBase* listed = Make();
    const int32_t listedAt = listed->table_index;
    RValue inList = ObjectValue(listed);
    DsList_Get(list)->Add(&inList);

    CRoom room;
    // While a room is current, values stored in ds_map and ds_list entries count as roots.
    SetCurrentRoom(&room, 0);
    EXPECT_FALSE(VM_GarbageCollect(held));
    VM_GarbageCollect();
    EXPECT_TRUE(Alive(held, at)) << "held by a ds_map";
    EXPECT_TRUE(Alive(listed, listedAt)) << "held by a ds_list";

    SetCurrentRoom(nullptr, -1);
    VM_GarbageCollect();
    EXPECT_FALSE(Alive(held, at)) << "without a room only the global object is a root";
    EXPECT_FALSE(Alive(listed, listedAt));
    // Entries are emptied so no structure still refers to the freed objects when TearDown frees
    // it.
    DsMap_Get(map)->RemoveAll();
    DsList_Get(list)->Clear();
}

TEST_F(Collector, InstancesHoldWhatTheyReachAndAreNeverFreedByIt)
{
    CRoom current, kept;
    CInstance* active = new CInstance(0, 0, 100001, 0, false);
    CInstance* elsewhere = new CInstance(0, 0, 100002, 0, false);
    CInstance* stray = new CInstance(0, 0, 100003, 0, false);
    // active is in the current room's active list, elsewhere is in the other room's deactivated
    // list, and stray is in no room at all.
    current.m_Active = RoomInstanceList{active, active, 1};
    kept.m_Deactive = RoomInstanceList{elsewhere, elsewhere, 1};
    RoomArray_SetLength(2);
    RoomArray_Set(0, &current);
    RoomArray_Set(1, &kept);
    SetCurrentRoom(&current, 0);

    QKObjectBase *a = Make(), *b = Make();
    const int32_t ia = a->table_index, ib = b->table_index;
    *active->GetVarRef(0) = ObjectValue(a);
    *elsewhere->GetVarRef(0) = ObjectValue(b);
    const int32_t strayAt = stray->table_index;
    VM_GarbageCollect();
    EXPECT_TRUE(Alive(a, ia)) << "held by an instance of the current room";
    EXPECT_TRUE(Alive(b, ib)) << "held by an instance a persistent room keeps";
    EXPECT_TRUE(Alive(stray, strayAt)) << "instances belong to their rooms";

    // Room lists, the room array and the current room are cleared before the instances are
    // deleted, so nothing shown still lists them.
    for (CRoom* r : {&current, &kept}) r->m_Active = r->m_Deactive = RoomInstanceList{};
    RoomArray_Set(0, nullptr);
    RoomArray_Set(1, nullptr);
    SetCurrentRoom(nullptr, -1);
    delete active;
    delete elsewhere;
    delete stray;
}

namespace {
class CollectorWithBuiltins : public JSWorld {};
}  // namespace

TEST_F(CollectorWithBuiltins, TheGlobalObjectKeepsTheBuiltInGraphAndWhatNothingReachesGoes)
{
    SetCurrentRoom(nullptr, -1);
    QKObjectBase* prototype = g_JSBuiltins.objectPrototype;
    ASSERT_NE(prototype, nullptr);
    const int32_t kept = prototype->table_index;
    QKObjectBase* loose = JS_NewOrdinaryObject();
    const int32_t looseAt = loose->table_index;
    VM_GarbageCollect();
    // The object prototype survives as part of the built-in graph, and so does the engine object
    // when there is one, while a new ordinary object that nothing reaches is freed.
    EXPECT_EQ(ObjectTable_Get(kept), prototype);
    EXPECT_EQ(g_JSBuiltins.engine ? ObjectTable_Get(g_JSBuiltins.engine->table_index) : nullptr, g_JSBuiltins.engine);
    EXPECT_NE(ObjectTable_Get(looseAt), loose);
}
