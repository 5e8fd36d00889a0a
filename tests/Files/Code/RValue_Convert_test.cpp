/*
 * Tests converting values to real, int32, int64, bool, pointer and hash key, including the errors
 * raised for unset or unconvertible kinds. It also tests text forms of scalars and of arrays
 * (including arrays that hold themselves), the growing buffers used to build text, and the binary
 * stream form written to an IBuffer. Kind builds a bare value of any kind, and PutS32 and Bytes
 * build and read raw streams so the byte layout can be compared exactly. Deserialisation is also
 * fed truncated, oversized and deeply nested streams, which must fail and leave the target
 * undefined.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Buffer/IBuffer.h"
#include "value_test_support.h"

namespace {

using Conversions = ValueTest;
using TextForms = ValueTest;
using StreamForm = ValueTest;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Starts from undefined and overwrites only the kind, giving a value with no record for kinds that
// have no maker function.
RValue Kind(uint32_t kind)
{
    RValue v = RValue_MakeUndefined();
    v.kind = kind;
    return v;
}

TEST_F(Conversions, NumbersFromEveryKind)
{
    RValue s12 = Str("12abc"), sabc = Str("abc"), sff = Str("ff"), sbig = Str("99999999999"),
           sneg = Str("-99999999999"), snull = Str(nullptr);
    // The pointer has bits above 32, so each conversion shows whether it keeps the whole value
    // (0x1234567890) or only the low 32 bits (0x34567890).
    void* high = reinterpret_cast<void*>(uintptr_t(0x1234567890ull));
    RValue p = RValue_MakePtr(high);
    RValue u = RValue_MakeUndefined();

    // Strings convert through their leading number: "12abc" gives 12, while "abc" and a null text
    // give 0.
    EXPECT_EQ(RValue_ToReal(&s12), 12.0);
    EXPECT_EQ(RValue_ToReal(&sabc), 0.0);
    EXPECT_EQ(RValue_ToReal(&snull), 0.0);
    EXPECT_EQ(RValue_ToReal(&u), 0.0);
    RValue i7 = RValue_MakeInt32(-7), i64 = RValue_MakeInt64(0x100000005ll), b = RValue_MakeBool(true);
    EXPECT_EQ(RValue_ToReal(&i7), -7.0);
    EXPECT_EQ(RValue_ToReal(&i64), 4294967301.0);
    EXPECT_EQ(RValue_ToReal(&b), 1.0);

    // Reals truncate toward zero (2.9 to 2, -2.9 to -2). NaN, infinities and values outside int32
    // give INT32_MIN, and int64 keeps 3e9 but gives INT64_MIN for 1e19. In every row ToBool is
    // true exactly when the int32 result is positive, so 0.7, 3e9 and -2.9 are false.
    struct {
        double d;
        int32_t i32;
        int64_t i64;
        bool b;
    } reals[] = {
        {2.9, 2, 2, true},
        {-2.9, -2, -2, false},
        {0.7, 0, 0, false},
        {1.0, 1, 1, true},
        {kNaN, INT32_MIN, INT64_MIN, false},
        {3e9, INT32_MIN, 3000000000ll, false},
        {-3e9, INT32_MIN, -3000000000ll, false},
        {1e19, INT32_MIN, INT64_MIN, false},
        {kInf, INT32_MIN, INT64_MIN, false},
        {-2147483648.9, INT32_MIN, -2147483648ll, false},
    };
    for (auto& c : reals) {
        RValue r = RValue_MakeReal(c.d);
        EXPECT_EQ(RValue_ToInt32(&r), c.i32) << c.d;
        EXPECT_EQ(RValue_ToInt64(&r), c.i64) << c.d;
        EXPECT_EQ(RValue_ToBool(&r), c.b) << c.d;
    }

    EXPECT_EQ(RValue_ToInt32(&s12), 12);
    // Past the int32 range, string conversion saturates at INT32_MAX or INT32_MIN, while ToInt64
    // keeps 99999999999.
    EXPECT_EQ(RValue_ToInt32(&sbig), INT32_MAX) << "read as a 32-bit long: saturated";
    EXPECT_EQ(RValue_ToInt32(&sneg), INT32_MIN);
    EXPECT_EQ(RValue_ToInt64(&sbig), 99999999999ll);
    EXPECT_EQ(RValue_ToInt32(&i64), 5) << "low 32 bits";
    EXPECT_EQ(RValue_ToInt64(&i7), -7) << "sign-extended";
    EXPECT_EQ(RValue_ToInt32(&p), int32_t(0x34567890));
    EXPECT_EQ(RValue_ToInt64(&p), 0x1234567890ll) << "the whole pointer";
    EXPECT_TRUE(RValue_ToBool(&s12));
    EXPECT_FALSE(RValue_ToBool(&u));
    EXPECT_TRUE(RValue_ToBool(&i64));

    // ToPointer reads strings as hexadecimal ("ff" gives 255). For the int64 0x7FFFFFFFF the low
    // 32 bits 0xFFFFFFFF come back as -1.
    EXPECT_EQ(RValue_ToPointer(&sff), 255);
    EXPECT_EQ(RValue_ToPointer(&p), intptr_t(high));
    RValue minus1 = RValue_MakeReal(-1.0), i64low = RValue_MakeInt64(0x7FFFFFFFFll);
    EXPECT_EQ(RValue_ToPointer(&minus1), -1);
    EXPECT_EQ(RValue_ToPointer(&i7), -7);
    EXPECT_EQ(RValue_ToPointer(&i64low), -1) << "low 32 bits of an int64";
    EXPECT_EQ(RValue_ToPointer(&u), 0);

    for (RValue* v : {&s12, &sabc, &sff, &sbig, &sneg, &snull}) RValue_Release(v);
}

TEST_F(Conversions, UnsetAndUnconvertibleKindsAreReported)
{
    // Each message starts with the converter's tag; for a wrong kind, a number for that kind
    // follows. ToBool reports with the I32 tag.
    RValue unset = Kind(VALUE_UNSET), vec3 = Kind(VALUE_VEC3), null = Kind(VALUE_NULL), obj = Kind(VALUE_OBJECT);
    EXPECT_SCRIPT_ERROR(RValue_ToReal(&unset), "REAL argument is unset");
    EXPECT_SCRIPT_ERROR(RValue_ToReal(&vec3), "REAL argument incorrect type 4");
    RValue p = RValue_MakePtr(nullptr);
    EXPECT_SCRIPT_ERROR(RValue_ToReal(&p), "REAL argument incorrect type 3");
    EXPECT_SCRIPT_ERROR(RValue_ToInt32(&unset), "I32 argument is unset");
    EXPECT_SCRIPT_ERROR(RValue_ToInt32(&null), "I32 argument incorrect type 12");
    EXPECT_SCRIPT_ERROR(RValue_ToInt64(&unset), "I64 argument is unset");
    EXPECT_SCRIPT_ERROR(RValue_ToInt64(&obj), "I64 argument incorrect type 6");
    EXPECT_SCRIPT_ERROR(RValue_ToPointer(&unset), "PTR argument is unset");
    EXPECT_SCRIPT_ERROR(RValue_ToPointer(&obj), "PTR argument incorrect type 6");
    EXPECT_SCRIPT_ERROR(RValue_ToBool(&unset), "I32 argument is unset");
    EXPECT_SCRIPT_ERROR(RValue_HashKey(&unset), "HASH argument is unset");

    // Silenced, the same failures return 0 or false.
    SilentErrors silent;
    EXPECT_EQ(RValue_ToReal(&vec3), 0.0);
    EXPECT_EQ(RValue_ToInt32(&null), 0);
    EXPECT_FALSE(RValue_ToBool(&unset));
    EXPECT_TRUE(silent.Raised());
}

TEST_F(Conversions, ArraysConvertThroughTheirFirstElement)
{
    RValue a = RValue_MakeUndefined();
    // Arrays convert through element [0][0], so 2.5 gives 2.5 as a real and 2 as an int32.
    MakeRow(&a, {2.5, 9});
    EXPECT_EQ(RValue_ToReal(&a), 2.5);
    EXPECT_EQ(RValue_ToInt32(&a), 2);

    // An empty array gets its element [0][0] created.
    RValue e = RValue_MakeUndefined();
    e.kind = VALUE_ARRAY;
    e.pRefArray = RefArray_Create(&e);
    // Converting an array that has a record but no rows creates element [0][0] as real 0.
    EXPECT_EQ(RValue_ToReal(&e), 0.0);
    ASSERT_EQ(e.pRefArray->m_rowCount, 1);
    ASSERT_EQ(e.pRefArray->m_rows[0].length, 1);
    EXPECT_EQ(e.pRefArray->m_rows[0].items[0].kind, uint32_t(VALUE_REAL));

    // Reading through a holder that does not own a shared array copies it.
    RValue b;
    RValue_Copy(&b, &a);
    RefArray* shared = a.pRefArray;
    // Even this read detaches b from the shared record, which drops back to one reference.
    EXPECT_EQ(RValue_ToReal(&b), 2.5);
    EXPECT_NE(b.pRefArray, shared);
    EXPECT_EQ(shared->m_refCount, 1);

    // Nested arrays are followed to their first scalar.
    RValue nest = RValue_MakeUndefined();
    // nest[0] holds a, so the conversion follows two levels down to 2.5.
    RValue_SetWithIndex(&nest, &a, 0);
    EXPECT_EQ(RValue_ToReal(&nest), 2.5);

    for (RValue* v : {&a, &b, &e, &nest}) RValue_Release(v);
}

TEST_F(Conversions, AnArrayHoldingItselfFirstIsReportedNotFollowedForever)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    // a owns its record, so a[0] = a is written in place and the record holds a reference to
    // itself (count 2). Conversion then reports the array kind instead of recursing.
    RValue_Assign(RValue_ArrayElementForWrite(&a, 0), &a);  // a[0] = a
    EXPECT_SCRIPT_ERROR(RValue_ToReal(&a), "REAL argument incorrect type 2");
    EXPECT_SCRIPT_ERROR(RValue_ToInt32(&a), "I32 argument incorrect type 2");
    SilentErrors silent;
    EXPECT_EQ(RValue_ToInt64(&a), 0);
    EXPECT_FALSE(RValue_ToBool(&a));
    EXPECT_TRUE(silent.Raised());
    EXPECT_EQ(a.pRefArray->m_rows[0].items[0].pRefArray, a.pRefArray) << "no copies were made on the way";
    EXPECT_EQ(a.pRefArray->m_refCount, 2);
    // Releasing the self-reference first breaks the cycle; otherwise releasing a could not bring
    // the count to zero.
    RValue_Release(&a.pRefArray->m_rows[0].items[0]);
    RValue_Release(&a);
}

TEST_F(Conversions, HashKeys)
{
    RValue r = RValue_MakeReal(3.9), s = Str("abc"), sn = Str(nullptr), u = RValue_MakeUndefined(),
           i = RValue_MakeInt64(0x500000007ll), n = RValue_MakeInt32(-4);
    // Hash keys: reals truncate (3.9 to 3), int64 0x500000007 keeps its low 32 bits (7), and int32
    // -4 stays -4. An array hashes by the low 32 bits of its rows block's address, and one without
    // a record hashes to 0.
    EXPECT_EQ(RValue_HashKey(&r), 3);
    EXPECT_EQ(RValue_HashKey(&s), int32_t(0xCADBBE3Du));
    EXPECT_EQ(RValue_HashKey(&sn), int32_t(0xFFFFFFFFu)) << "a record with a null text hashes as empty";
    EXPECT_EQ(RValue_HashKey(&u), 0);
    EXPECT_EQ(RValue_HashKey(&i), 7);
    EXPECT_EQ(RValue_HashKey(&n), -4);
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    EXPECT_EQ(RValue_HashKey(&a), int32_t(uint32_t(reinterpret_cast<uintptr_t>(a.pRefArray->m_rows))));
    RValue na = Kind(VALUE_ARRAY);
    EXPECT_EQ(RValue_HashKey(&na), 0);
    for (RValue* v : {&s, &sn, &a}) RValue_Release(v);
}

// The float truncation agrees with the double one at the edges of the range,
// for NaN and infinities, and over float bit patterns of every exponent.
TEST(RealTruncation, AFloatTruncatesAsItsDoubleDoes)
{
    const float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
    const float kFloatInf = std::numeric_limits<float>::infinity();
    const float kTwo31 = 2147483648.0f;
    // The largest float below 2^31 is 2147483520, which still fits. 2^31 itself and the float just
    // past -2^31 give INT32_MIN, the same result as NaN and infinities.
    const struct {
        float value;
        int32_t expected;
    } cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {0.75f, 0},
        {-0.75f, 0},
        {-1.5f, -1},
        {123456.78f, 123456},
        {std::nextafter(kTwo31, 0.0f), 2147483520},
        {kTwo31, INT32_MIN},
        {-kTwo31, INT32_MIN},
        {std::nextafter(-kTwo31, 0.0f), -2147483520},
        {std::nextafter(-kTwo31, -kFloatInf), INT32_MIN},
        {kFloatInf, INT32_MIN},
        {-kFloatInf, INT32_MIN},
        {kFloatNaN, INT32_MIN},
        {-kFloatNaN, INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Real_TruncFloatInt32(c.value), c.expected) << c.value;
        EXPECT_EQ(Real_TruncInt32(double(c.value)), c.expected) << c.value;
    }
    uint32_t bits = 12345;
    // A linear congruential step from a fixed seed gives 200000 repeatable bit patterns; memcpy
    // turns each into a float, so NaNs and subnormals are compared too.
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        ASSERT_EQ(Real_TruncFloatInt32(f), Real_TruncInt32(double(f))) << std::hex << bits;
    }
}

TEST_F(TextForms, NumbersAndScalars)
{
    // Integral reals print as integers and others round to two decimals (3.257 to 3.26, 2.5 to
    // 2.50). NaN, infinity and 1e19 each have the form fixed here.
    struct {
        double d;
        const char* text;
    } reals[] = {
        {5, "5"},
        {-3, "-3"},
        {3.0, "3"},
        {3.25, "3.25"},
        {3.257, "3.26"},
        {2.5, "2.50"},
        {1.0 / 3, "0.33"},
        {-0.0, "0"},
        {kNaN, "-9223372036854775808"},
        {kInf, "inf"},
        {1e19, "10000000000000000000.00"},
        {-9223372036854775808.0, "-9223372036854775808"},
    };
    for (auto& c : reals) EXPECT_EQ(TextOf(RValue_MakeReal(c.d)), c.text) << c.d;

    EXPECT_EQ(TextOf(RValue_MakeBool(true)), "1");
    EXPECT_EQ(TextOf(RValue_MakeBool(false)), "0");
    EXPECT_EQ(TextOf(RValue_MakeInt32(-42)), "-42");
    EXPECT_EQ(TextOf(RValue_MakeInt64(-9000000000ll)), "-9000000000");
    EXPECT_EQ(TextOf(RValue_MakeUndefined()), "undefined");
    EXPECT_EQ(TextOf(Kind(VALUE_OBJECT)), "null");
    // Vector, matrix, accessor, null and iterator kinds print as empty text, undefined prints
    // "undefined" and an object "null".
    for (uint32_t k : {VALUE_VEC3, VALUE_VEC4, VALUE_MATRIX, VALUE_ACCESSOR, VALUE_NULL, VALUE_ITERATOR})
        EXPECT_EQ(TextOf(Kind(k)), "") << "kind " << k;
    char expected[64];
    int dummy;
    snprintf(expected, sizeof expected, "%p", static_cast<void*>(&dummy));
    // Pointers print in the C library's %p form.
    EXPECT_EQ(TextOf(RValue_MakePtr(&dummy)), expected);

    RValue unset = Kind(VALUE_UNSET);
    EXPECT_SCRIPT_ERROR(TextOf(unset), "STRING argument is unset");
}

TEST_F(TextForms, Arrays)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1, 2, 3});
    // Each row prints as "{ items }," followed by a space, and the whole list is wrapped in "{ "
    // and " }".
    EXPECT_EQ(TextOf(a), "{ { 1,2,3 },  }");

    RValue s = Str("x");
    RValue_SetWithIndex(&a, &s, ArrayIndex_Pack(2, 1));
    // Writing row 2, column 1 creates an empty row 1 and pads row 2 with a leading 0.
    EXPECT_EQ(TextOf(a), "{ { 1,2,3 }, {  }, { 0,x },  }");

    RValue e = Kind(VALUE_ARRAY);
    // A missing record and a record with no rows print the same way.
    EXPECT_EQ(TextOf(e), "{  }") << "no record";
    e.pRefArray = RefArray_Create(&e);
    EXPECT_EQ(TextOf(e), "{  }") << "no rows";

    RValue inner = RValue_MakeUndefined();
    MakeRow(&inner, {7});
    RValue outer = RValue_MakeUndefined();
    RValue_SetWithIndex(&outer, &inner, 0);
    RValue_SetWithIndex(&outer, &inner, 1);
    // inner is stored twice, and its second occurrence prints as "{  }". The identical second
    // result shows the marks are reset after each conversion.
    EXPECT_EQ(TextOf(outer), "{ { { { 7 },  },{  } },  }") << "a repeated array is expanded once";
    EXPECT_EQ(TextOf(outer), "{ { { { 7 },  },{  } },  }") << "and again by the next conversion";
    EXPECT_EQ(TextOf(inner), "{ { 7 },  }");

    for (RValue* v : {&a, &s, &e, &inner, &outer}) RValue_Release(v);
}

TEST_F(TextForms, AnArrayThatHoldsItselfEnds)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    RValue_Assign(RValue_ArrayElementForWrite(&a, 1), &a);  // a[1] = a, written in place
    ASSERT_EQ(a.pRefArray->m_refCount, 2);
    // The self-reference prints as an empty array, so the conversion ends.
    EXPECT_EQ(TextOf(a), "{ { 1,{  } },  }");
    EXPECT_EQ(TextOf(a), "{ { 1,{  } },  }");
    // Break the cycle so that the array can be freed.
    RValue_Release(&a.pRefArray->m_rows[0].items[1]);
    RValue_Release(&a);
}

TEST_F(TextForms, AppendTextGrowsItsBuffer)
{
    char* buffer = nullptr;
    int32_t capacity = 0;
    char* pos = buffer;
    std::string longText(1000, 'q');
    RValue s = Str(longText.c_str());
    // Starting from a null buffer and zero capacity, the call allocates, appends and advances pos
    // to the end of the text.
    RValue_AppendText(&pos, &buffer, &capacity, &s);
    RValue r = RValue_MakeReal(0.5);
    RValue_AppendText(&pos, &buffer, &capacity, &r);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(buffer), longText + "0.50");
    EXPECT_EQ(pos - buffer, 1004);
    // 1000 characters plus "0.50" makes 1004, and the capacity also fits the terminator.
    EXPECT_GE(capacity, 1005);
    Memory_Free(buffer);
    RValue_Release(&s);
}

TEST_F(TextForms, TextBuilder)
{
    TextBuilder b = {nullptr, 0, 0};
    // Reserve returns the write position at data + length, here the start of a new block.
    char* end = TextBuilder_Reserve(&b, 1);
    EXPECT_EQ(end, b.data);
    EXPECT_GE(b.capacity, 2) << "room for one byte and the terminator";
    EXPECT_EQ(b.length, 0);

    TextBuilder_AppendString(&b, "ab");
    // Null and empty strings append nothing.
    TextBuilder_AppendString(&b, nullptr);
    TextBuilder_AppendString(&b, "");
    RValue n = RValue_MakeReal(1.5);
    TextBuilder_AppendValue(&b, &n);
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    TextBuilder_AppendValue(&b, &a);
    EXPECT_STREQ(TextBuilder_Text(&b), "ab1.50{ { 1 },  }");
    EXPECT_EQ(b.length, int32_t(strlen(b.data)));

    // Appending its own text doubles it intact, though the source lives in the block being grown.
    TextBuilder_AppendString(&b, b.data);  // its own text
    EXPECT_STREQ(TextBuilder_Text(&b), "ab1.50{ { 1 },  }ab1.50{ { 1 },  }");

    char* block = b.data;
    // Setting length to 0 reuses the block, since the new text fits without reallocating.
    b.length = 0;  // reuse, as compiled string building does
    TextBuilder_AppendString(&b, "z");
    EXPECT_EQ(b.data, block);
    EXPECT_STREQ(b.data, "z");

    // Growth: 3/2 of the capacity, or of the need when that is more.
    TextBuilder g = {nullptr, 0, 0};
    TextBuilder_Reserve(&g, 10);
    EXPECT_EQ(g.capacity, 15);
    g.length = 12;
    // The need is 12 + 20 = 32, above 3/2 of 15 (22), so capacity becomes 3/2 of 32, which is 48.
    TextBuilder_Reserve(&g, 20);
    EXPECT_EQ(g.capacity, 48);

    TextBuilder_Free(&g);
    TextBuilder_Free(&b);
    EXPECT_EQ(b.data, nullptr);
    RValue_Release(&a);
}

// Copies only the used part of the buffer, so the comparison ignores spare capacity.
std::vector<uint8_t> Bytes(const IBuffer& b) { return std::vector<uint8_t>(b.m_pData, b.m_pData + b.m_UsedSize); }

// Appends the int32 in host byte order, matching what the serialiser writes through memcpy-style
// copies.
void PutS32(std::vector<uint8_t>& v, int32_t n)
{
    uint8_t b[4];
    memcpy(b, &n, 4);
    v.insert(v.end(), b, b + 4);
}

TEST_F(StreamForm, ByteLayout)
{
    Buffer_Standard buf(0, eBuffer_Grow, 1);
    // The used size starts at 0, so Bytes sees only what the serialiser wrote.
    buf.m_UsedSize = 0;
    RValue r = RValue_MakeReal(1.5);
    RValue s = Str("ab");
    RValue sn = Str(nullptr);
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {2});
    RValue i = RValue_MakeInt32(9);
    RValue_Serialise(&r, &buf);
    RValue_Serialise(&s, &buf);
    RValue_Serialise(&sn, &buf);
    RValue_Serialise(&a, &buf);
    RValue_Serialise(&i, &buf);

    // Every value starts with a 4-byte kind word. A real adds 8 bytes of double, a string adds its
    // text and a nul, and an array adds its row count, then each row's length and items. An int32
    // is the word 7 with no payload.
    std::vector<uint8_t> want;
    PutS32(want, 0);
    double d = 1.5;
    uint8_t db[8];
    memcpy(db, &d, 8);
    want.insert(want.end(), db, db + 8);
    PutS32(want, 1);
    want.insert(want.end(), {'a', 'b', 0});
    PutS32(want, 1);
    want.insert(want.end(), {0x04, 0});  // a null text
    PutS32(want, 2);
    PutS32(want, 1);  // rows
    PutS32(want, 1);  // row 0 length
    PutS32(want, 0);
    d = 2;
    memcpy(db, &d, 8);
    want.insert(want.end(), db, db + 8);
    PutS32(want, 7);  // int32: the kind alone
    EXPECT_EQ(Bytes(buf), want);

    for (RValue* v : {&s, &sn, &a}) RValue_Release(v);
}

TEST_F(StreamForm, RoundTripOfATwoRowArray)
{
    RValue a = RValue_MakeUndefined();
    RValue n = RValue_MakeReal(4.25), s = Str("text");
    RValue_SetWithIndex(&a, &n, 0);
    RValue_SetWithIndex(&a, &s, ArrayIndex_Pack(1, 1));
    RValue inner = RValue_MakeUndefined();
    MakeRow(&inner, {8});
    RValue_SetWithIndex(&a, &inner, 1);

    Buffer_Standard buf(16, eBuffer_Grow, 1);
    RValue_Serialise(&a, &buf);
    // Rewinds to the start before reading back what was written.
    buf.Seek(0, 0);
    RValue back = RValue_MakeUndefined();
    ASSERT_TRUE(RValue_Deserialise(&back, &buf));
    ASSERT_EQ(RValue_Kind(back), uint32_t(VALUE_ARRAY));
    // The rebuilt array is owned by back with one reference, and the nested array by its own slot.
    EXPECT_EQ(back.pRefArray->m_pOwner, &back);
    EXPECT_EQ(back.pRefArray->m_refCount, 1);
    EXPECT_EQ(TextOf(back), TextOf(a));
    EXPECT_EQ(TextOf(back), "{ { 4.25,{ { 8 },  } }, { 0,text },  }");
    const RValue* nested = RValue_ArrayElement(&back, 1);
    EXPECT_EQ(nested->pRefArray->m_pOwner, nested);

    for (RValue* v : {&a, &s, &inner, &back}) RValue_Release(v);
}

TEST_F(StreamForm, AnArrayThatHoldsItselfIsWrittenOnce)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    RValue_Assign(RValue_ArrayElementForWrite(&a, 1), &a);
    Buffer_Standard buf(16, eBuffer_Grow, 1);
    RValue_Serialise(&a, &buf);
    buf.Seek(0, 0);
    RValue back = RValue_MakeUndefined();
    ASSERT_TRUE(RValue_Deserialise(&back, &buf));
    // The self-reference comes back as an empty array.
    EXPECT_EQ(TextOf(back), "{ { 1,{  } },  }");
    RValue_Release(&a.pRefArray->m_rows[0].items[1]);
    RValue_Release(&a);
    RValue_Release(&back);
}

// Streams that end early or carry impossible counts fail cleanly.
TEST_F(StreamForm, CorruptStreamsFailWithoutLeaks)
{
    RValue a = RValue_MakeUndefined();
    RValue s = Str("payload");
    RValue_SetWithIndex(&a, &s, 3);
    Buffer_Standard whole(16, eBuffer_Grow, 1);
    whole.m_UsedSize = 0;
    RValue_Serialise(&a, &whole);
    // After writing, the position equals the stream's full length.
    int32_t full = whole.m_Position;

    // Every shorter prefix must fail and leave the target undefined, so a partial read keeps
    // nothing.
    for (int32_t cut = 0; cut < full; ++cut) {
        Buffer_Standard part(whole.m_pData, cut, eBuffer_Fixed, 1, false);
        RValue back = RValue_MakeUndefined();
        EXPECT_FALSE(RValue_Deserialise(&back, &part)) << "cut at " << cut;
        EXPECT_EQ(back.kind, uint32_t(VALUE_UNDEFINED));
    }

    // The value is released even after failure, so anything partly built is freed either way.
    auto fails = [](std::vector<uint8_t> bytes) {
        Buffer_Standard b(bytes.data(), int32_t(bytes.size()), eBuffer_Fixed, 1, false);
        RValue v = RValue_MakeUndefined();
        bool ok = RValue_Deserialise(&v, &b);
        RValue_Release(&v);
        return !ok;
    };
    // Hand-built streams: a row count of -1, a row count of 0x7FFFFFFF, a row claiming 1000000
    // items with only one given, and a kind word with high bits set.
    std::vector<uint8_t> negativeRows, hugeRows, hugeRow, badKind;
    PutS32(negativeRows, 2);
    PutS32(negativeRows, -1);
    PutS32(hugeRows, 2);
    PutS32(hugeRows, 0x7FFFFFFF);
    PutS32(hugeRow, 2);
    PutS32(hugeRow, 1);
    PutS32(hugeRow, 1000000);
    PutS32(hugeRow, 0);
    PutS32(badKind, 0x01000002);
    PutS32(badKind, 0);
    EXPECT_TRUE(fails(negativeRows));
    EXPECT_TRUE(fails(hugeRows));
    EXPECT_TRUE(fails(hugeRow));
    EXPECT_TRUE(fails(badKind));

    std::vector<uint8_t> deep;
    // 5000 arrays, each with one row of one item, nest inside each other before a final word 5;
    // deserialisation must reject this depth.
    for (int i = 0; i < 5000; ++i) {
        PutS32(deep, 2);
        PutS32(deep, 1);
        PutS32(deep, 1);
    }
    PutS32(deep, 5);
    EXPECT_TRUE(fails(deep)) << "nesting beyond any real save";

    RValue_Release(&a);
    RValue_Release(&s);
}

TEST_F(StreamForm, OtherKindsAreTheirKindWordOnly)
{
    std::vector<uint8_t> bytes;
    PutS32(bytes, VALUE_UNDEFINED);
    PutS32(bytes, VALUE_INT64);
    Buffer_Standard b(bytes.data(), int32_t(bytes.size()), eBuffer_Fixed, 1, false);
    RValue u, i;
    // Kinds without a payload read back as the kind word alone, and the int64 comes back with v64
    // set to 0.
    ASSERT_TRUE(RValue_Deserialise(&u, &b));
    ASSERT_TRUE(RValue_Deserialise(&i, &b));
    EXPECT_EQ(u.kind, uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(i.kind, uint32_t(VALUE_INT64));
    EXPECT_EQ(i.v64, 0);
}

}  // namespace
