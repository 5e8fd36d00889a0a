/*
 * Tests the lifetime rules of RValue. String and array records are reference-counted, and a copy
 * shares the record and raises its count. Release drops one reference and resets the value to
 * undefined. Each array also records an owner value, which changes hands on release, copy and
 * move. Further tests cover owned pointers, the set of releasable kinds, RValueStatic and the
 * string helpers.
 */
#include <cstring>

#include "value_test_support.h"

namespace {

using Values = ValueTest;

TEST_F(Values, AssigningAValueToItselfChangesNothing)
{
    RValue s = Str("abc");
    RefString* rec = s.pRefString;
    // The record, its count and its text must all come through self-assignment unchanged. If the
    // old content were released before the new one was taken, the only reference would be dropped
    // during the assignment.
    RValue_Assign(&s, &s);
    EXPECT_EQ(s.pRefString, rec);
    EXPECT_EQ(rec->m_refCount, 1);
    EXPECT_STREQ(rec->m_pString, "abc");

    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1, 2});
    RefArray* arr = a.pRefArray;
    RValue_Assign(&a, &a);
    EXPECT_EQ(a.pRefArray, arr);
    EXPECT_EQ(arr->m_refCount, 1);
    // For an array, the owner must also remain &a.
    EXPECT_EQ(arr->m_pOwner, &a);

    RValue_Release(&s);
    RValue_Release(&a);
}

TEST_F(Values, StringsAreSharedAndFreedWithTheirLastHolder)
{
    RValue a = Str("shared");
    RValue b;
    // A copy shares the record and raises its count rather than duplicating the text.
    RValue_Copy(&b, &a);
    EXPECT_EQ(b.pRefString, a.pRefString);
    EXPECT_EQ(a.pRefString->m_refCount, 2);

    // Release resets the value to undefined, with zero flags and a zero payload.
    RValue_Release(&a);
    EXPECT_EQ(a.kind, uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(a.flags, 0u);
    EXPECT_EQ(a.v64, 0);
    EXPECT_EQ(b.pRefString->m_refCount, 1);
    EXPECT_STREQ(b.pRefString->m_pString, "shared") << "the other holder keeps the text";
    EXPECT_EQ(b.pRefString->m_size, 6);
    RValue_Release(&b);  // the fixture checks that text and record are gone
}

TEST_F(Values, OverwritingReleasesTheOldContentFirst)
{
    RValue a = Str("one");
    RValue b = Str("two");
    RefString* two = b.pRefString;
    // Assign shares b's record, so "two" gets a count of 2 and "one" loses its only holder.
    RValue_Assign(&a, &b);
    EXPECT_EQ(a.pRefString, two);
    EXPECT_EQ(two->m_refCount, 2);

    // The new text may come from the value being overwritten.
    RValue_SetString(&a, a.pRefString->m_pString);
    // SetString read its text from a's own record, and the result is a new record holding a copy.
    // The shared record drops back to 1.
    EXPECT_STREQ(a.pRefString->m_pString, "two");
    EXPECT_NE(a.pRefString, two);
    EXPECT_EQ(two->m_refCount, 1);

    RValue_SetReal(&a, 4.5);
    EXPECT_EQ(RValue_Kind(a), uint32_t(VALUE_REAL));
    RValue_Release(&b);
}

TEST_F(Values, SetStringClearsFlagsWhileInitStringKeepsThem)
{
    RValue v = RValue_MakeReal(1);
    // SetString clears the flags from 7 to 0. InitString below sets the kind and record but keeps
    // the 6 set beforehand.
    v.flags = 7;
    RValue_SetString(&v, "x");
    EXPECT_EQ(v.flags, 0u);
    RValue_Release(&v);

    RValue w;
    w.flags = 6;
    RValue_InitString(&w, "y");
    EXPECT_EQ(w.flags, 6u);
    EXPECT_EQ(w.kind, uint32_t(VALUE_STRING));
    RValue_Release(&w);
}

TEST_F(Values, ANullTextIsAValidEmptyString)
{
    RValue v = Str(nullptr);
    // A null text still gets a record, with a null text pointer and size 0. It reads as "" and as
    // the number 0.
    ASSERT_NE(v.pRefString, nullptr);
    EXPECT_EQ(v.pRefString->m_pString, nullptr);
    EXPECT_EQ(v.pRefString->m_size, 0);
    EXPECT_EQ(TextOf(v), "");
    EXPECT_EQ(RValue_ToReal(&v), 0.0);
    RValue copy;
    RValue_Copy(&copy, &v);
    RValue_Release(&v);
    RValue_Release(&copy);
}

TEST_F(Values, ReleasingTheOwnerLeavesTheArrayToTheOtherHolder)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1, 2, 3});
    RefArray* arr = a.pRefArray;
    // MakeRow makes the value that holds the array its owner.
    ASSERT_EQ(arr->m_pOwner, &a);

    RValue b;
    RValue_Copy(&b, &a);
    EXPECT_EQ(arr->m_refCount, 2);
    EXPECT_EQ(arr->m_pOwner, &a) << "an owned array keeps its owner";

    RValue_Release(&a);
    // Once the owner is released, the array has no owner and b's single reference keeps it alive.
    // Element 2 still reads 3.
    EXPECT_EQ(arr->m_pOwner, nullptr) << "releasing the owner clears the owner";
    EXPECT_EQ(arr->m_refCount, 1);
    EXPECT_EQ(RValue_ToReal(RValue_ArrayElement(&b, 2)), 3.0) << "the array lives on in b";

    RValue c;
    RValue_Copy(&c, &b);
    EXPECT_EQ(arr->m_pOwner, &b) << "b took ownership when it read an ownerless array";
    RValue_Release(&c);
    RValue_Release(&b);
}

TEST_F(Values, CopyOfAnOwnerlessArrayBecomesOwner)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    RefArray* arr = a.pRefArray;
    arr->m_pOwner = nullptr;
    RValue b;
    RValue_Copy(&b, &a);
    EXPECT_EQ(arr->m_pOwner, &b);
    RValue_Release(&a);
    RValue_Release(&b);
}

TEST_F(Values, ReleasingAnArrayReleasesEachItemOnce)
{
    RValue text = Str("held twice");
    RValue inner = RValue_MakeUndefined();
    MakeRow(&inner, {7, 8});

    RValue outer = RValue_MakeUndefined();
    // text is stored in two slots and inner in one, so text has three holders and inner has two.
    RValue_SetWithIndex(&outer, &text, 0);
    RValue_SetWithIndex(&outer, &inner, 1);
    RValue_SetWithIndex(&outer, &text, ArrayIndex_Pack(1, 0));
    EXPECT_EQ(text.pRefString->m_refCount, 3);
    EXPECT_EQ(inner.pRefArray->m_refCount, 2);

    // Releasing outer drops each stored reference exactly once, and inner stays the owner of its
    // own array.
    RValue_Release(&outer);
    EXPECT_EQ(text.pRefString->m_refCount, 1);
    EXPECT_EQ(inner.pRefArray->m_refCount, 1);
    EXPECT_EQ(inner.pRefArray->m_pOwner, &inner);
    RValue_Release(&text);
    RValue_Release(&inner);
}

// Counts its destruction through the int it is given, so a test can see whether Release deleted
// it.
struct CountedObject : QKOwnedObject {
    explicit CountedObject(int* deaths) : m_deaths(deaths) {}
    ~CountedObject() override { ++*m_deaths; }
    int* m_deaths;
};

TEST_F(Values, AnOwnedPointerDeletesItsObjectOnRelease)
{
    int deaths = 0;
    RValue owned = RValue_MakePtr(new CountedObject(&deaths));
    // Setting the owned flag makes the pointer releasable, and Release then deletes the object
    // exactly once.
    owned.flags = RVALUE_FLAG_OWNED;
    EXPECT_TRUE(RValue_IsReleasable(owned));
    RValue_Release(&owned);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(owned.kind, uint32_t(VALUE_UNDEFINED));

    // kept is a stack object, so Release on a pointer without the owned flag must leave it alone.
    CountedObject kept(&deaths);
    RValue plain = RValue_MakePtr(&kept);
    RValue_Release(&plain);
    EXPECT_EQ(deaths, 1) << "a pointer without the owned bit deletes nothing";
}

TEST_F(Values, PointerCopiesKeepTheWholeAddress)
{
    // The address needs more than 32 bits, so a copy that kept only the low half would fail. This
    // is checked for both the pointer and the object kind.
    void* high = reinterpret_cast<void*>(uintptr_t(0x7f12345678ull));
    RValue p = RValue_MakePtr(high);
    RValue q;
    RValue_Copy(&q, &p);
    EXPECT_EQ(q.ptr, high);
    RValue o;
    o.kind = VALUE_OBJECT;
    o.flags = 0;
    o.ptr = high;
    RValue_Copy(&q, &o);
    EXPECT_EQ(q.ptr, high);
}

TEST_F(Values, ReleasableKindsAreOneToFour)
{
    // Kinds 0 to 14 are probed, and only 1 to 4 are releasable.
    for (uint32_t k = 0; k <= 14; ++k) {
        RValue v = RValue_MakeUndefined();
        v.kind = k;
        EXPECT_EQ(RValue_IsReleasable(v), k >= 1 && k <= 4) << "kind " << k;
    }
    RValue unset = RValue_MakeUndefined();
    unset.kind = VALUE_UNSET;
    EXPECT_FALSE(RValue_IsReleasable(unset));
    // Like VALUE_UNSET, VALUE_VEC3 is not releasable, yet Release still resets its kind.
    RValue vec3 = RValue_MakeUndefined();
    vec3.kind = VALUE_VEC3;
    RValue_Release(&vec3);  // releasing a vec3 does nothing but the reset
    EXPECT_EQ(vec3.kind, uint32_t(VALUE_UNDEFINED));
}

TEST_F(Values, MoveHandsOwnershipOver)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    RValue b;
    // Move empties a and makes b the owner, leaving the count at 1.
    RValue_Move(&b, &a);
    EXPECT_EQ(a.kind, uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(b.pRefArray->m_pOwner, &b);
    EXPECT_EQ(b.pRefArray->m_refCount, 1);
    RValue_Release(&b);
}

TEST_F(Values, UnitStaticValueIsReleasedWithItsHolder)
{
    {
        // Leaving the block destroys scratch, which releases its string.
        RValueStatic scratch;
        EXPECT_EQ(scratch.value.kind, uint32_t(VALUE_UNDEFINED));
        RValue_SetString(&scratch.value, "call result");
    }  // the fixture checks that the string went with it
}

TEST_F(Values, StringHelpers)
{
    char* d = String_Duplicate("dup");
    EXPECT_STREQ(d, "dup");
    Memory_Free(d);
    // Both helpers return memory freed with Memory_Free. Duplicate of null, and Concat of two
    // nulls, return null. A single null side of Concat counts as empty.
    EXPECT_EQ(String_Duplicate(nullptr), nullptr);

    char* ab = String_Concat("ab", "cd");
    EXPECT_STREQ(ab, "abcd");
    Memory_Free(ab);
    char* a = String_Concat("a", nullptr);
    EXPECT_STREQ(a, "a");
    Memory_Free(a);
    char* b = String_Concat(nullptr, "b");
    EXPECT_STREQ(b, "b");
    Memory_Free(b);
    EXPECT_EQ(String_Concat(nullptr, nullptr), nullptr);
}

}  // namespace
