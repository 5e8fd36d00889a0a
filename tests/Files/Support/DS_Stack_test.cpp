/*
 * Tests the last-in-first-out stack through its script functions, its text form and its C push and
 * pop, reading the slot array directly via DsStack_Get. Items lists slots 0 to Size()-1, from
 * bottom to top. The cases cover growth and freeing of storage, copying, text versions 101 and
 * 102, refused texts, and reports for bad or destroyed ids.
 */
#include "Files/Support/DS_Stack.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Files/Support/DS_Values.h"
#include "ds_container_test_support.h"

namespace {

using DsStack = DsContainerTest;

std::string Items(int id)
{
    CDS_Stack* s = DsStack_Get(id);
    // An unknown id gives a marker string.
    if (!s) return "<no stack>";
    std::string out;
    for (int i = 0; i < s->Size(); ++i) {
        if (i) out += ",";
        out += Show(s->m_pSlots[i]);
    }
    return out;
}

TEST_F(DsStack, PushPopAndTopAreLastInFirstOut)
{
    int id = int(CallReal("ds_stack_create"));
    EXPECT_EQ(CallReal("ds_stack_empty", {R(id)}), 1.0);
    // Values are pushed in argument order, so 3 ends on top and pops return 3, "two", then 1.
    Do("ds_stack_push", {R(id), R(1), Str("two"), R(3)});
    EXPECT_EQ(CallReal("ds_stack_size", {R(id)}), 3.0);
    EXPECT_EQ(CallShow("ds_stack_top", {R(id)}), "3");
    EXPECT_EQ(CallShow("ds_stack_pop", {R(id)}), "3");
    EXPECT_EQ(CallShow("ds_stack_pop", {R(id)}), "\"two\"");
    EXPECT_EQ(CallShow("ds_stack_pop", {R(id)}), "1");
    // Popping or peeking an empty stack gives undefined and reports nothing.
    EXPECT_EQ(CallShow("ds_stack_pop", {R(id)}), "undefined");
    EXPECT_EQ(CallShow("ds_stack_top", {R(id)}), "undefined");
    EXPECT_EQ(CallReal("ds_stack_size", {R(id)}), 0.0);
    EXPECT_FALSE(TakeReport());

    // Storage grows 16 slots at a time; a clear frees it.
    for (int i = 0; i < 17; ++i) Do("ds_stack_push", {R(id), R(i)});
    // The seventeen pushes need a second block of 16 slots.
    EXPECT_EQ(DsStack_Get(id)->Capacity(), 32);
    Do("ds_stack_clear", {R(id)});
    EXPECT_EQ(DsStack_Get(id)->Capacity(), 0);
    EXPECT_EQ(DsStack_Get(id)->m_pSlots, nullptr);

    // Value results keep the whole kind word, marks included.
    RValue marked = R(4);
    marked.kind |= DS_MARK_LIST;
    // The list mark set on the kind word is still there when top returns the value.
    Do("ds_stack_push", {R(id), marked});
    EXPECT_EQ(CallShow("ds_stack_top", {R(id)}), "list:4");
}

TEST_F(DsStack, CopyTakesEverySlotAndTheStackItselfIsLeftAlone)
{
    int a = int(CallReal("ds_stack_create")), b = int(CallReal("ds_stack_create"));
    Do("ds_stack_push", {R(a), Str("x"), R(2)});
    for (int i = 0; i < 20; ++i) Do("ds_stack_push", {R(b), R(i)});
    // b held 20 values with capacity 32, and after the copy it holds a's two values with capacity
    // 16.
    Do("ds_stack_copy", {R(b), R(a)});
    EXPECT_EQ(Items(b), "\"x\",2");
    EXPECT_EQ(DsStack_Get(b)->Capacity(), 16);
    Do("ds_stack_copy", {R(a), R(a)});
    EXPECT_EQ(Items(a), "\"x\",2");
    // The copy from id 9 is reported, and a keeps its values.
    Do("ds_stack_copy", {R(a), R(9)});
    EXPECT_TRUE(TakeReport());
    EXPECT_EQ(Items(a), "\"x\",2");
}

TEST_F(DsStack, TextFormsAndTheirVersions)
{
    int id = int(CallReal("ds_stack_create"));
    Do("ds_stack_push", {R(id), R(1), R(2)});
    // Version 102 writes a count word followed by each value in its stream form.
    EXPECT_EQ(Written("ds_stack_write", id), HexInt(102) + HexInt(2) + HexReal(1) + HexReal(2));

    Do("ds_stack_push", {R(id), Str("s"), RValue_MakeInt64(-9)});
    std::string text = Written("ds_stack_write", id);
    int back = int(CallReal("ds_stack_create"));
    ReadText("ds_stack_read", back, text);
    EXPECT_EQ(Items(back), "1,2,\"s\",i64:-9");
    // The read sizes storage to the count, 4, not to a block of 16.
    EXPECT_EQ(DsStack_Get(back)->Capacity(), 4);
    EXPECT_EQ(CallShow("ds_stack_pop", {R(back)}), "i64:-9");

    // Version 101 reads in the older typed form.
    ReadText("ds_stack_read", back, HexInt(101) + HexInt(2) + HexReal(5) + HexInt(VALUE_INT64));
    // The version 101 text with count 2 gives the real 5 and an int64 0.
    EXPECT_EQ(Items(back), "5,i64:0");

    // A queue's text, an empty text and malformed texts change nothing.
    const std::string unusable[] = {
        HexInt(202) + HexInt(0) + HexInt(0) + HexInt(0),
        "",
        HexInt(102) + HexInt(-4),
        HexInt(102) + HexInt(INT_MAX) + HexReal(1),
        HexInt(102) + HexInt(2) + HexReal(1),
    };
    for (const std::string& t : unusable) {
        ReadText("ds_stack_read", back, t);
        // Each refused text, whether a queue header, an empty text, a negative count, or a count
        // larger than the values present, leaves 5,i64:0 in place.
        EXPECT_EQ(Items(back), "5,i64:0") << t;
    }
}

TEST_F(DsStack, BadIdsAreReportedEvenForADestroyedStack)
{
    int id = int(CallReal("ds_stack_create"));
    Do("ds_stack_push", {R(id)});  // the id alone
    // Unlike the queue's enqueue, a push with no values is reported.
    EXPECT_TRUE(TakeReport());
    EXPECT_EQ(CallReal("ds_stack_size", {R(id)}), 0.0);
    Do("ds_stack_destroy", {R(id)});
    EXPECT_FALSE(TakeReport());
    Do("ds_stack_destroy", {R(id)});
    EXPECT_TRUE(TakeReport());
    EXPECT_EQ(CallShow("ds_stack_pop", {R(id)}), "0");  // result as prepared
    EXPECT_TRUE(TakeReport());

    // The uncalled C forms.
    int other = int(CallReal("ds_stack_create"));
    RValue a = R(1), b = Str("b");
    RValue* values[] = {&a, &b};
    // The C push takes an array of value pointers, and the stack still shows "b" after the caller
    // releases its own b.
    DsStack_Push(other, 2, values);
    RValue_Release(&b);
    EXPECT_EQ(Items(other), "1,\"b\"");
    // Pop returns a pointer to the removed value.
    EXPECT_EQ(Show(*DsStack_Pop(other)), "\"b\"");
    // An unknown id gives null and is reported.
    EXPECT_EQ(DsStack_Pop(77), nullptr);
    EXPECT_TRUE(TakeReport());
}

}  // namespace
