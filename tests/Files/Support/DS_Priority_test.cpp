/*
 * Exercises the priority queue's script functions through the shared container fixture: creating
 * queues, adding value and priority pairs, finding and deleting the minimum or maximum, looking
 * pairs up by value, and writing and reading the hex text form. NewQueue builds a queue from pairs
 * in order, and Drain turns a run of deletions into one comparable string. Some checks read the
 * storage fields directly through DsPriority_Get, and TakeReport checks whether a call with a bad
 * id was reported.
 */
#include "Files/Support/DS_Priority.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Files/Support/DS_Values.h"
#include "ds_container_test_support.h"

namespace {

using DsPriority = DsContainerTest;

// Pairs go in in list order, so list order is index order and decides ties; the id comes back as a
// real and is truncated to int.
int NewQueue(std::initializer_list<std::pair<const char*, double>> pairs)
{
    int id = int(CallReal("ds_priority_create"));
    for (const auto& p : pairs) Do("ds_priority_add", {R(id), Str(p.first), R(p.second)});
    return id;
}

// The values handed out by repeated delete_min (or delete_max) calls.
std::string Drain(int id, const char* name, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        // Commas go between results only, so three deletions give a string like "y","z","x".
        if (i) out += ",";
        out += CallShow(name, {R(id)});
    }
    return out;
}

TEST_F(DsPriority, MinimumAndMaximumScanThePairs)
{
    int empty = int(CallReal("ds_priority_create"));
    EXPECT_EQ(CallReal("ds_priority_size", {R(empty)}), 0.0);
    EXPECT_EQ(CallReal("ds_priority_empty", {R(empty)}), 1.0);
    // On an empty queue, deletion shows 0 while the find calls show undefined.
    EXPECT_EQ(CallShow("ds_priority_delete_min", {R(empty)}), "0");
    EXPECT_EQ(CallShow("ds_priority_find_min", {R(empty)}), "undefined");
    EXPECT_EQ(CallShow("ds_priority_find_max", {R(empty)}), "undefined");

    // With x=3, y=1 and z=2, the minimum is y and the maximum is x, and two minimum deletions take
    // y then z, leaving x.
    int id = NewQueue({{"x", 3}, {"y", 1}, {"z", 2}});
    EXPECT_EQ(CallShow("ds_priority_find_min", {R(id)}), "\"y\"");
    EXPECT_EQ(CallShow("ds_priority_find_max", {R(id)}), "\"x\"");
    EXPECT_EQ(Drain(id, "ds_priority_delete_min", 2), "\"y\",\"z\"");
    EXPECT_EQ(CallReal("ds_priority_size", {R(id)}), 1.0);

    // Equal priorities: the lowest index wins, and removal moves the last
    // pair into the gap.
    EXPECT_EQ(Drain(NewQueue({{"a", 1}, {"b", 1}, {"c", 1}}), "ds_priority_delete_min", 3), "\"a\",\"c\",\"b\"");
    // Trace: [a,b,c] loses a and c fills index 0, giving [c,b]; then c goes, then b. Deleting the
    // maximum takes the same path because every priority ties.
    EXPECT_EQ(Drain(NewQueue({{"a", 1}, {"b", 1}, {"c", 1}}), "ds_priority_delete_max", 3), "\"a\",\"c\",\"b\"");
    // Within the precision, the earlier pair wins both ways.
    int near = NewQueue({{"first", 1}, {"second", 1.000000001}});
    // The priorities differ by 1e-9, which the comparison treats as equal, so index 0 is both the
    // minimum and the maximum.
    EXPECT_EQ(CallShow("ds_priority_find_min", {R(near)}), "\"first\"");
    EXPECT_EQ(CallShow("ds_priority_find_max", {R(near)}), "\"first\"");

    // A real priority is less than a string priority.
    int mixed = int(CallReal("ds_priority_create"));
    // The priority here is the string "p", and the next pair's priority is the real 100.
    Do("ds_priority_add", {R(mixed), Str("text"), Str("p")});
    Do("ds_priority_add", {R(mixed), Str("number"), R(100)});
    EXPECT_EQ(CallShow("ds_priority_find_min", {R(mixed)}), "\"number\"");
    EXPECT_EQ(CallShow("ds_priority_find_max", {R(mixed)}), "\"text\"");
}

TEST_F(DsPriority, ValueLookupsTakeTheFirstEqualPair)
{
    // Value v appears twice, with priorities 5 and 7, and lookups stop at index 0.
    int id = NewQueue({{"v", 5}, {"w", 6}, {"v", 7}});
    EXPECT_EQ(CallShow("ds_priority_find_priority", {R(id), Str("v")}), "5");
    EXPECT_EQ(CallShow("ds_priority_find_priority", {R(id), Str("none")}), "undefined");
    Do("ds_priority_change_priority", {R(id), Str("v"), R(9)});
    // Changing the priority of a value that is not present does nothing, and the final report
    // check shows that it is not reported either.
    Do("ds_priority_change_priority", {R(id), Str("none"), R(9)});
    // Index 0 now holds v with priority 9, above w's 6 and the other v's 7.
    EXPECT_EQ(CallShow("ds_priority_find_max", {R(id)}), "\"v\"");
    Do("ds_priority_delete_value", {R(id), Str("v")});  // the first v (priority 9) goes; the last pair moves in
    EXPECT_EQ(CallReal("ds_priority_size", {R(id)}), 2.0);
    // Index 0 was removed and the last pair (v,7) moved into it, so the lookup now finds 7.
    EXPECT_EQ(CallShow("ds_priority_find_priority", {R(id), Str("v")}), "7");
    EXPECT_EQ(Show(DsPriority_Get(id)->m_pValues[0]), "\"v\"");
    // Vacated entries hold nothing.
    EXPECT_EQ(Show(DsPriority_Get(id)->m_pValues[2]), "undefined");
    EXPECT_FALSE(TakeReport());
}

TEST_F(DsPriority, TextFormRoundTripsAndKeepsTheDeletionOrder)
{
    int five = int(CallReal("ds_priority_create"));
    Do("ds_priority_add", {R(five), R(5), R(1)});
    EXPECT_EQ(Written("ds_priority_write", five),
              "F60100000100000000000000000000000000F03F000000000000000000001440");

    int id = NewQueue({{"a", 3}, {"b", 1}, {"c", 2}, {"d", 1}, {"e", 3}});
    std::string text = Written("ds_priority_write", id);
    int back = int(CallReal("ds_priority_create"));
    // The target starts with a pair of its own, and after the read it holds only the text's five
    // pairs, with capacity 5, sized to the text.
    Do("ds_priority_add", {R(back), Str("old"), R(0)});
    ReadText("ds_priority_read", back, text);
    EXPECT_EQ(DsPriority_Get(back)->m_valueCapacity, 5);
    // Six deletions over five pairs: the sixth shows the empty result on both sides, and the two
    // strings match only if index order, and with it the tie order, survived the round trip.
    EXPECT_EQ(Drain(back, "ds_priority_delete_min", 6), Drain(id, "ds_priority_delete_min", 6));

    // The legacy flag is a boolean: 0.7 reads the oldest form, 0.4 the
    // version's own.
    std::string oldest = HexInt(502) + HexInt(1) + HexInt(VALUE_REAL) + HexBytes("\0\0\0\0\0\0\xF0\x3F", 8) +
                         HexInt(0) + HexInt(VALUE_STRING) + HexBytes("\0\0\0\0\0\0\0\0", 8) + HexInt(1) +
                         HexBytes("q", 1);
    RValue high = R(0.7), low = R(0.4);
    // With the flag true, the oldest layout is read, and value q gets priority 1.
    ReadText("ds_priority_read", back, oldest, &high);
    EXPECT_EQ(CallShow("ds_priority_find_priority", {R(back), Str("q")}), "1");
    // With the flag false, the same 502 header is read in the current layout, giving value r with
    // priority 2.
    ReadText("ds_priority_read", back, HexInt(502) + HexInt(1) + HexReal(2) + HexString("r"), &low);
    EXPECT_EQ(CallShow("ds_priority_find_priority", {R(back), Str("r")}), "2");
}

TEST_F(DsPriority, TextsThatCannotBeUsedLeaveTheQueueAsItWas)
{
    int id = NewQueue({{"keep", 4}});
    // The reader refuses each of these texts: an empty one, another container's header, a negative
    // count, a count far beyond the bytes, and a count of two followed by three entries instead of
    // four.
    const std::string unusable[] = {
        "",
        HexInt(302) + HexInt(1) + HexReal(1),  // a list's text
        HexInt(502) + HexInt(-1),
        HexInt(502) + HexInt(INT_MAX) + HexReal(1) + HexReal(2),
        HexInt(502) + HexInt(2) + HexReal(1) + HexReal(2) + HexReal(3),  // a value short
    };
    for (const std::string& t : unusable) {
        ReadText("ds_priority_read", id, t);
        // After every refused text, keep is still the only pair.
        EXPECT_EQ(CallReal("ds_priority_size", {R(id)}), 1.0) << t;
        EXPECT_EQ(CallShow("ds_priority_find_min", {R(id)}), "\"keep\"") << t;
    }
}

TEST_F(DsPriority, CopyClearAndBadIds)
{
    int a = NewQueue({{"a", 1}, {"b", 2}});
    int b = NewQueue({{"z", 0}});
    // Queue b grows to 21 pairs, yet after a's two pairs are copied in, its capacity is 16, not
    // the larger grown size.
    for (int i = 0; i < 20; ++i) Do("ds_priority_add", {R(b), R(i), R(i)});
    Do("ds_priority_copy", {R(b), R(a)});
    EXPECT_EQ(CallReal("ds_priority_size", {R(b)}), 2.0);
    EXPECT_EQ(DsPriority_Get(b)->m_valueCapacity, 16);
    // Copying a queue onto itself keeps both pairs, and deleting the maximum then gives b before
    // a.
    Do("ds_priority_copy", {R(a), R(a)});
    EXPECT_EQ(Drain(a, "ds_priority_delete_max", 2), "\"b\",\"a\"");
    // Clearing frees the value storage outright, leaving a null pointer and a capacity of zero.
    Do("ds_priority_clear", {R(b)});
    EXPECT_EQ(DsPriority_Get(b)->m_pValues, nullptr);
    EXPECT_EQ(DsPriority_Get(b)->m_valueCapacity, 0);
    EXPECT_FALSE(TakeReport());

    // The copy from id 30 is expected to be reported.
    Do("ds_priority_copy", {R(a), R(30)});
    EXPECT_TRUE(TakeReport());
    Do("ds_priority_destroy", {R(a)});
    // Adding to a destroyed id is reported, and find_min then gives 0 rather than undefined.
    Do("ds_priority_add", {R(a), R(1), R(1)});
    EXPECT_TRUE(TakeReport());
    EXPECT_EQ(CallShow("ds_priority_find_min", {R(a)}), "0");  // result as prepared
}

}  // namespace
