/*
 * Checks how values are turned into numbers and how the Argument_Get* readers that built-in
 * routines use read their argument arrays. JS_StringToNumber is run over a table of texts, and
 * JS_ToNumber over a few value kinds. The ArgumentReaders fixture then calls each reader on arrays
 * of mixed kinds and compares the result with the expected real, integer, bool, pointer or string.
 * The fixture sets g_CurrentBuiltinName, so the error test can match whole messages. Under
 * SilentErrors the same bad calls return fallback values instead of raising.
 */
#include <cmath>
#include <limits>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Javascript/JS_Convert.h"
#include "value_test_support.h"

namespace {

// Table rows hold kNaN where the result must be NaN. The loop tests those rows with std::isnan,
// because NaN never compares equal to itself.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Each test gets draw_text as the current built-in name, which becomes the prefix of every
// argument error message. TearDown clears the name so no later test inherits it.
class ArgumentReaders : public ValueTest {
protected:
    void SetUp() override
    {
        ValueTest::SetUp();
        g_CurrentBuiltinName = "draw_text";
    }
    void TearDown() override
    {
        g_CurrentBuiltinName = "";
        ValueTest::TearDown();
    }
};

// Starts from an undefined value and overwrites only its kind. This gives the null and object
// values used below without setting up any payload.
RValue Kind(uint32_t kind)
{
    RValue v = RValue_MakeUndefined();
    v.kind = kind;
    return v;
}

// The rows trace the text rules. Leading and trailing white space is skipped. "0x" needs at least
// one hex digit. Hex wraps to signed 32 bits, so 0xFFFFFFFF gives -1 and 0x100000000 gives 0. A
// sign may precede hex, so -0x10 gives -16. Only the exact spelling Infinity is read, with or
// without a sign. Empty or blank text gives 0. Any leftover characters, as in "12abc" or "1 2",
// give NaN.
TEST(JSToNumber, TextsAndKinds)
{
    struct {
        const char* text;
        double value;  // NaN: expect NaN
    } texts[] = {
        {"12", 12},          {"  12  ", 12},        {"\t\n12\r", 12},   {"0x10", 16},         {"0XfF", 255},
        {"0x", kNaN},        {"0xg", kNaN},         {"0x100000000", 0}, {"0xFFFFFFFF", -1},   {"Infinity", kInf},
        {"+Infinity", kInf}, {"-Infinity", -kInf},  {"infinity", kNaN}, {"1e3", 1000},        {"-2.5", -2.5},
        {".5", 0.5},         {"12abc", kNaN},       {"abc", kNaN},      {"", 0},              {"   ", 0},
        {"1 2", kNaN},       {"\xC2\xA0" "7", 7},   {"7\xE2\x80\xA8", 7}, {"-0x10", -16},     {"+", kNaN},
    };
    for (auto& c : texts) {
        double d = JS_StringToNumber(c.text);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(d)) << "'" << c.text << "' gave " << d;
        else
            EXPECT_EQ(d, c.value) << "'" << c.text << "'";
    }
    // A null text is read as 0, the same as the empty string.
    EXPECT_EQ(JS_StringToNumber(nullptr), 0.0);

    // JS_ToNumber writes into out: undefined gives NaN, null gives 0, and an int64 comes back as a
    // real of the same value. An object makes the call return JS_CONVERT_FAILED.
    RValue out = RValue_MakeReal(0);
    RValue u = RValue_MakeUndefined();
    EXPECT_EQ(JS_ToNumber(&out, &u), JS_CONVERT_OK);
    EXPECT_TRUE(std::isnan(out.val));
    RValue n = Kind(VALUE_NULL);
    JS_ToNumber(&out, &n);
    EXPECT_EQ(out.val, 0.0);
    RValue l = RValue_MakeInt64(-3);
    JS_ToNumber(&out, &l);
    EXPECT_EQ(out.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(out.val, -3.0);
    RValue o = Kind(VALUE_OBJECT);
    EXPECT_EQ(JS_ToNumber(&out, &o), JS_CONVERT_FAILED);
    // out is preset to 42 so the check can tell an overwrite with NaN apart from a result left as
    // it was.
    RValue p = RValue_MakePtr(nullptr);
    out = RValue_MakeReal(42);
    EXPECT_EQ(JS_ToNumber(&out, &p), JS_CONVERT_OK);
    EXPECT_TRUE(std::isnan(out.val)) << "a kind without a number gives NaN, not what the result held";
}

// String arguments go through the same text rules, so "0x10" gives 16, " 12 " gives 12 and "bad"
// gives NaN. An int64 of 2^40 keeps its full value as a double.
TEST_F(ArgumentReaders, Reals)
{
    RValue args[] = {Str("0x10"), Str(" 12 "), RValue_MakeInt32(-4), RValue_MakeInt64(1ll << 40),
                     RValue_MakeBool(true), RValue_MakeReal(kNaN), Str("bad")};
    EXPECT_EQ(Argument_GetReal(args, 0), 16.0);
    EXPECT_EQ(Argument_GetReal(args, 1), 12.0);
    EXPECT_EQ(Argument_GetReal(args, 2), -4.0);
    EXPECT_EQ(Argument_GetReal(args, 3), 1099511627776.0);
    EXPECT_EQ(Argument_GetReal(args, 4), 1.0);
    EXPECT_TRUE(std::isnan(Argument_GetReal(args, 5))) << "NaN passes through";
    EXPECT_TRUE(std::isnan(Argument_GetReal(args, 6)));

    // Argument_GetFloat narrows to float but turns NaN and infinity into 0. One third rounds to
    // the nearest float, not to the double value.
    EXPECT_EQ(Argument_GetFloat(args, 2), -4.0f);
    EXPECT_EQ(Argument_GetFloat(args, 5), 0.0f);
    RValue inf = RValue_MakeReal(kInf), third = RValue_MakeReal(1.0 / 3);
    EXPECT_EQ(Argument_GetFloat(&inf, 0), 0.0f);
    EXPECT_EQ(Argument_GetFloat(&third, 0), float(1.0 / 3));
    for (RValue& a : args) RValue_Release(&a);
}

// Reals truncate toward zero, so -3.99 gives -3, which the uint32 reader shows as 0xFFFFFFFD.
// Non-finite reals give 0 from the sized readers but INT32_MIN from Argument_GetPtrOrInt. 3e9 is
// beyond int32 and gives INT32_MIN, while the uint32 and int64 readers hold it. 1e20 overflows all
// of them, giving INT32_MIN, 0, INT64_MIN and INT32_MIN.
TEST_F(ArgumentReaders, Integers)
{
    struct {
        double d;
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        intptr_t ptrOrInt;
    } reals[] = {
        {3.99, 3, 3, 3, 3},
        {-3.99, -3, 0xFFFFFFFDu, -3, -3},
        {kNaN, 0, 0, 0, INT32_MIN},
        {kInf, 0, 0, 0, INT32_MIN},
        {-kInf, 0, 0, 0, INT32_MIN},
        {3e9, INT32_MIN, 3000000000u, 3000000000ll, INT32_MIN},
        {1e20, INT32_MIN, 0, INT64_MIN, INT32_MIN},
    };
    for (auto& c : reals) {
        RValue r = RValue_MakeReal(c.d);
        EXPECT_EQ(Argument_GetInt32(&r, 0), c.i32) << c.d;
        EXPECT_EQ(Argument_GetUint32(&r, 0), c.u32) << c.d;
        EXPECT_EQ(Argument_GetInt64(&r, 0), c.i64) << c.d;
        EXPECT_EQ(Argument_GetPtrOrInt(&r, 0), c.ptrOrInt) << c.d;
    }

    // The int64 0x1FFFFFFFE keeps only its low 32 bits in the 32-bit readers. That is 0xFFFFFFFE,
    // which is -2 as int32. Argument_GetPtrOrInt also gives -2 for this int64, not the full 64-bit
    // value.
    RValue args[] = {RValue_MakeInt32(-1), RValue_MakeInt64(0x1FFFFFFFEll), Str("7.9"), Str("0x20")};
    EXPECT_EQ(Argument_GetInt32(args, 0), -1);
    EXPECT_EQ(Argument_GetUint32(args, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Argument_GetInt64(args, 0), -1);
    EXPECT_EQ(Argument_GetInt32(args, 1), -2) << "low 32 bits";
    EXPECT_EQ(Argument_GetUint32(args, 1), 0xFFFFFFFEu);
    EXPECT_EQ(Argument_GetInt64(args, 1), 0x1FFFFFFFEll);
    EXPECT_EQ(Argument_GetPtrOrInt(args, 1), -2);
    EXPECT_EQ(Argument_GetInt32(args, 2), 7) << "a string argument is read from its own text";
    EXPECT_EQ(Argument_GetInt64(args, 3), 32);
    // A pointer above 32 bits comes back whole from both pointer readers.
    void* high = reinterpret_cast<void*>(uintptr_t(0x123456789ull));
    RValue p = RValue_MakePtr(high);
    EXPECT_EQ(Argument_GetPtrOrInt(&p, 0), intptr_t(high));
    EXPECT_EQ(Argument_GetPtr(&p, 0), high);
    for (RValue& a : args) RValue_Release(&a);
}

// For reals, Argument_GetBool is true only above 0.5, so 0.5 and -1 give false and 0.51 gives
// true. NaN gives true. The integer rows match the same rule: 1 is true, while 0 and -5 are false.
TEST_F(ArgumentReaders, Bools)
{
    struct {
        RValue v;
        bool b;
    } cases[] = {
        {RValue_MakeReal(0.5), false},  {RValue_MakeReal(0.51), true}, {RValue_MakeReal(kNaN), true},
        {RValue_MakeReal(-1), false},   {RValue_MakeBool(true), true}, {RValue_MakeInt32(1), true},
        {RValue_MakeInt32(0), false},   {RValue_MakeInt64(-5), false},
    };
    for (auto& c : cases) EXPECT_EQ(Argument_GetBool(&c.v, 0), c.b) << TextOf(c.v);
    // The payload 0.3 would be false under the real rule. Relabelling it as a bool shows that the
    // bool kind takes its own path.
    RValue odd = RValue_MakeReal(0.3);
    odd.kind = VALUE_BOOL;
    EXPECT_TRUE(Argument_GetBool(&odd, 0)) << "a bool is true when non-zero";
    // The same 0.7 would give true from Argument_GetBool.
    RValue r = RValue_MakeReal(0.7);
    EXPECT_FALSE(RValue_ToBool(&r)) << "unlike the value conversion, which truncates";
}

// Argument_GetString hands back the string's own character pointer, so the first check compares
// addresses. A null string gives null.
TEST_F(ArgumentReaders, Strings)
{
    RValue args[] = {Str("hello"), Str(nullptr), Kind(VALUE_OBJECT)};
    EXPECT_EQ(Argument_GetString(args, 0), args[0].pRefString->m_pString);
    EXPECT_EQ(Argument_GetString(args, 1), nullptr);
    // g_RunFailed is cleared first so the check can see whether this read sets it. g_ErrorSilent
    // is turned off again afterwards so later code reports errors.
    g_RunFailed = false;
    g_ErrorSilent = true;
    EXPECT_EQ(Argument_GetString(args, 2), nullptr);
    EXPECT_FALSE(g_RunFailed) << "an object gives null without a report";
    g_ErrorSilent = false;
    RValue_Release(&args[0]);
    RValue_Release(&args[1]);
}

// Each row pairs an argument of the wrong kind with the message its reader raises. The argument
// number is the array index plus one. Argument_GetInt64 and Argument_GetPtr leave out both the
// number in parentheses and the trailing code. Argument_GetPtrOrInt leaves out only the code.
TEST_F(ArgumentReaders, MessagesNameTheBuiltinAndTheArgument)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    RValue args[] = {RValue_MakeReal(0), RValue_MakeReal(0), a, RValue_MakeUndefined(), Str("s"),
                     RValue_MakeBool(true), RValue_MakePtr(nullptr), RValue_MakeReal(1)};
    EXPECT_SCRIPT_ERROR(Argument_GetReal(args, 2), "draw_text argument 3 incorrect type (2) expecting a Number (QKGR)");
    EXPECT_SCRIPT_ERROR(Argument_GetReal(args, 3), "draw_text argument 4 incorrect type (5) expecting a Number (QKGR)");
    EXPECT_SCRIPT_ERROR(Argument_GetReal(args, 6), "draw_text argument 7 incorrect type (3) expecting a Number (QKGR)");
    EXPECT_SCRIPT_ERROR(Argument_GetFloat(args, 4), "draw_text argument 5 incorrect type (1) expecting a Number (QKGF)");
    EXPECT_SCRIPT_ERROR(Argument_GetInt32(args, 3),
                        "draw_text argument 4 incorrect type (5) expecting a Number (QKGI32)");
    EXPECT_SCRIPT_ERROR(Argument_GetUint32(args, 2),
                        "draw_text argument 3 incorrect type (2) expecting a Number (QKGU32)");
    EXPECT_SCRIPT_ERROR(Argument_GetInt64(args, 6), "draw_text argument 7 incorrect type expecting a Number");
    EXPECT_SCRIPT_ERROR(Argument_GetBool(args, 4), "draw_text argument 5 incorrect type (1) expecting a Number (QKGB)");
    EXPECT_SCRIPT_ERROR(Argument_GetPtrOrInt(args, 5),
                        "draw_text argument 6 incorrect type (13) expecting a Number or Pointer");
    EXPECT_SCRIPT_ERROR(Argument_GetPtr(args, 7), "draw_text argument 8 incorrect type expecting a Pointer");
    EXPECT_SCRIPT_ERROR(Argument_GetString(args, 0), "draw_text argument 1 incorrect type (0) expecting a String (QKGS)");

    // With errors silenced, the readers return fallbacks instead: 0 for numbers, -1 from
    // Argument_GetPtrOrInt, null from Argument_GetPtr and false for bools. Raised records that at
    // least one error happened.
    SilentErrors silent;
    EXPECT_EQ(Argument_GetReal(args, 2), 0.0);
    EXPECT_EQ(Argument_GetInt32(args, 3), 0);
    EXPECT_EQ(Argument_GetPtrOrInt(args, 5), -1);
    EXPECT_EQ(Argument_GetPtr(args, 7), nullptr);
    EXPECT_FALSE(Argument_GetBool(args, 4));
    EXPECT_TRUE(silent.Raised());
    RValue_Release(&a);
    RValue_Release(&args[4]);
}

}  // namespace
