// The script object base: slot map growth and address stability, the value
// record pool, the global object table and the object free pool.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Files/Code/RValue.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Object/Object_Base.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Variable/Variable_List.h"

namespace {

// Tests of QKObjectBase cover several areas. Integer-keyed slot maps keep their record addresses
// when they grow, and value records come from a pool that Free refills. The global object table
// grows by half and reuses freed entries, while a free pool hands a freed object to the next
// Alloc. The remaining tests cover marking through object-valued slots and named properties gated
// by extensibility. Each test frees what it allocates and calls FreePool after pooling objects,
// because the object-table test asserts a count of 0 on entry.
TEST(SlotMap, EighthSlotGrowsTheMapAndKeepsEveryAddress)
{
    QKObjectBase* o = QKObjectBase::Alloc(0, int32_t(VALUE_UNSET), false);
    std::vector<RValue*> refs;
    for (int i = 0; i < 7; ++i) {
        RValue* v = o->GetVarRef(i * 3);  // spread keys, not only consecutive ones
        v->kind = VALUE_REAL;
        v->val = i + 0.5;
        refs.push_back(v);
    }
    // Seven entries already exceed the threshold of 6 without growing the map; 6 here and 12 below
    // are each three quarters of the capacity.
    ASSERT_NE(o->slot_map, nullptr);
    EXPECT_EQ(o->slot_map->capacity, 8);
    EXPECT_EQ(o->slot_map->threshold, 6);
    EXPECT_EQ(o->slot_map->used, 7);

    // Key 100 is new, so this eighth insertion doubles the capacity from 8 to 16, and the new
    // record reads as VALUE_UNSET, the kind given to Alloc.
    RValue* eighth = o->GetVarRef(100);
    EXPECT_EQ(o->slot_map->capacity, 16);
    EXPECT_EQ(o->slot_map->threshold, 12);
    EXPECT_EQ(o->slot_map->used, 8);
    EXPECT_EQ(RValue_Kind(*eighth), VALUE_UNSET);
    for (int i = 0; i < 7; ++i) {
        // Each pointer taken before growth must still be the one a lookup returns and must still
        // hold its value, so callers may keep RValue pointers across insertions.
        EXPECT_EQ(o->GetVarRef(i * 3), refs[size_t(i)]) << "slot " << i * 3 << " moved";
        EXPECT_DOUBLE_EQ(refs[size_t(i)]->val, i + 0.5);
    }
    QKObjectBase::Free(o);
}

TEST(SlotMap, ManyKeysAllFoundAfterRepeatedGrowth)
{
    QKObjectBase* o = QKObjectBase::Alloc(0, int32_t(VALUE_UNSET), false);
    // Keys that collide on their home positions exercise the Robin Hood
    // displacement and the early stop of the probe.
    std::vector<int> keys;
    // Key k is i*64 plus i%7, for example 0, 65, 130, and 448 for i=7; the multiples of 64 keep
    // all 300 keys distinct.
    for (int i = 0; i < 300; ++i) keys.push_back((i * 64) + (i % 7));
    for (int k : keys) {
        RValue* v = o->GetVarRef(k);
        v->kind = VALUE_REAL;
        v->val = k;
    }
    for (int k : keys) {
        RValue* v = o->FindVarRef(k);
        ASSERT_NE(v, nullptr) << k;
        EXPECT_DOUBLE_EQ(v->val, k);
    }
    // Neither 1 nor -1 is among the keys, and the used count of 300 below shows that these lookups
    // inserted nothing.
    EXPECT_EQ(o->FindVarRef(1), nullptr);
    EXPECT_EQ(o->FindVarRef(-1), nullptr);
    EXPECT_EQ(o->slot_map->used, 300);
    QKObjectBase::Free(o);
}

TEST(SlotMap, ReadBeforeWriteGivesNewValueKindAndAnEntry)
{
    QKObjectBase* o = QKObjectBase::Alloc(0, int32_t(VALUE_UNSET), false);
    // FindVarRef only looks up, while GetVarRef inserts an entry even when the caller only reads
    // it.
    EXPECT_EQ(o->FindVarRef(2), nullptr);
    EXPECT_EQ(RValue_Kind(*o->GetVarRef(2)), VALUE_UNSET);
    EXPECT_NE(o->FindVarRef(2), nullptr);
    QKObjectBase::Free(o);
}

TEST(ValuePool, RecordsAreRecycledThroughFree)
{
    QKObjectBase* o = QKObjectBase::Alloc(0, int32_t(VALUE_UNSET), false);
    for (int i = 0; i < 20; ++i) RValue_SetString(o->GetVarRef(i), "text held by a pooled record");
    // Twenty string-valued records are in use here, and Free must hand exactly those twenty back
    // to the pool.
    int64_t used = ValuePool_UsedCount();
    QKObjectBase::Free(o);
    EXPECT_EQ(ValuePool_UsedCount(), used - 20);
}

TEST(ObjectTable, GrowsByHalfAndReusesTheFreedEntry)
{
    // Objects left behind by another test would shift every count below.
    ASSERT_EQ(ObjectTable_Count(), 0);
    ObjectTable_Free();  // start from the initial 128 entries
    std::vector<QKObjectBase*> objects;
    for (int i = 0; i < 128; ++i) objects.push_back(QKObjectBase::Alloc(0, int32_t(VALUE_UNDEFINED), false));
    EXPECT_EQ(ObjectTable_Capacity(), 128);
    EXPECT_EQ(ObjectTable_Count(), 128);
    // The 129th object grows the table from 128 to 192, an increase of half of 128.
    objects.push_back(QKObjectBase::Alloc(0, int32_t(VALUE_UNDEFINED), false));
    EXPECT_EQ(ObjectTable_Capacity(), 192);
    EXPECT_EQ(ObjectTable_Count(), 129);

    QKObjectBase* freed = objects[40];
    int32_t entry = freed->table_index;
    QKObjectBase::Free(freed);
    // Free sets table_index to -1 and empties the table entry, yet the object stays readable
    // because it goes to the free pool.
    EXPECT_EQ(freed->table_index, -1);
    EXPECT_EQ(ObjectTable_Get(entry), nullptr);
    // With one table entry free and one object pooled, Alloc takes both of them.
    QKObjectBase* next = QKObjectBase::Alloc(0, int32_t(VALUE_UNDEFINED), false);
    EXPECT_EQ(next->table_index, entry);
    EXPECT_EQ(next, freed) << "the pooled object itself is reused";
    objects[40] = next;
    for (QKObjectBase* o : objects) QKObjectBase::Free(o);
    EXPECT_EQ(ObjectTable_Count(), 0);
    // Releases the pooled objects collected by the Free calls above.
    QKObjectBase::FreePool();
}

TEST(ObjectPool, ReusedObjectGetsFreshSlotsOfTheNewSize)
{
    // The third argument asks for a slot array, and both of its slots start as VALUE_REAL.
    QKObjectBase* a = QKObjectBase::Alloc(2, int32_t(VALUE_REAL), true);
    ASSERT_NE(a->slots, nullptr);
    RValue_SetString(&a->slots[1], "kept?");
    QKObjectBase::Free(a);
    // Reading a after Free relies on the object sitting in the pool; its string slot has been set
    // back to VALUE_UNDEFINED.
    EXPECT_EQ(RValue_Kind(a->slots[1]), VALUE_UNDEFINED) << "released on Free";

    // The pooled object is reused with five slots, so it needs an array of exactly 5, each slot
    // set to the new kind.
    QKObjectBase* b = QKObjectBase::Alloc(5, int32_t(VALUE_REAL), true);
    ASSERT_EQ(b, a);
    EXPECT_EQ(b->slot_count, 5);
    EXPECT_EQ(b->slot_capacity, 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RValue_Kind(b->slots[i]), VALUE_REAL) << i;
    // Reused without asking for slots: the array it keeps still covers the
    // new count, so every slot index below slot_count is inside it.
    QKObjectBase::Free(b);
    QKObjectBase* c = QKObjectBase::Alloc(9, int32_t(VALUE_UNDEFINED), false);
    ASSERT_EQ(c, a);
    ASSERT_NE(c->slots, nullptr);
    // Slot 8 is the last of the nine counted slots, the highest valid index.
    RValue_SetReal(c->GetVarRef(8), 8);
    EXPECT_DOUBLE_EQ(c->slots[8].val, 8);
    QKObjectBase::Free(c);
    QKObjectBase::FreePool();
}

TEST(ObjectBase, MarkVisitsReachableObjectsOnce)
{
    QKObjectBase* root = QKObjectBase::Alloc(0, int32_t(VALUE_UNSET), false);
    QKObjectBase* child = QKObjectBase::Alloc(0, int32_t(VALUE_UNSET), false);
    QKObjectBase* loose = QKObjectBase::Alloc(0, int32_t(VALUE_UNSET), false);
    RValue* v = root->GetVarRef(0);
    v->kind = VALUE_OBJECT;
    v->ptr = child;
    RValue* back = child->GetVarRef(0);  // a cycle back to the root
    back->kind = VALUE_OBJECT;
    back->ptr = root;
    // The mark array holds one byte per table entry and is indexed by table_index.
    std::vector<uint8_t> marks(size_t(ObjectTable_Capacity()), 0);
    // A new epoch makes sure no mark left from an earlier pass counts.
    ++QKObjectBase::s_MarkEpoch;
    // The walk must end despite the root-child-root cycle; loose is referenced by neither object,
    // so its byte stays 0.
    QKObjectBase::Mark(root, marks.data(), int32_t(marks.size()));
    EXPECT_EQ(marks[size_t(root->table_index)], 1);
    EXPECT_EQ(marks[size_t(child->table_index)], 1);
    EXPECT_EQ(marks[size_t(loose->table_index)], 0);
    v->kind = VALUE_UNDEFINED;
    back->kind = VALUE_UNDEFINED;
    QKObjectBase::Free(root);
    QKObjectBase::Free(child);
    QKObjectBase::Free(loose);
    QKObjectBase::FreePool();
}

TEST(ObjectBase, NamedPropertiesOfTheObjectModel)
{
    // In object mode Alloc gives the object a variables list; the flag is cleared at the end so
    // other tests allocate without one.
    g_ObjectMode = true;
    QKObjectBase* o = QKObjectBase::Alloc(0, int32_t(VALUE_UNSET), false);
    ASSERT_NE(o->variables, nullptr);
    // Properties are read through the object's own-property routine.
    o->AddPointer("[[GetOwnProperty]]", JS_RoutinePointer(&JS_Object_GetOwnProperty), 0);
    o->AddReal("speed", 2.5, 7);
    o->AddString("label", "hello", 1);
    RVariable* r = o->variables->Find("speed");
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(r->m_value.val, 2.5);
    EXPECT_EQ(r->m_value.flags, 7u);
    o->AddReal("speed", 3.0, 5);  // replaces, never adds a second record
    // The three records are [[GetOwnProperty]], speed and label.
    EXPECT_EQ(o->variables->Count(), 3);
    EXPECT_DOUBLE_EQ(o->variables->Find("speed")->m_value.val, 3.0);

    o->AddBool("[[Extensible]]", true, 0);
    EXPECT_TRUE(o->IsExtensible());
    // Re-adding [[Extensible]] as a real replaces the boolean; a NaN value reads as not
    // extensible, and so does the 0.0 below.
    o->AddReal("[[Extensible]]", std::nan(""), 0);
    EXPECT_FALSE(o->IsExtensible()) << "NaN reads as not extensible";
    o->variables->Find("[[Extensible]]")->m_value.val = 0.0;
    EXPECT_FALSE(o->IsExtensible());
    // While the object is not extensible, AddReal neither creates a new name nor overwrites an
    // existing one.
    o->AddReal("blocked", 1.0, 7);
    EXPECT_EQ(o->variables->Find("blocked"), nullptr);
    o->AddReal("speed", 9.0, 7);
    EXPECT_DOUBLE_EQ(o->variables->Find("speed")->m_value.val, 3.0) << "existing properties are refused too";
    QKObjectBase::Free(o);
    QKObjectBase::FreePool();
    g_ObjectMode = false;
}

}  // namespace
