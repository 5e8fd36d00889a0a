/*
 * Tests for a reference-counted array value whose single int32 index packs a row and a column as
 * row * 32000 + column. They cover creating arrays on first write, copy-on-write decided by the
 * record's owner pointer, and variable reads and writes that report bad indexes through
 * g_ArrayIndexFlag and g_ArrayIndexDetails. They also cover compiled reads and writes that raise
 * script errors instead, owner pointers that follow an item when its row moves, and row growth.
 * Shape reads a record's rows directly, so printing never triggers a copy or an error.
 */
#include "value_test_support.h"

namespace {

using Arrays = ValueTest;

TEST(ArrayIndex, PackedIndexSplitsByTruncatingDivision)
{
    // Each case traces C++ truncating division by 32000: 32005 gives row 1, column 5; -32001 gives
    // row -1, column -1; -1 gives row 0, column -1 rather than the end of a previous row.
    struct {
        int32_t index, row, column;
    } cases[] = {
        {0, 0, 0},       {31999, 0, 31999}, {32000, 1, 0},     {32005, 1, 5},
        {65432, 2, 1432}, {-1, 0, -1},      {-32001, -1, -1}, {-32000, -1, 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(ArrayIndex_Row(c.index), c.row) << c.index;
        EXPECT_EQ(ArrayIndex_Column(c.index), c.column) << c.index;
    }
    EXPECT_EQ(ArrayIndex_Pack(1, 0), 32000);
    EXPECT_EQ(ArrayIndex_Pack(2, 3), 64003);
    // The other tests pass this INT32_MIN value in place of an index to address the whole value
    // rather than one element.
    EXPECT_EQ(ARRAY_INDEX_NONE, int32_t(0x80000000u));
}

// Every row of the array as text, e.g. "{1,2}{}{0,0,0,9}".
std::string Shape(const RValue& v)
{
    std::string s;
    // Walks the record itself and not an accessor, so rows with a null items block simply print as
    // {}.
    const RefArray* a = v.pRefArray;
    for (int32_t r = 0; r < a->m_rowCount; ++r) {
        s += "{";
        for (int32_t i = 0; i < a->m_rows[r].length; ++i) {
            if (i) s += ",";
            s += TextOf(a->m_rows[r].items[i]);
        }
        s += "}";
    }
    return s;
}

TEST_F(Arrays, WritingElementFiveOfUndefinedGivesSixItems)
{
    RValue nine = RValue_MakeReal(9);

    RValue v = RValue_MakeUndefined();
    // Writing index 5 turns undefined into an array owned by v and pads slots 0 to 4 with real
    // zeros whose flags are clear.
    RValue_Assign(RValue_ArrayElementForWrite(&v, 5), &nine);
    ASSERT_EQ(RValue_Kind(v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(v.pRefArray->m_pOwner, &v);
    EXPECT_EQ(Shape(v), "{0,0,0,0,0,9}");
    for (int i = 0; i < 5; ++i) {
        const RValue* e = RValue_ArrayElement(&v, i);
        EXPECT_EQ(e->kind, uint32_t(VALUE_REAL));
        EXPECT_EQ(e->flags, 0u);
    }

    RValue w = Str("was a string");
    // A string value is replaced by a new array the same way, owned by w.
    RValue_SetWithIndex(&w, &nine, 5);
    EXPECT_EQ(Shape(w), "{0,0,0,0,0,9}");
    EXPECT_EQ(w.pRefArray->m_pOwner, &w);

    RValue_Release(&v);
    RValue_Release(&w);
}

TEST_F(Arrays, TwoDimensionalWriteAddsEmptyRows)
{
    RValue one = RValue_MakeReal(1);
    RValue v = RValue_MakeUndefined();
    // Pack(2, 3) is 64003. Rows 0 and 1 are created with no items block, and row 2 is padded with
    // zeros to length 4.
    RValue_SetWithIndex(&v, &one, ArrayIndex_Pack(2, 3));
    EXPECT_EQ(v.pRefArray->m_rowCount, 3);
    EXPECT_EQ(Shape(v), "{}{}{0,0,0,1}");
    EXPECT_EQ(v.pRefArray->m_rows[0].items, nullptr);
    RValue_Release(&v);
}

TEST_F(Arrays, WriteThroughANonOwnerCopiesASharedArray)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1, 2, 3});
    RValue b;
    // The copy shares the record (count 2) but leaves a as its owner, which decides who may write
    // in place.
    RValue_Copy(&b, &a);
    RefArray* shared = a.pRefArray;
    ASSERT_EQ(shared->m_refCount, 2);
    ASSERT_EQ(shared->m_pOwner, &a);

    RValue nine = RValue_MakeReal(9);
    // b shares the record without owning it, so the write gives b a private copy and the shared
    // count falls back to 1.
    RValue_Assign(RValue_ArrayElementForWrite(&b, 1), &nine);
    ASSERT_NE(b.pRefArray, shared) << "b detached with a private copy";
    EXPECT_EQ(b.pRefArray->m_refCount, 1);
    EXPECT_EQ(b.pRefArray->m_pOwner, &b);
    EXPECT_EQ(Shape(b), "{1,9,3}");
    EXPECT_EQ(shared->m_refCount, 1);
    EXPECT_EQ(Shape(a), "{1,2,3}") << "a's array is unchanged";

    RValue_Assign(RValue_ArrayElementForWrite(&a, 0), &nine);
    EXPECT_EQ(a.pRefArray, shared) << "a writes in place";
    EXPECT_EQ(Shape(a), "{9,2,3}");

    RValue_Release(&a);
    RValue_Release(&b);
}

TEST_F(Arrays, SlotWritesFollowTheSameCopyOnWriteRule)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1, 2});
    RValue b;
    RValue_Copy(&b, &a);
    RefArray* shared = a.pRefArray;
    RValue five = RValue_MakeReal(5);

    // The owner writes in place even while the record is shared, so b sees the change.
    RValue_SetWithIndex(&a, &five, 0);  // a owns it: in place
    EXPECT_EQ(a.pRefArray, shared);
    EXPECT_EQ(Shape(b), "{5,2}") << "b still shares a's array";

    RValue_SetWithIndex(&b, &five, 1);  // b does not own it: copies
    EXPECT_NE(b.pRefArray, shared);
    EXPECT_EQ(Shape(a), "{5,2}");
    EXPECT_EQ(Shape(b), "{5,5}");
    EXPECT_EQ(shared->m_refCount, 1);

    RValue_Release(&a);
    RValue_Release(&b);
}

TEST_F(Arrays, TheLastHolderWritesInPlaceAfterTheOwnerLeaves)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1, 2});
    RValue b;
    RValue_Copy(&b, &a);
    RefArray* shared = a.pRefArray;
    // Releasing the owner clears m_pOwner, leaving b as the sole holder with no owner.
    RValue_Release(&a);
    ASSERT_EQ(shared->m_refCount, 1);
    ASSERT_EQ(shared->m_pOwner, nullptr);

    RValue seven = RValue_MakeReal(7);
    RValue_Assign(RValue_ArrayElementForWrite(&b, 0), &seven);
    EXPECT_EQ(b.pRefArray, shared) << "no copy for the only holder";
    EXPECT_EQ(Shape(b), "{7,2}");
    RValue_Release(&b);
}

TEST_F(Arrays, CopyingAnArraySharesItsInnerArrays)
{
    RValue inner = RValue_MakeUndefined();
    MakeRow(&inner, {4});
    RValue text = Str("t");
    RValue outer = RValue_MakeUndefined();
    RValue_SetWithIndex(&outer, &inner, 0);
    RValue_SetWithIndex(&outer, &text, 1);
    ASSERT_EQ(inner.pRefArray->m_refCount, 2);

    // The copy is shallow: each item is copied as a value, so the inner array and the string each
    // gain one reference (2 to 3).
    RefArray* copy = RefArray_Copy(outer.pRefArray, nullptr);
    EXPECT_EQ(copy->m_refCount, 1);
    EXPECT_EQ(copy->m_visited, 0);
    EXPECT_EQ(copy->m_rows[0].items[0].pRefArray, inner.pRefArray);
    EXPECT_EQ(inner.pRefArray->m_refCount, 3);
    EXPECT_EQ(text.pRefString->m_refCount, 3);

    // Wrapping the copy in an array value lets RValue_Release free it and drop the references its
    // items took.
    RValue holder = RValue_MakeUndefined();
    holder.kind = VALUE_ARRAY;
    holder.pRefArray = copy;
    RValue_Release(&holder);
    EXPECT_EQ(inner.pRefArray->m_refCount, 2);
    EXPECT_EQ(RefArray_Copy(nullptr, nullptr), nullptr);

    RValue_Release(&outer);
    RValue_Release(&inner);
    RValue_Release(&text);
}

TEST_F(Arrays, VariableReadsOutOfRangeSetTheIndexFlag)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1, 2, 3});
    RValue out = Str("old");

    // The out-of-range read fails, replaces the old string with real 0 and records row, column,
    // row count and row length.
    EXPECT_FALSE(RValue_GetWithIndex(&out, &a, 7));
    EXPECT_EQ(out.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(out.val, 0.0);
    EXPECT_TRUE(g_ArrayIndexFlag);
    EXPECT_EQ(g_ArrayIndexDetails.row, 0);
    EXPECT_EQ(g_ArrayIndexDetails.column, 7);
    EXPECT_EQ(g_ArrayIndexDetails.rowCount, 1);
    EXPECT_EQ(g_ArrayIndexDetails.rowLength, 3);

    // The flag stays set until cleared, so each check that relies on it clears it first.
    Access_ClearFlags();
    EXPECT_FALSE(RValue_GetWithIndex(&out, &a, ArrayIndex_Pack(4, 0)));
    EXPECT_TRUE(g_ArrayIndexFlag);
    EXPECT_EQ(g_ArrayIndexDetails.rowLength, -1) << "no such row";

    RValue empty = RValue_MakeUndefined();
    empty.kind = VALUE_ARRAY;  // an array value without a record
    // An array value with a null record reports a row count of 0.
    EXPECT_FALSE(RValue_GetWithIndex(&out, &empty, 0));
    EXPECT_EQ(g_ArrayIndexDetails.rowCount, 0);

    Access_ClearFlags();
    EXPECT_TRUE(RValue_GetWithIndex(&out, &a, 2));
    EXPECT_EQ(out.val, 3.0);
    EXPECT_FALSE(g_ArrayIndexFlag);
    // The whole-value read shares a's record, raising its count to 2.
    EXPECT_TRUE(RValue_GetWithIndex(&out, &a, ARRAY_INDEX_NONE));
    EXPECT_EQ(out.pRefArray, a.pRefArray);
    EXPECT_EQ(a.pRefArray->m_refCount, 2);

    RValue_Release(&out);
    RValue_Release(&a);
}

TEST_F(Arrays, VariableWritesWithANegativeIndexStoreNothing)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    RValue s = Str("lost");
    // A negative column stores nothing, so the string keeps its single reference.
    RValue_SetWithIndex(&a, &s, -1);
    EXPECT_TRUE(g_ArrayIndexFlag);
    EXPECT_EQ(g_ArrayIndexDetails.row, 0);
    EXPECT_EQ(g_ArrayIndexDetails.column, -1);
    EXPECT_EQ(Shape(a), "{1}");
    EXPECT_EQ(s.pRefString->m_refCount, 1) << "nothing holds the value";

    // Pack(-2, 0) is -64000, which splits into row -2; a row that does not exist reports a length
    // of -1.
    RValue_SetWithIndex(&a, &s, ArrayIndex_Pack(-2, 0));
    EXPECT_EQ(g_ArrayIndexDetails.row, -2);
    EXPECT_EQ(g_ArrayIndexDetails.rowLength, -1);
    RValue_Release(&a);
    RValue_Release(&s);
}

TEST_F(Arrays, WholeValueWritesShareAndOwn)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    RValue slot = RValue_MakeUndefined();
    // A whole-value write shares the record but leaves its owner as a.
    RValue_SetWithIndex(&slot, &a, ARRAY_INDEX_NONE);
    EXPECT_EQ(slot.pRefArray, a.pRefArray);
    EXPECT_EQ(a.pRefArray->m_pOwner, &a);

    // An ownerless array stored into an array slot: its source becomes owner,
    // so a later element write through the slot copies.
    RValue b = RValue_MakeUndefined();
    MakeRow(&b, {2});
    // Clearing the owner by hand gives an ownerless array for the cases below.
    b.pRefArray->m_pOwner = nullptr;
    RValue_SetWithIndex(&slot, &b, ARRAY_INDEX_NONE);
    EXPECT_EQ(b.pRefArray->m_pOwner, &b);
    // The slot's previous array is released, so a's count drops back to 1.
    EXPECT_EQ(a.pRefArray->m_refCount, 1);

    // Into a slot that is not an array, an ownerless array takes the slot.
    RValue c = RValue_MakeUndefined();
    MakeRow(&c, {3});
    c.pRefArray->m_pOwner = nullptr;
    RValue plain = RValue_MakeReal(0);
    RValue_SetWithIndex(&plain, &c, ARRAY_INDEX_NONE);
    EXPECT_EQ(c.pRefArray->m_pOwner, &plain);

    for (RValue* v : {&a, &b, &c, &slot, &plain}) RValue_Release(v);
}

TEST_F(Arrays, ValuesTakenFromTheArrayBeingWrittenStaySound)
{
    // a[5] = a[0] where the row must grow (its items move), and a = a[0]
    // where the slot's release frees the array that holds the value.
    RValue a = RValue_MakeUndefined();
    RValue s = Str("first");
    RValue_SetWithIndex(&a, &s, 0);
    RValue_Release(&s);
    // The source points into row 0, which must grow to length 6; the result shows the string
    // arrived intact with a second reference.
    RValue_SetWithIndex(&a, RValue_ArrayElement(&a, 0), 5);
    EXPECT_EQ(TextOf(*RValue_ArrayElement(&a, 5)), "first");
    EXPECT_EQ(a.pRefArray->m_rows[0].items[0].pRefString->m_refCount, 2);

    // The slot release frees a's array, yet the string survives with one reference held by a.
    RValue_SetWithIndex(&a, RValue_ArrayElement(&a, 0), ARRAY_INDEX_NONE);
    ASSERT_EQ(RValue_Kind(a), uint32_t(VALUE_STRING));
    EXPECT_EQ(TextOf(a), "first");
    EXPECT_EQ(a.pRefString->m_refCount, 1);

    RValue b = RValue_MakeUndefined();
    MakeRow(&b, {6});
    // Reading b[0] into b itself leaves real 6.
    EXPECT_TRUE(RValue_GetWithIndex(&b, &b, 0));
    EXPECT_EQ(b.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(b.val, 6.0);

    RValue_Release(&a);
}

TEST_F(Arrays, NestedOwnersFollowTheirItemWhenARowMoves)
{
    RValue inner = RValue_MakeUndefined();
    MakeRow(&inner, {1});
    // Ownerless, so storing it into an array slot makes that slot the owner.
    inner.pRefArray->m_pOwner = nullptr;
    RValue outer = RValue_MakeUndefined();
    RValue_SetWithIndex(&outer, &inner, 0);
    RValue* item = &outer.pRefArray->m_rows[0].items[0];
    ASSERT_EQ(inner.pRefArray->m_pOwner, item);

    RValue z = RValue_MakeReal(0);
    // Index 500 outgrows the items block. The owner pointer is updated to the item's new address.
    RValue_SetWithIndex(&outer, &z, 500);  // the items block moves
    RValue* moved = &outer.pRefArray->m_rows[0].items[0];
    ASSERT_NE(moved, item);
    EXPECT_EQ(inner.pRefArray->m_pOwner, moved);

    RValue_Release(&outer);
    // Releasing outer clears the owner link while inner keeps its own reference.
    EXPECT_EQ(inner.pRefArray->m_pOwner, nullptr);
    RValue_Release(&inner);
}

TEST_F(Arrays, AppendingElementsGrowsCapacityGeometrically)
{
    RValue v = RValue_MakeUndefined();
    // Appending one element at a time; the checks only bound the capacity to between 1000 and
    // 2000.
    for (int i = 0; i < 1000; ++i) {
        RValue x = RValue_MakeReal(i);
        RValue_SetWithIndex(&v, &x, i);
    }
    const RefArrayRow& row = v.pRefArray->m_rows[0];
    EXPECT_EQ(row.length, 1000);
    EXPECT_GE(row.capacity, 1000);
    EXPECT_LT(row.capacity, 2000);
    EXPECT_EQ(RValue_ArrayElement(&v, 999)->val, 999.0);
    EXPECT_EQ(RValue_ArrayLength(&v), 1000);
    EXPECT_EQ(RValue_ArrayRowCount(&v), 1);
    RValue_Release(&v);
}

TEST_F(Arrays, CompiledReadsReportBadIndexes)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1, 2, 3});
    // Compiled reads raise script errors. A bad column names row and column, and a bad row names
    // only the row; -32001 splits to row -1.
    EXPECT_SCRIPT_ERROR(RValue_ArrayElement(&a, 7), "second index out of bounds request 0,7 maximum size is 1");
    EXPECT_SCRIPT_ERROR(RValue_ArrayElement(&a, ArrayIndex_Pack(3, 0)),
                        "first index out of bounds request 3 maximum size is 1");
    EXPECT_SCRIPT_ERROR(RValue_ArrayElement(&a, -32001), "first index out of bounds request -1 maximum size is 1");
    RValue r = RValue_MakeReal(2);
    EXPECT_SCRIPT_ERROR(RValue_ArrayElement(&r, 0), "trying to index variable that is not an array");
    EXPECT_SCRIPT_ERROR(RValue_GetWithIndex(&r, &r, 0), "trying to index a variable which is not an array");
    RValue_Release(&a);
}

TEST_F(Arrays, SilencedBadReadsGiveNoReferenceIntoTheArray)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1, 2, 3});
    // SilentErrors suppresses the report, and Raised tells whether one happened.
    SilentErrors silent;
    RValue* e = RValue_ArrayElement(&a, 9);
    EXPECT_TRUE(silent.Raised());
    const RValue* row = a.pRefArray->m_rows[0].items;
    // The silenced bad read returns a real 0 outside row 0's items, so writing through it cannot
    // touch the array.
    EXPECT_TRUE(e < row || e >= row + 3);
    EXPECT_EQ(e->kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(e->val, 0.0);

    RValue r = RValue_MakeReal(2);
    EXPECT_EQ(RValue_ArrayElement(&r, 0), &r) << "a value that is not an array reads as itself";
    RValue_Release(&a);
}

TEST_F(Arrays, CompiledWriteWithANegativeIndexIsReportedNotACrash)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1, 2});
    // Negative indexes on the write path are reported with the same messages as reads.
    EXPECT_SCRIPT_ERROR(RValue_ArrayElementForWrite(&a, -1), "second index out of bounds request 0,-1 maximum size is 1");
    EXPECT_SCRIPT_ERROR(RValue_ArrayElementForWrite(&a, -32000),
                        "first index out of bounds request -1 maximum size is 1");

    SilentErrors silent;
    RValue five = RValue_MakeReal(5);
    // Silenced, the write path still hands back a non-null slot, and assigning to it leaves a
    // unchanged.
    RValue* sink = RValue_ArrayElementForWrite(&a, -1);
    ASSERT_NE(sink, nullptr);
    RValue_Assign(sink, &five);
    EXPECT_TRUE(silent.Raised());
    EXPECT_EQ(Shape(a), "{1,2}") << "the write went nowhere";

    RValue u = RValue_MakeUndefined();
    // An undefined value still becomes an array with one empty row before the bad column is
    // rejected.
    ASSERT_NE(RValue_ArrayElementForWrite(&u, -1), nullptr);
    EXPECT_EQ(RValue_Kind(u), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(u.pRefArray->m_rowCount, 1) << "the row table still grows to the row";
    EXPECT_EQ(u.pRefArray->m_rows[0].length, 0);
    RValue_Release(&u);
    RValue_Release(&a);
}

}  // namespace
