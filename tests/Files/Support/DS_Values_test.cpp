/*
 * Pins down the value layer that the containers share: the order CompareValues gives, the bytes
 * WriteValue and ReadValue exchange, the handing out of pool ids, the combining of values and the
 * table of built-in functions. Most tests run a table of cases through one call and name the
 * failing case in the message. Values are built by hand, written to a CStream and compared as hex
 * text, so a change of a single byte shows. Strings and arrays have to be released explicitly,
 * while copies placed in a case table are mostly left alone and only the named originals released.
 * Ids, DsPrecision and the function table are shared state, and the tests that expect a first id
 * of 0 need empty pools when they start.
 */
#include "Files/Support/DS_Values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Files/Support/CStream.h"
#include "Files/Support/DS_Functions.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "ds_test_support.h"

namespace {

// Stream_ToHex hands back an allocated text, which is copied and then given back with MEM_FREE; a
// null text becomes an empty string, so callers can compare without a check.
std::string HexOf(CStream& s)
{
    char* text = nullptr;
    Stream_ToHex(&s, &text);
    std::string out = text ? text : "";
    MEM_FREE(text);
    return out;
}

// Starts from a fresh stream for each value, so the result holds that value's bytes alone and can
// be compared whole.
std::string WrittenHex(const RValue& v)
{
    CStream s(0);
    WriteValue(&s, &v);
    return HexOf(s);
}

// Fills the fields directly, with no setter and no check, which allows kinds that have no maker
// and strings or arrays whose record is null (payload 0). The result owns nothing, so it needs no
// release.
RValue WithKind(uint32_t kind, uint64_t payload = 0)
{
    RValue v;
    v.v64 = int64_t(payload);
    v.flags = 0;
    v.kind = kind;
    return v;
}

using DsValues = DsTest;

// --- CompareValues -------------------------------------------------------------------

TEST_F(DsValues, CompareValuesFollowsThePairOfKinds)
{
    RValue one = R(1.0);
    RValue textOne = Str("1");
    RValue textA = Str("a"), textB = Str("b"), empty = Str("");
    // A string kind with a null record. The cases below expect it to compare exactly as the empty
    // text does, in either position.
    RValue noRecord = WithKind(VALUE_STRING);
    RValue array = RValue_MakeUndefined();
    MakeRow(&array, {1.0});
    int x = 0, y = 0;
    RValue p1 = RValue_MakePtr(&x), p2 = RValue_MakePtr(&y);
    // Nothing fixes which of two locals has the lower address, so the pair is sorted by address
    // first; otherwise the pointer cases would depend on the stack layout.
    RValue lowPtr = reinterpret_cast<uintptr_t>(&x) < reinterpret_cast<uintptr_t>(&y) ? p1 : p2;
    RValue highPtr = reinterpret_cast<uintptr_t>(&x) < reinterpret_cast<uintptr_t>(&y) ? p2 : p1;
    RValue undef = RValue_MakeUndefined();

    // The kinds decide how a pair is compared. An int32 meets a real in single precision: 16777217
    // rounds to 16777216 there, so the result is 0 even with epsilon 0, while two reals keep
    // double precision. Against an int64 the real is cut toward zero, so both 3.7 with 3 and -3.7
    // with -3 are equal. The case with 1 << 40 guards the full width: its low 32 bits are 0, which
    // would sort below 1.
    struct Case {
        const char* what;
        RValue a, b;
        // The largest difference still counted as equal between reals: 1 and 1.000000001 differ by
        // 1e-9, which gives 0 at 1e-8 but -1 at 0.
        double epsilon;
        // The exact result, not just its sign. An array gives 1 even against itself, so a result
        // of 0 cannot be used to find the same array again.
        int expected;
    } cases[] = {
        {"real 1 against string 1", one, textOne, 1e-8, -1},
        {"string 1 against real 1", textOne, one, 1e-8, 1},
        {"undefined against undefined", undef, undef, 1e-8, 0},
        {"an array against itself", array, array, 1e-8, 1},
        {"int32 16777217 against real 16777216", RValue_MakeInt32(16777217), R(16777216.0), 0.0, 0},
        {"real 16777216 against int32 16777217", R(16777216.0), RValue_MakeInt32(16777217), 0.0, 0},
        {"real 1 against real 1.000000001 at 1e-8", one, R(1.000000001), 1e-8, 0},
        {"real 1 against real 1.000000001 at 0", one, R(1.000000001), 0.0, -1},
        {"real 2 against real 1", R(2.0), one, 1e-8, 1},
        {"a NaN difference counts as equal", R(NAN), one, 1e-8, 0},
        {"bool true against real 1", RValue_MakeBool(true), one, 1e-8, 0},
        {"real 3.7 against int64 3 (truncated)", R(3.7), RValue_MakeInt64(3), 1e-8, 0},
        {"int64 4 against real 3.9", RValue_MakeInt64(4), R(3.9), 1e-8, 1},
        {"real -3.7 against int64 -3", R(-3.7), RValue_MakeInt64(-3), 1e-8, 0},
        {"int32 5 against int64 5", RValue_MakeInt32(5), RValue_MakeInt64(5), 1e-8, 0},
        {"int32 -1 against int64 1", RValue_MakeInt32(-1), RValue_MakeInt64(1), 1e-8, -1},
        {"int64 beyond 32 bits against int32", RValue_MakeInt64(int64_t(1) << 40), RValue_MakeInt32(1), 0, 1},
        {"int32 2 against int32 3", RValue_MakeInt32(2), RValue_MakeInt32(3), 1e-8, -1},
        {"int32 1 against bool true", RValue_MakeInt32(1), RValue_MakeBool(true), 1e-8, 0},
        {"bool true against int32 0", RValue_MakeBool(true), RValue_MakeInt32(0), 1e-8, 1},
        {"string a against string b", textA, textB, 1e-8, -1},
        {"string b against string a", textB, textA, 1e-8, 1},
        {"string a against itself", textA, textA, 1e-8, 0},
        {"a string without record against the empty text", noRecord, empty, 1e-8, 0},
        {"the empty text against a string without record", empty, noRecord, 1e-8, 0},
        {"a string without record against string a", noRecord, textA, 1e-8, -1},
        {"a pointer against itself", p1, p1, 1e-8, 0},
        {"the lower pointer first", lowPtr, highPtr, 1e-8, -1},
        {"the higher pointer first", highPtr, lowPtr, 1e-8, 1},
        {"real against undefined", one, undef, 1e-8, -1},
        {"undefined against real", undef, one, 1e-8, 1},
        {"a huge real against an int32", R(1e300), RValue_MakeInt32(0), 1e-8, 1},
        {"a marked real against a real (kinds masked)", WithKind(DS_MARK_LIST, 0), R(0.0), 1e-8, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareValues(&c.a, &c.b, c.epsilon), c.expected) << c.what;

    // The table holds copies of these values, so each string and the array is released once, here,
    // through its original.
    RValue_Release(&textOne);
    RValue_Release(&textA);
    RValue_Release(&textB);
    RValue_Release(&empty);
    RValue_Release(&array);
}

// --- Stream form -------------------------------------------------------------------------

TEST_F(DsValues, WriteValueGivesTheStreamFormOfEachKind)
{
    RValue text = Str("ab");
    RValue noText = RValue_MakeUndefined();
    RValue_SetString(&noText, nullptr);
    RValue array = RValue_MakeUndefined();
    MakeRow(&array, {1.0, 2.0});
    RValue emptyArray = WithKind(VALUE_ARRAY);  // no record

    struct Case {
        const char* what;
        RValue v;
        // A little-endian kind word comes first, then the payload. Real 1.0 is word 0 and the
        // eight bytes 000000000000F03F. A bool also carries a double, under word 0D. An array
        // gives its row count, then for each row an item count and the items, each with its own
        // kind word: one row of 1 and 2 starts 02000000 01000000 02000000. A string without text
        // is written with length 0.
        const char* hex;
    } cases[] = {
        {"real", R(1.0), "00000000" "000000000000F03F"},
        {"bool", RValue_MakeBool(true), "0D000000" "000000000000F03F"},
        {"string", text, "01000000" "02000000" "6162"},
        {"string without text", noText, "01000000" "00000000"},
        {"array", array, "02000000" "01000000" "02000000" "00000000000000000000F03F" "000000000000000000000040"},
        {"array without record", emptyArray, "02000000" "00000000"},
        {"pointer", RValue_MakePtr(reinterpret_cast<void*>(uintptr_t(0x12345678))), "03000000" "7856341200000000"},
        {"undefined", RValue_MakeUndefined(), "05000000"},
        {"int32", RValue_MakeInt32(-2), "07000000" "FEFFFFFF"},
        {"int64", RValue_MakeInt64(0x0102030405060708), "0A000000" "0807060504030201"},
    };
    for (const Case& c : cases) EXPECT_EQ(WrittenHex(c.v), c.hex) << c.what;

    RValue_Release(&text);
    RValue_Release(&noText);
    RValue_Release(&array);
}

// For such a kind the writer prints a message and puts out the word with no payload, and the
// reader prints its own message and takes just that word. Both sides must agree on this, or each
// value after it in the stream would be read from the wrong offset.
TEST_F(DsValues, KindsWithoutAStreamFormAreWrittenAsTheirWordAloneAndReadBackUndefined)
{
    struct Case {
        uint32_t word;
        const char* hex;
    } cases[] = {
        {VALUE_VEC3, "04000000"},
        {VALUE_OBJECT, "06000000"},
        {VALUE_NULL, "0C000000"},
        {DS_MARK_LIST, "00000040"},
        {DS_MARK_MAP, "00000080"},
    };
    for (const Case& c : cases) {
        // The payload is deliberately not zero: the expected bytes hold none of it, which shows
        // that it is dropped.
        RValue v = WithKind(c.word, 0x4045000000000000ull);
        // The capture spans both writes, so comparing the whole output also proves that the
        // ordinary real prints nothing.
        testing::internal::CaptureStdout();
        CStream s(0);
        WriteValue(&s, &v);
        RValue after = R(7.0);  // a real written after it must survive the odd value
        WriteValue(&s, &after);
        std::string written = testing::internal::GetCapturedStdout();
        EXPECT_EQ(HexOf(s), std::string(c.hex) + "00000000" "0000000000001C40");
        // The word is printed as a signed number, so the map mark 0x80000000 appears as
        // -2147483648.
        EXPECT_EQ(written, "Attempting to WriteValue for unsupported type " + std::to_string(int32_t(c.word)) + "\n");

        s.SetPosition(0);
        // Starting from a real shows that the read really sets the kind to undefined instead of
        // leaving the variable as it was.
        RValue back = R(5.0), next = RValue_MakeUndefined();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(ReadValue(&back, &s, DS_READ_CURRENT));
        EXPECT_TRUE(ReadValue(&next, &s, DS_READ_CURRENT));
        std::string read = testing::internal::GetCapturedStdout();
        EXPECT_EQ(back.kind, uint32_t(VALUE_UNDEFINED)) << c.word;
        EXPECT_EQ(next.kind, uint32_t(VALUE_REAL));
        EXPECT_EQ(next.val, 7.0);
        EXPECT_EQ(read, "Attempting to ReadValue for unsupported type " + std::to_string(int32_t(c.word)) + "\n");
    }
}

// All values go into one stream and are read back in the same order, so a reader that takes a byte
// too many or too few for one kind spoils the values behind it.
TEST_F(DsValues, ValuesReadBackInTheCurrentForm)
{
    RValue nested = RValue_MakeUndefined();
    MakeRow(&nested, {3.0});
    RValue outer = RValue_MakeUndefined();
    RValue s = Str("h\xC3\xA9llo");
    RValue_SetWithIndex(&outer, &s, 0);
    RValue_SetWithIndex(&outer, &nested, 1);
    RValue_SetWithIndex(&outer, &s, ArrayIndex_Pack(1, 2));  // row 1, column 2
    RValue noText = RValue_MakeUndefined();
    RValue_SetString(&noText, nullptr);

    // The vector's own address serves merely as a pointer value that is sure to be non-null;
    // nothing is read through it.
    std::vector<RValue> values = {R(-2.5), RValue_MakeBool(true), s, noText, outer, RValue_MakeInt32(-7),
                                  RValue_MakeInt64(INT64_MIN), RValue_MakePtr(&values), RValue_MakeUndefined()};
    CStream stream(0);
    for (const RValue& v : values) WriteValue(&stream, &v);
    stream.SetPosition(0);
    for (const RValue& v : values) {
        RValue back = RValue_MakeUndefined();
        ASSERT_TRUE(ReadValue(&back, &stream, DS_READ_CURRENT));
        EXPECT_EQ(back.kind, v.kind);
        EXPECT_EQ(TextOf(back), TextOf(v));
        // For strings and arrays the payload is a pointer to a record, which differs after
        // reading, so those are compared by their text; for the other kinds all 64 bits must
        // match, INT64_MIN included.
        if ((v.kind & KIND_MASK) != VALUE_STRING && (v.kind & KIND_MASK) != VALUE_ARRAY) {
            EXPECT_EQ(back.v64, v.v64);
        }
        if ((v.kind & KIND_MASK) == VALUE_ARRAY) {
            // The array that was read belongs to the variable it was read into, not to some
            // temporary of the reader.
            EXPECT_EQ(back.pRefArray->m_pOwner, &back);
            // Setting row 1, column 2 on the source created the second row and made it three items
            // long, although columns 0 and 1 were never set. The stream has to keep that shape.
            EXPECT_EQ(RValue_ArrayRowCount(&back), 2);
            EXPECT_EQ(RValue_ArrayRowLength(&back, 1), 3);
        }
        RValue_Release(&back);
    }
    EXPECT_EQ(TextOfString(noText), "<no text>");
    RValue_Release(&s);
    RValue_Release(&noText);
    RValue_Release(&nested);
    RValue_Release(&outer);
}

TEST_F(DsValues, TheListExampleTextHoldsTheRealOne)
{
    // 2E010000 is 0x12E, or 302, in little-endian order; 01000000 is 1; the remaining twelve bytes
    // are kind word 0 and the double 1.0.
    const char* example = "2E0100000100000000000000000000000000F03F";
    CStream s(0);
    Stream_FromHex(&s, example);
    EXPECT_EQ(s.ReadInteger(), 302);
    EXPECT_EQ(s.ReadInteger(), 1);
    RValue v = RValue_MakeUndefined();
    ASSERT_TRUE(ReadValue(&v, &s, DS_READ_CURRENT));
    EXPECT_EQ(v.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(v.val, 1.0);

    // Writing the same parts again must give the identical text, which fixes the form in both
    // directions.
    CStream w(0);
    w.WriteInteger(302);
    w.WriteInteger(1);
    RValue one = R(1.0);
    WriteValue(&w, &one);
    EXPECT_EQ(HexOf(w), example);
}

TEST_F(DsValues, OlderReaderModes)
{
    // Mode 2: reals, strings and arrays have payloads; other words keep their
    // kind with a zero payload and read nothing more.  Marked words, and kinds
    // for which a zero payload is no sound value, come back undefined.
    CStream s(0);
    // Just the words are written for these four kinds. If the reader took a payload for one of
    // them, it would swallow the next kind word and the string and array behind them would no
    // longer be found.
    s.WriteInteger(VALUE_INT32);
    s.WriteInteger(VALUE_BOOL);
    s.WriteInteger(int32_t(DS_MARK_LIST));
    s.WriteInteger(VALUE_OBJECT);
    s.WriteInteger(VALUE_STRING);
    s.WriteString("xy");
    s.WriteInteger(VALUE_ARRAY);
    s.WriteInteger(1);
    s.WriteInteger(1);
    s.WriteInteger(VALUE_REAL);
    s.WriteReal(4.0);
    s.SetPosition(0);
    // One variable takes every read in turn with no release in between, so each read also has to
    // replace what the previous one left, including the text.
    RValue v = RValue_MakeUndefined();
    ASSERT_TRUE(ReadValue(&v, &s, DS_READ_TYPED));
    EXPECT_EQ(v.kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(v.v64, 0);
    ASSERT_TRUE(ReadValue(&v, &s, DS_READ_TYPED));
    EXPECT_EQ(v.kind, uint32_t(VALUE_BOOL));
    EXPECT_EQ(v.val, 0.0);
    ASSERT_TRUE(ReadValue(&v, &s, DS_READ_TYPED));
    EXPECT_EQ(v.kind, uint32_t(VALUE_UNDEFINED));
    ASSERT_TRUE(ReadValue(&v, &s, DS_READ_TYPED));
    EXPECT_EQ(v.kind, uint32_t(VALUE_UNDEFINED));
    ASSERT_TRUE(ReadValue(&v, &s, DS_READ_TYPED));
    EXPECT_EQ(TextOfString(v), "xy");
    ASSERT_TRUE(ReadValue(&v, &s, DS_READ_TYPED));
    EXPECT_EQ(RValue_ArrayLength(&v), 1);
    EXPECT_EQ(RValue_ArrayElement(&v, 0)->val, 4.0);
    RValue_Release(&v);

    // Mode 1: kind word, real and string always; a string kind takes the text,
    // any other the real.
    CStream o(0);
    // The fields that do not apply are still there and must be stepped over: here the real 9.0 is
    // skipped and "abc" taken, in the next record 2.5 is taken and "ignored" skipped.
    o.WriteInteger(VALUE_STRING);
    o.WriteReal(9.0);
    o.WriteString("abc");
    o.WriteInteger(VALUE_REAL);
    o.WriteReal(2.5);
    o.WriteString("ignored");
    o.WriteInteger(VALUE_INT32);
    o.WriteReal(6.0);
    o.WriteString(nullptr);
    CStream exact(0);
    {
        char* hex = nullptr;
        Stream_ToHex(&o, &hex);
        Stream_FromHex(&exact, hex);  // exactly the bytes written, no spare tail
        MEM_FREE(hex);
    }
    ASSERT_TRUE(ReadValue(&v, &exact, DS_READ_OLDEST));
    EXPECT_EQ(TextOfString(v), "abc");
    ASSERT_TRUE(ReadValue(&v, &exact, DS_READ_OLDEST));
    EXPECT_EQ(v.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(v.val, 2.5);
    // The int32 word is not kept in this mode: the value comes back as the real 6.0.
    ASSERT_TRUE(ReadValue(&v, &exact, DS_READ_OLDEST));
    EXPECT_EQ(v.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(v.val, 6.0);
    EXPECT_FALSE(ReadValue(&v, &exact, DS_READ_OLDEST));  // nothing left
    RValue_Release(&v);
}

// Lengths and counts have to be checked against the bytes that remain before they are used. One
// case claims 256 rows with four bytes left, another 16 items with a single word left, and
// negative numbers are refused as well.
TEST_F(DsValues, MalformedStreamsAreRefusedWithoutLeaks)
{
    struct Case {
        const char* what;
        const char* hex;
        bool typedToo;  // also malformed for the older typed form
    } cases[] = {
        {"no kind word", "000000", true},
        {"a real cut short", "00000000" "0000F03F", true},
        {"a string longer than the data", "01000000" "05000000" "6162", true},
        {"a negative string length", "01000000" "FFFFFFFF", true},
        {"more rows than the data holds", "02000000" "00010000" "00000000", true},
        {"more items than the data holds", "02000000" "01000000" "10000000" "05000000", true},
        {"a negative row count", "02000000" "FEFFFFFF", true},
        {"an item cut short inside an array", "02000000" "01000000" "02000000" "05000000" "00000000" "0100", true},
        {"an int32 cut short", "07000000" "0100", false},
        {"an int64 cut short", "0A000000" "01020304", false},
        {"a pointer cut short", "03000000" "01", false},
    };
    for (const Case& c : cases) {
        for (int mode : {DS_READ_CURRENT, DS_READ_TYPED}) {
            // The older typed form reads no payload for int32, int64 and pointer words, so these
            // three streams are not too short for it and have no refusal to check.
            if (mode == DS_READ_TYPED && !c.typedToo) continue;
            CStream s(0);
            Stream_FromHex(&s, c.hex);
            // The target already holds a string, so a refused read must leave it in a state that
            // can still be released, whether it kept the old value or dropped it.
            RValue v = Str("old");
            EXPECT_FALSE(ReadValue(&v, &s, mode)) << c.what << " in mode " << mode;
            RValue_Release(&v);
        }
    }

    // Arrays nested deeper than the limit: refused, and nothing leaks.
    CStream deep(0);
    // Each pass adds one level: an array of one row with one item, which is the next array. The
    // loop goes five levels past DS_MAX_NESTING.
    for (int i = 0; i < DS_MAX_NESTING + 5; ++i) {
        deep.WriteInteger(VALUE_ARRAY);
        deep.WriteInteger(1);
        deep.WriteInteger(1);
    }
    // The innermost value is complete, so the stream is well formed and the depth alone is the
    // reason for the refusal.
    deep.WriteInteger(VALUE_REAL);
    deep.WriteReal(1.0);
    deep.SetPosition(0);
    RValue v = RValue_MakeUndefined();
    EXPECT_FALSE(ReadValue(&v, &deep, DS_READ_CURRENT));
    RValue_Release(&v);
}

// A record met again while it is still being written is put out as an array with a row count of 0.
// That is the same form as an array without a record, so the cycle is cut in the stream and not
// recorded there.
TEST_F(DsValues, AnArrayThatHoldsItselfIsWrittenWithoutEndlessRecursion)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1.0});
    RValue_ArraySetValue(&a, &a, 1);  // a[1] = a: the record now holds itself
    std::string hex = WrittenHex(a);
    // Outer array: one row of two items, the second the same record with no rows.
    EXPECT_EQ(hex, "02000000" "01000000" "02000000" "00000000000000000000F03F" "02000000" "00000000");
    RValue zero = R(0.0);
    RValue_ArraySetValue(&a, &zero, 1);  // break the cycle so that the record can be freed
    RValue_Release(&a);
}

// --- Pools ---------------------------------------------------------------------------------

TEST_F(DsValues, PoolsReuseTheFirstEmptySlotAndGrowByDoubling)
{
    // Three maps use ids 0 to 2, yet the capacity is already 16. Once id 0 is destroyed, the next
    // map gets 0 again, and the one after it moves on to 3.
    EXPECT_EQ(CallReal("ds_map_create"), 0.0);
    EXPECT_EQ(CallReal("ds_map_create"), 1.0);
    EXPECT_EQ(CallReal("ds_map_create"), 2.0);
    EXPECT_EQ(g_DsMapPool.capacity, 16);
    RValue ignored = Call("ds_map_destroy", {R(0)});
    RValue_Release(&ignored);
    EXPECT_EQ(CallReal("ds_map_create"), 0.0);
    EXPECT_EQ(CallReal("ds_map_create"), 3.0);
    EXPECT_EQ(g_DsMapPool.count, 4);
    // Ids 4 to 15 fill the sixteen slots; creating id 16 finds none left and doubles the array to
    // 32.
    for (int i = 4; i < 17; ++i) EXPECT_EQ(DsMap_Create(), i);
    EXPECT_EQ(g_DsMapPool.capacity, 32);
    EXPECT_EQ(g_DsMapPool.count, 17);

    // Kinds have separate ids.
    EXPECT_EQ(DsList_Create(), 0);
    EXPECT_EQ(DsGrid_Create(2, 2), 0);

    // A reserved id is handed out again until a container is stored there.
    int reserved = DsMap_AllocIndex();
    EXPECT_EQ(reserved, 17);
    EXPECT_EQ(DsMap_AllocIndex(), 17);
    g_DsMapPool.Store(reserved, new CDS_Map());
    EXPECT_EQ(DsMap_AllocIndex(), 18);
    EXPECT_EQ(DsMap_Get(reserved)->BucketCount(), 4096);
}

// Whatever the order of creations and destructions, including those of
// nested containers that their holder destroys, a new container gets the
// lowest free id, as a model of the free ids says; the slot array only ever
// doubles.
TEST_F(DsValues, NewContainersTakeTheLowestFreeIdThroughAnyChurn)
{
    // The fixed seed makes each run take the same steps, so a failure can be repeated.
    std::mt19937 random(3);
    // The set is ordered, so its first element is the lowest free id, the one the pool is expected
    // to hand out next.
    std::set<int> freeIds;
    std::set<int> live;
    // Ids ever handed out, not maps alive: it grows only when no freed id could be reused, and
    // destroying a map does not lower it. The pool's own count is compared with it at the end.
    int count = 0;
    auto create = [&] {
        // With ids 0 to 4 handed out and 1 and 3 free, 1 is expected, erase finds it and the count
        // stays 5. With none free, 5 is expected, erase finds nothing and the count becomes 6.
        int expect = freeIds.empty() ? count : *freeIds.begin();
        int id = DsMap_Create();
        ASSERT_EQ(id, expect);
        if (freeIds.erase(id) == 0) ++count;
        live.insert(id);
    };
    for (int round = 0; round < 20000; ++round) {
        // Three rounds in five create and two destroy, so the number of live maps drifts up to
        // around 4000 while ids keep being freed and reused.
        if (live.empty() || random() % 5 < 3) {
            create();
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            int id = *it;
            DsMap_Destroy(id);
            live.erase(id);
            freeIds.insert(id);
        }
        // A failed ASSERT inside the lambda leaves just the lambda, so the loop has to look for it
        // here or it would go on with a model that no longer matches the pool.
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(g_DsMapPool.count, count);
    int capacity = g_DsMapPool.capacity;
    // A power of two has a single bit set, so masking it with itself minus one gives 0.
    EXPECT_EQ(capacity & (capacity - 1), 0) << capacity;
    EXPECT_GE(capacity, count);
    // The array doubles only when it is full, so it stays below twice the count: 17 slots in use
    // give 32, which is less than 34. This bound needs a count above 8, since the smallest
    // capacity seen is 16.
    EXPECT_LT(capacity, 2 * count);

    // A map destroyed by the map that holds it frees its id as well.
    int holder = DsMap_Create();
    // The id may come from the free set or be new; erasing one that is not in the set does
    // nothing.
    freeIds.erase(holder);
    int nested = DsMap_Create();
    freeIds.erase(nested);
    RValue key = Str("m"), value = R(nested);
    // The mark makes the number stored under the key the id of a nested map, which the holder then
    // destroys along with itself.
    DsMap_AddMarked(DsMap_Get(holder), &key, &value, DS_MARK_MAP, false);
    RValue_Release(&key);
    DsMap_Destroy(holder);
    // Both ids are free after that one call, so the next map takes the lowest of these two and the
    // ids the model still lists.
    int lowest = std::min(holder, nested);
    if (!freeIds.empty()) lowest = std::min(lowest, *freeIds.begin());
    EXPECT_EQ(DsMap_Create(), lowest);
}

// The kind selects the pool, so id 0 exists as a map, list and grid but not as a stack, queue or
// priority. Kinds 0 and 7 answer 0 rather than fail, as does a negative id, and id 0.9 is cut to 0
// and therefore found.
TEST_F(DsValues, DsExistsAnswersForEveryKind)
{
    EXPECT_EQ(CallReal("ds_exists", {R(0), R(DS_KIND_MAP)}), 0.0);
    DsMap_Create();
    DsList_Create();
    DsGrid_Create(1, 1);
    struct Case {
        double id, kind, expected;
    } cases[] = {
        {0, DS_KIND_MAP, 1},  {0, DS_KIND_LIST, 1},     {0, DS_KIND_GRID, 1},  {0, DS_KIND_STACK, 0},
        {0, DS_KIND_QUEUE, 0}, {0, DS_KIND_PRIORITY, 0}, {0, 7, 0},             {0, 0, 0},
        {1, DS_KIND_MAP, 0},  {-1, DS_KIND_MAP, 0},     {0.9, DS_KIND_MAP, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallReal("ds_exists", {R(c.id), R(c.kind)}), c.expected) << c.id << " of kind " << c.kind;
    DsMap_Destroy(0);
    EXPECT_EQ(CallReal("ds_exists", {R(0), R(DS_KIND_MAP)}), 0.0);
}

TEST_F(DsValues, SetPrecisionTakesTheMagnitude)
{
    RValue r = Call("ds_set_precision", {R(-0.5)});
    RValue_Release(&r);
    EXPECT_EQ(DsPrecision, 0.5);
    // These differ by 0.3, which is within the new precision of 0.5, so they compare as equal.
    RValue one = R(1.0), near = R(1.3);
    EXPECT_EQ(CompareValues(&one, &near, DsPrecision), 0);
}

TEST_F(DsValues, CombineCopiesAddsAndMultiplies)
{
    struct Case {
        const char* what;
        // 1 copies, 2 adds or joins and 3 multiplies; any other number leaves the target as it
        // was. When just one side of an addition is a string, the operand replaces the target,
        // whereas a product involving a string changes nothing.
        int op;
        RValue target, operand;
        const char* expected;  // text of the target after
    } cases[] = {
        {"join two strings", 2, Str("ab"), Str("cd"), "abcd"},
        {"a real plus a string takes the string", 2, R(3), Str("x"), "x"},
        {"a string plus a real takes the real", 2, Str("x"), R(3), "3"},
        {"a string times a real is unchanged", 3, Str("ab"), R(2), "ab"},
        {"a real times a string is unchanged", 3, R(2), Str("ab"), "2"},
        {"real sum", 2, R(3), R(4), "7"},
        {"sum of int32 and int64", 2, RValue_MakeInt32(3), RValue_MakeInt64(4), "7"},
        {"real product", 3, R(3), R(4), "12"},
        {"copy", 1, R(3), Str("y"), "y"},
        {"unknown operation", 9, R(3), R(4), "3"},
    };
    // The loop takes each case by non-const reference because the target is changed in place. Here
    // the table owns its values, so both are released on each pass.
    for (Case& c : cases) {
        DsValue_Combine(c.op, &c.target, &c.operand);
        EXPECT_EQ(TextOf(c.target), c.expected) << c.what;
        RValue_Release(&c.target);
        RValue_Release(&c.operand);
    }

    // Joined strings keep at most 1023 bytes.
    std::string longText(1000, 'a');
    RValue a = Str(longText.c_str()), b = Str(longText.c_str());
    DsValue_Combine(2, &a, &b);
    EXPECT_EQ(TextOfString(a).size(), 1023u);
    RValue_Release(&a);
    RValue_Release(&b);
}

// --- Registration ----------------------------------------------------------------------------

TEST_F(DsValues, InitRegistersTheBuiltInsInTheirFixedOrder)
{
    // Built-in ids are table indexes: the order is part of the interface.
    const char* expected =
        "ds_set_precision 1,ds_exists 2,ds_stack_create 0,ds_stack_destroy 1,ds_stack_clear 1,ds_stack_copy 2,"
        "ds_stack_size 1,ds_stack_empty 1,ds_stack_push -1,ds_stack_pop 1,ds_stack_top 1,ds_stack_write 1,"
        "ds_stack_read 2,ds_queue_create 0,ds_queue_destroy 1,ds_queue_clear 1,ds_queue_copy 2,ds_queue_size 1,"
        "ds_queue_empty 1,ds_queue_enqueue -1,ds_queue_dequeue 1,ds_queue_head 1,ds_queue_tail 1,"
        "ds_queue_write 1,ds_queue_read 2,ds_list_create 0,ds_list_destroy 1,ds_list_clear 1,ds_list_copy 2,"
        "ds_list_size 1,ds_list_empty 1,ds_list_add -1,ds_list_insert 3,ds_list_replace 3,ds_list_delete 2,"
        "ds_list_find_index 2,ds_list_find_value 2,ds_list_mark_as_list 2,ds_list_mark_as_map 2,ds_list_sort 2,"
        "ds_list_shuffle 1,ds_list_write 1,ds_list_read 2,ds_list_set 3,ds_list_set_post 3,ds_list_set_pre 3,"
        "ds_map_create 0,ds_map_destroy 1,ds_map_clear 1,ds_map_copy 2,ds_map_size 1,ds_map_empty 1,"
        "ds_map_add 3,ds_map_set 3,ds_map_set_pre 3,ds_map_set_post 3,ds_map_add_list 3,ds_map_add_map 3,"
        "ds_map_replace 3,ds_map_replace_list 3,ds_map_replace_map 3,ds_map_delete 2,ds_map_exists 2,"
        "ds_map_find_value 2,ds_map_find_previous 2,ds_map_find_next 2,ds_map_find_first 1,ds_map_find_last 1,"
        "ds_map_write 1,ds_map_read 2,ds_map_secure_save 2,ds_map_secure_load 1,ds_map_secure_load_buffer 1,"
        "ds_map_secure_save_buffer 2,ds_priority_create 0,ds_priority_destroy 1,ds_priority_clear 1,"
        "ds_priority_copy 2,ds_priority_size 1,ds_priority_empty 1,ds_priority_add 3,"
        "ds_priority_change_priority 3,ds_priority_find_priority 2,ds_priority_delete_value 2,"
        "ds_priority_delete_min 1,ds_priority_find_min 1,ds_priority_delete_max 1,ds_priority_find_max 1,"
        "ds_priority_write 1,ds_priority_read 2,ds_grid_create 2,ds_grid_destroy 1,ds_grid_copy 2,"
        "ds_grid_resize 3,ds_grid_width 1,ds_grid_height 1,ds_grid_clear 2,ds_grid_set 4,ds_grid_set_pre 4,"
        "ds_grid_set_post 4,ds_grid_add 4,ds_grid_multiply 4,ds_grid_set_region 6,ds_grid_add_region 6,"
        "ds_grid_multiply_region 6,ds_grid_set_disk 5,ds_grid_add_disk 5,ds_grid_multiply_disk 5,"
        "ds_grid_set_grid_region 8,ds_grid_add_grid_region 8,ds_grid_multiply_grid_region 8,ds_grid_get 3,"
        "ds_grid_get_sum 5,ds_grid_get_max 5,ds_grid_get_min 5,ds_grid_get_mean 5,ds_grid_get_disk_sum 4,"
        "ds_grid_get_disk_max 4,ds_grid_get_disk_min 4,ds_grid_get_disk_mean 4,ds_grid_value_exists 6,"
        "ds_grid_value_x 6,ds_grid_value_y 6,ds_grid_value_disk_exists 5,ds_grid_value_disk_x 5,"
        "ds_grid_value_disk_y 5,ds_grid_shuffle 1,ds_grid_write 1,ds_grid_read 2,ds_grid_sort 3";
    // The whole table is joined into one text, so a missing, extra, renamed or moved entry, or a
    // changed argument count, fails the comparison. An entry put in the middle would shift the ids
    // of all those after it.
    std::string got;
    const BuiltinFunctionEntry* table = Code_Function_Table();
    for (int i = 0; i < Code_Function_Count(); ++i) {
        if (i) got += ",";
        got += std::string(table[i].name) + " " + std::to_string(table[i].argc);
        EXPECT_NE(table[i].routine, nullptr) << table[i].name;
    }
    EXPECT_EQ(Code_Function_Count(), 130);
    EXPECT_EQ(got, expected);
}

// The selection replaces the routine registered under the same name, so a lookup made before the
// switch still holds the earlier routine. The checked pair is in place at the start and is
// selected again at the end.
TEST_F(DsValues, GridAccessorsSwitchBetweenCheckedAndUnchecked)
{
    EXPECT_EQ(Routine("ds_grid_set"), &F_DsGridSet);
    DsGrid_SelectAccessors(false);
    EXPECT_EQ(Routine("ds_grid_set"), &F_DsGridSetUnchecked);
    EXPECT_EQ(Routine("ds_grid_get"), &F_DsGridGetUnchecked);
    DsGrid_SelectAccessors(true);
    EXPECT_EQ(Routine("ds_grid_set"), &F_DsGridSet);
    EXPECT_EQ(Routine("ds_grid_get"), &F_DsGridGet);
}

}  // namespace
