/*
 * Tests the RValue operator overloads and comparisons. The compound, increment and two-operand
 * operators follow one rule: the left operand's kind decides the arithmetic and the result kind.
 * Integers wrap in two's complement, and bad kinds or integer division faults are reported through
 * EXPECT_SCRIPT_ERROR. Inside a SilentErrors scope the same calls are checked to leave the left
 * value as it was. The comparison tests turn the six kinds into a six-digit string with AllKinds,
 * so each table row states every relation at once.
 */
#include <cmath>
#include <limits>

#include "Files/Code/RValue_Operators.h"
#include "value_test_support.h"

namespace {

using Operators = ValueTest;
using Comparisons = ValueTest;

TEST_F(Operators, StringConcatenation)
{
    RValue ab = Str("ab"), cd = Str("cd");
    RValue keep;
    // keep shares ab's record, so the record has two holders before += and one after. It also
    // keeps the text "ab" for the two-operand + at the end.
    RValue_Copy(&keep, &ab);
    RefString* old = ab.pRefString;
    ab += cd;
    EXPECT_EQ(TextOf(ab), "abcd");
    EXPECT_NE(ab.pRefString, old);
    EXPECT_EQ(old->m_refCount, 1) << "the old string lost one holder";
    EXPECT_EQ(ab.pRefString->m_size, 4);

    // Appending a C string and then appending ab to itself both work. The self-append still sees
    // "abcd!" as its right text, so the result doubles it.
    ab += "!";
    EXPECT_EQ(TextOf(ab), "abcd!");
    ab += ab;
    EXPECT_EQ(TextOf(ab), "abcd!abcd!");

    RValue nulltext = Str(nullptr);
    nulltext += cd;
    EXPECT_EQ(TextOf(nulltext), "cd") << "a null text counts as empty";

    RValue u = RValue_MakeUndefined();
    RefString* before = cd.pRefString;
    cd += u;
    EXPECT_EQ(TextOf(cd), "cd") << "undefined adds nothing";
    EXPECT_NE(cd.pRefString, before) << "the left becomes a new string";

    // The two-operand + joins keep ("ab") and cd ("cd") into a new value and leaves both operands
    // as they were.
    RValue sum = keep + cd;
    EXPECT_EQ(TextOf(sum), "abcd");
    EXPECT_EQ(TextOf(keep), "ab") << "a two-operand operator leaves its operands";

    // Each value that still holds a string record is released here.
    for (RValue* v : {&ab, &cd, &keep, &nulltext, &sum}) RValue_Release(v);
}

TEST_F(Operators, StringWithANonStringRightValue)
{
    RValue s = Str("ab");
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    // A string's += accepts only a string on the right. The message quotes both operands with
    // their kind numbers.
    EXPECT_SCRIPT_ERROR(s += a, "invalid type for += lhs=ab (type=1), rhs={ { 1 },  } (type=2)");
    RValue p = RValue_MakePtr(nullptr);
    // The expected text is built with snprintf because the %p form of a null pointer differs
    // between C libraries.
    char expected[128];
    snprintf(expected, sizeof expected, "invalid type for += lhs=ab (type=1), rhs=%p (type=3)",
             static_cast<void*>(nullptr));
    EXPECT_SCRIPT_ERROR(s += p, expected);
    RValue n = RValue_MakeInt32(3);
    // A number on the right gives the same message whether it is an RValue, an int or a double. A
    // real on the left with text on the right gives the reverse message.
    EXPECT_SCRIPT_ERROR(s += n, "unable to add a number to string");
    EXPECT_SCRIPT_ERROR(s += 2, "unable to add a number to string");
    EXPECT_SCRIPT_ERROR(s += 2.5, "unable to add a number to string");
    RValue r = RValue_MakeReal(1);
    EXPECT_SCRIPT_ERROR(r += "x", "unable to add a string to a number");

    // Inside the SilentErrors scope the failing operators still run. The checks below show that
    // the left string keeps its record rather than getting a new one.
    SilentErrors silent;
    RefString* rec = s.pRefString;
    s += a;
    s += p;
    s += n;
    EXPECT_TRUE(silent.Raised());
    EXPECT_EQ(s.pRefString, rec);
    EXPECT_EQ(TextOf(s), "ab") << "the left value is unchanged";
    RValue_Release(&s);
    RValue_Release(&a);
}

TEST_F(Operators, NumericCompoundAssignments)
{
    RValue r = RValue_MakeReal(3);
    RValue four = Str("4");
    // A real left reads the string "4" as 4, so 3 + 4 gives 7 and the kind stays real.
    r += four;
    EXPECT_EQ(r.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(r.val, 7.0) << "a string on the right is read as a number";

    RValue i = RValue_MakeInt32(INT32_MAX);
    RValue one = RValue_MakeReal(1);
    // An int32 left stays int32 even with a real on the right, so INT32_MAX + 1 wraps to
    // INT32_MIN.
    i += one;
    EXPECT_EQ(i.kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(i.v32, INT32_MIN);

    RValue seven = RValue_MakeInt32(7), two = RValue_MakeReal(2);
    // 7 / 2 with an int32 left gives 3. The two-operand form below with a real left keeps 3.5.
    seven /= two;
    EXPECT_EQ(seven.kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(seven.v32, 3);

    RValue q = RValue_MakeReal(7) / RValue_MakeInt32(2);
    EXPECT_EQ(q.kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(q.val, 3.5);

    RValue b = RValue_MakeBool(true);
    // A bool left is stored in val and keeps its kind. true (1.0) + 1 gives 2.0, which still reads
    // as true.
    b += 1;
    EXPECT_EQ(b.kind, uint32_t(VALUE_BOOL));
    EXPECT_EQ(b.val, 2.0);
    EXPECT_TRUE(RValue_ToBool(&b));

    RValue l = RValue_MakeInt64(INT64_MAX);
    // int64 wraps both ways: MAX + 1 is MIN, MIN - 1 is MAX, and MAX * 2 is -2 in two's
    // complement.
    l += 1;
    EXPECT_EQ(l.v64, INT64_MIN);
    l -= RValue_MakeReal(1);
    EXPECT_EQ(l.v64, INT64_MAX);
    l *= RValue_MakeInt32(2);
    EXPECT_EQ(l.v64, -2);

    RValue m = RValue_MakeInt32(0x40000000);
    // 0x40000000 * 4 is 2^32, whose low 32 bits are all zero.
    m *= RValue_MakeReal(4);
    EXPECT_EQ(m.v32, 0) << "wraps";
    m += 2.9;
    EXPECT_EQ(m.v32, 2) << "a double is truncated for an int32 left";
    RValue h = RValue_MakeInt64(10);
    // The double is truncated before it is added: -2.5 becomes -2, so 10 + -2 gives 8. Truncating
    // the exact sum 7.5 would give 7 instead.
    h += -2.5;
    EXPECT_EQ(h.v64, 8);

    RValue arr = RValue_MakeUndefined();
    MakeRow(&arr, {10});
    RValue x = RValue_MakeReal(1);
    x -= arr;
    EXPECT_EQ(x.val, -9.0) << "an array on the right gives its element [0][0]";

    RValue_Release(&four);
    RValue_Release(&arr);
}

TEST_F(Operators, IntegerDivisionByZeroIsReported)
{
    // zero is a real, yet an int32 or int64 left makes the division integer, so the zero divisor
    // is reported.
    RValue i = RValue_MakeInt32(7), zero = RValue_MakeReal(0), minus1 = RValue_MakeInt32(-1);
    RValue imin = RValue_MakeInt32(INT32_MIN), lmin = RValue_MakeInt64(INT64_MIN), l = RValue_MakeInt64(5);
    EXPECT_SCRIPT_ERROR(i /= zero, "/= :: Divide by zero");
    EXPECT_SCRIPT_ERROR(l /= zero, "/= :: Divide by zero");
    // MIN / -1 has no representable result in either width. It is reported with both operands in
    // the message.
    EXPECT_SCRIPT_ERROR(imin /= minus1, "/= :: Integer overflow (-2147483648 / -1)");
    EXPECT_SCRIPT_ERROR(lmin /= minus1, "/= :: Integer overflow (-9223372036854775808 / -1)");
    // The two-operand / reports with the same "/=" message as the compound form.
    EXPECT_SCRIPT_ERROR(RValue_MakeInt32(1) / 0.0, "/= :: Divide by zero");

    // With errors silenced, each failed division leaves its left value unchanged.
    SilentErrors silent;
    i /= zero;
    imin /= minus1;
    lmin /= minus1;
    EXPECT_TRUE(silent.Raised());
    EXPECT_EQ(i.v32, 7);
    EXPECT_EQ(imin.v32, INT32_MIN);
    EXPECT_EQ(lmin.v64, INT64_MIN);

    RValue r = RValue_MakeReal(1);
    // g_RunFailed is cleared first, so the check below proves that the real division raised no
    // error. 1.0 / 0.0 gives infinity.
    g_RunFailed = false;
    r /= zero;
    EXPECT_FALSE(g_RunFailed) << "real division follows IEEE";
    EXPECT_TRUE(std::isinf(r.val));
}

TEST_F(Operators, InvalidLeftKinds)
{
    RValue s = Str("s");
    RValue one = RValue_MakeReal(1);
    // A string left supports only +=. -=, *= and /= report both operands with their kind numbers.
    EXPECT_SCRIPT_ERROR(s -= one, "invalid type for -= lhs=s (type=1), rhs=1 (type=0)");
    EXPECT_SCRIPT_ERROR(s *= one, "invalid type for *= lhs=s (type=1), rhs=1 (type=0)");
    EXPECT_SCRIPT_ERROR(s /= one, "invalid type for /= lhs=s (type=1), rhs=1 (type=0)");
    RValue u = RValue_MakeUndefined();
    EXPECT_SCRIPT_ERROR(u += one, "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)");
    // ++ and -- have no right operand, so their message shows the value as both lhs and rhs.
    EXPECT_SCRIPT_ERROR(++u, "invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)");
    EXPECT_SCRIPT_ERROR(--u, "invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)");

    SilentErrors silent;
    ++u;
    EXPECT_EQ(u.kind, uint32_t(VALUE_UNDEFINED));
    u += 1;  // the number forms leave other kinds alone without a message
    u += 1.5;
    EXPECT_EQ(u.kind, uint32_t(VALUE_UNDEFINED));
    RValue_Release(&s);
}

TEST_F(Operators, IncrementsAndDecrements)
{
    RValue r = RValue_MakeReal(5);
    // Postfix returns a copy of the value as it was before the step.
    RValue old = r++;
    EXPECT_EQ(old.val, 5.0);
    EXPECT_EQ(r.val, 6.0);
    --r;
    EXPECT_EQ(r.val, 5.0);
    RValue i = RValue_MakeInt32(INT32_MAX);
    // ++ wraps INT32_MAX to INT32_MIN, and the later -- wraps it back.
    ++i;
    EXPECT_EQ(i.v32, INT32_MIN);
    RValue prev = i--;
    EXPECT_EQ(prev.v32, INT32_MIN);
    EXPECT_EQ(i.v32, INT32_MAX);
    RValue l = RValue_MakeInt64(-1);
    ++l;
    EXPECT_EQ(l.v64, 0);
    RValue b = RValue_MakeBool(false);
    // A bool keeps its kind through ++, and its val goes from 0.0 to 1.0.
    ++b;
    EXPECT_EQ(b.kind, uint32_t(VALUE_BOOL));
    EXPECT_EQ(b.val, 1.0);
}

TEST_F(Operators, TheLeftOperandDecidesTheArithmetic)
{
    RValue i2 = RValue_MakeInt32(2);
    // A plain number on the left gives real arithmetic, so 1 + 2 gives the real 3.
    RValue a = 1 + i2;
    EXPECT_EQ(a.kind, uint32_t(VALUE_REAL)) << "a number on the left gives real arithmetic";
    EXPECT_EQ(a.val, 3.0);
    // The right double is truncated before the operation. In the subtraction below, 2 - 1.5 gives
    // 1, where truncating the exact result 0.5 would give 0.
    RValue b = i2 + 1.7;
    EXPECT_EQ(b.kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(b.v32, 3);
    RValue c = i2 + 1.5f;
    EXPECT_EQ(c.v32, 3);
    RValue d = i2 - 1.5;  // the double becomes a real value, read as int32
    EXPECT_EQ(d.kind, uint32_t(VALUE_INT32));
    EXPECT_EQ(d.v32, 1);
    RValue e = 10.0 - i2;
    EXPECT_EQ(e.val, 8.0);
    RValue f = i2 * 3;
    EXPECT_EQ(f.v32, 6);
    RValue g = 2.5 * i2;
    EXPECT_EQ(g.val, 5.0);
    // 9.0 / 2 with a real left gives 4.5, while 9 / 2 with an int32 left gives 4.
    RValue h = 9.0 / RValue_MakeInt32(2);
    EXPECT_EQ(h.val, 4.5);
    RValue k = RValue_MakeInt32(9) / RValue_MakeInt32(2);
    EXPECT_EQ(k.v32, 4);
    RValue m = 5 - RValue_MakeReal(7);
    EXPECT_EQ(m.val, -2.0);
    RValue n = RValue_MakeReal(2) * 4;
    EXPECT_EQ(n.val, 8.0);
}

TEST_F(Operators, ResultsNeverNameATemporaryAsOwner)
{
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    // Clearing the owner lets the test see whether any result of an operator claims the array.
    a.pRefArray->m_pOwner = nullptr;
    RValue r = a + 1;  // an array left is left alone by the number form
    EXPECT_EQ(r.pRefArray, a.pRefArray);
    EXPECT_EQ(a.pRefArray->m_pOwner, nullptr);
    SilentErrors silent;
    // a++ on an array is an error. With errors silenced it still yields a copy in old.
    RValue old = a++;
    EXPECT_TRUE(silent.Raised());
    EXPECT_EQ(a.pRefArray->m_pOwner, nullptr);
    // The three holders are a, r and old, and none of them became the owner.
    EXPECT_EQ(a.pRefArray->m_refCount, 3);
    for (RValue* v : {&a, &r, &old}) RValue_Release(v);
}

TEST_F(Operators, AssignString)
{
    RValue v = RValue_MakeUndefined();
    MakeRow(&v, {1});
    // Assigning text to v gives up the array it held, so the final release frees only the string.
    RValue_AssignString(&v, "built");
    EXPECT_EQ(TextOf(v), "built");
    RValue_Release(&v);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Results of the kinds <, <=, ==, !=, >=, > as a string of six digits.
std::string AllKinds(const RValue& l, const RValue& r)
{
    std::string s;
    // Each kind from COMPARE_LT to COMPARE_GT appends '1' if the comparison holds. For example,
    // equal values give "011010", where <=, == and >= are true.
    for (int k = COMPARE_LT; k <= COMPARE_GT; ++k) s += RValue_Compare(&l, &r, k) ? '1' : '0';
    return s;
}

TEST_F(Comparisons, RealsWithinEpsilon)
{
    // Reals within a small epsilon compare equal: differences of 1e-11 and 5e-11 count as equal,
    // while 2e-10 counts as less. NaN on either side, and infinity against infinity, give
    // "110100".
    struct {
        double l, r;
        const char* kinds;  // < <= == != >= >
    } cases[] = {
        {0.1 + 0.2, 0.3, "011010"},
        {1.0, 1.00000000005, "011010"},
        {1.0, 1.0000000002, "110100"},
        {1.0, 1.0 + 1e-11, "011010"},
        {2.0, 1.0, "000111"},
        {kNaN, 1.0, "110100"},
        {1.0, kNaN, "110100"},
        {kInf, kInf, "110100"},
    };
    for (auto& c : cases)
        EXPECT_EQ(AllKinds(RValue_MakeReal(c.l), RValue_MakeReal(c.r)), c.kinds) << c.l << " vs " << c.r;

    RValue t = RValue_MakeBool(true);
    // A bool compares as its real value, so true equals 1.0 and is below 1.5.
    EXPECT_TRUE(RValue_Compare(&t, 1.0, COMPARE_EQ));
    EXPECT_TRUE(RValue_Compare(&t, 1.5, COMPARE_LT));
}

TEST_F(Comparisons, MixedKinds)
{
    RValue abc = Str("abc"), abd = Str("abd"), empty = Str(""), absent = Str(nullptr), one = Str("1"), x = Str("x");
    RValue a = RValue_MakeUndefined();
    MakeRow(&a, {1});
    RValue a2;
    RValue_Copy(&a2, &a);
    // same holds an array with the same content as a, but it is a separate record.
    RValue same = RValue_MakeUndefined();
    MakeRow(&same, {1});
    RValue u = RValue_MakeUndefined(), u2 = RValue_MakeUndefined();
    // Both addresses share their low 32 bits and differ only above them. The "whole pointers" row
    // would fail if only the low half were compared.
    void* p1 = reinterpret_cast<void*>(uintptr_t(0x100000010ull));
    void* p2 = reinterpret_cast<void*>(uintptr_t(0x200000010ull));

    struct {
        RValue l, r;
        const char* kinds;
        const char* what;
    } cases[] = {
        {RValue_MakeInt32(INT32_MIN), RValue_MakeInt32(1), "110100", "int32"},
        {RValue_MakeInt64(5), RValue_MakeInt32(5), "011010", "int64 with int32"},
        {RValue_MakeInt64(1ll << 40), RValue_MakeInt32(0), "000111", "int64 wide"},
        {RValue_MakeReal(2.5), RValue_MakeInt32(2), "000111", "real with int32"},
        {RValue_MakeInt32(3), RValue_MakeReal(3.00000000001), "011010", "int32 with real, within epsilon"},
        {RValue_MakeBool(true), RValue_MakeReal(1), "011010", "a bool variable is a real"},
        {RValue_MakeBool(true), RValue_MakeReal(0.7), "000111", "no truncation for bool variables"},
        {abc, abd, "110100", "strings"},
        {empty, absent, "011010", "empty equals absent"},
        {absent, x, "000111", "absent against text"},
        {x, absent, "000111", "text against absent"},
        {one, RValue_MakeReal(1), "000100", "string with number"},
        {RValue_MakeReal(1), one, "000100", "number with string"},
        {a, a2, "011010", "one array"},
        {u, u2, "011010", "undefined"},
        {u, RValue_MakeReal(0), "000100", "undefined with a number"},
        {RValue_MakePtr(p1), RValue_MakePtr(p2), "110100", "whole pointers"},
        {RValue_MakePtr(p1), RValue_MakePtr(p1), "011010", "same pointer"},
    };
    for (auto& c : cases) EXPECT_EQ(AllKinds(c.l, c.r), c.kinds) << c.what;

    EXPECT_FALSE(RValue_Equal(&a, &same)) << "arrays compare by identity, not content";
    EXPECT_TRUE(RValue_Compare(&a, &same, COMPARE_NE));
    EXPECT_TRUE(RValue_Equal(&abc, &abc));
    for (RValue* v : {&abc, &abd, &empty, &absent, &one, &x, &a, &a2, &same}) RValue_Release(v);
}

TEST_F(Comparisons, KindsThatCannotBeComparedAreReported)
{
    RValue null = RValue_MakeUndefined();
    null.kind = VALUE_NULL;
    RValue one = RValue_MakeReal(1);
    // The message gives the stack position, 2 for the left operand and 1 for the right, and the
    // kind set on null as type 12.
    EXPECT_SCRIPT_ERROR(RValue_Compare(&null, &one, COMPARE_EQ), "Compare :2: Malformed variable (type=12)");
    EXPECT_SCRIPT_ERROR(RValue_Compare(&one, &null, COMPARE_EQ), "Compare :1: Malformed variable (type=12)");
    SilentErrors silent;
    // With errors silenced, a kind that cannot be compared is unequal to the number and every
    // other kind gives false.
    EXPECT_EQ(AllKinds(null, one), "000100");
    EXPECT_TRUE(silent.Raised());
}

}  // namespace
