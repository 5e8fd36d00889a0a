// The comparison handler (DoSet): the native kinds 1 to 6 over every pair of
// operand classes, the tolerance of reals, identity of references, the
// messages, and the script-object kinds 7 to 15.

#include <cmath>

#include "Files/Code/RValue_Operators.h"
#include "Files/Code/VM_Operators.h"
#include "vm_test_support.h"

using namespace vmtest;

namespace {

class VMCompare : public VMHandlers {
protected:
    // The results of kinds 1 to 6 (<, <=, ==, !=, >=, >) as "010110".
    std::string Kinds(const Item& l, const Item& r)
    {
        std::string out;
        for (uint32_t kind = 1; kind <= 6; ++kind) {
            HandlerStack st;
            st.Push(l);
            st.Push(r);
            EXPECT_TRUE(st.Call(DoSet, Binary(VMOP_SET, l, r, kind << 8))) << TakeError();
            EXPECT_EQ(st.Depth(), 8u) << "one bool in place of both operands";
            int32_t b = st.TopInt32();
            EXPECT_TRUE(b == 0 || b == 1);
            out += b ? '1' : '0';
        }
        return out;
    }
    // Only == and != for pairs whose order is not defined.
    std::string Equality(const Item& l, const Item& r)
    {
        std::string k = Kinds(l, r);
        return k.substr(2, 2);
    }
};

constexpr const char* EQUAL = "011010";
constexpr const char* LESS = "110100";
constexpr const char* GREATER = "000111";
constexpr const char* UNLIKE = "000100";  // only != holds
constexpr const char* NAN_RESULT = "110100";

TEST_F(VMCompare, RealsWithinTheTolerance)
{
    EXPECT_EQ(Kinds(R(0.1 + 0.2), R(0.3)), EQUAL);
    EXPECT_EQ(Kinds(R(1.0), R(1.00000000005)), EQUAL);
    EXPECT_EQ(Kinds(R(1.0), R(1.0000000002)), LESS);
    EXPECT_EQ(Kinds(R(1.0), R(1.0 + 1e-11)), EQUAL);
    EXPECT_EQ(Kinds(R(3), R(2)), GREATER);
    EXPECT_EQ(Kinds(R(NAN), R(1)), NAN_RESULT);
    EXPECT_EQ(Kinds(R(1), R(NAN)), NAN_RESULT);
    EXPECT_EQ(Kinds(R(INFINITY), R(INFINITY)), NAN_RESULT) << "the difference is NaN";
}

TEST_F(VMCompare, EveryPairOfClasses)
{
    struct Case {
        Item l, r;
        const char* kinds;
    } cases[] = {
        // R with R, I, L (either side)
        {R(2), I(2), EQUAL},
        {I(1), R(1.5), LESS},
        {R(5), L(4), GREATER},
        {L(4), R(4), EQUAL},
        {VB(true), I(1), EQUAL},  // a variable holding a bool is a real
        // R with B: the difference truncated to an integer
        {R(0.7), B(1), EQUAL},
        {R(1.9), B(1), EQUAL},
        {R(2), B(1), GREATER},
        {B(1), R(-0.5), GREATER},
        // I and B words
        {I(-2147483647 - 1), I(1), LESS},
        {I(5), B(5), EQUAL},
        {B(0), B(1), LESS},
        // I and L in 64 bits
        {I(-1), L(-1), EQUAL},
        {L(1ll << 40), I(1), GREATER},
        {L(5), L(7), LESS},
        // strings
        {S("abc"), S("abd"), LESS},
        {S("b"), S("abc"), GREATER},
        {S(""), S(nullptr), EQUAL},
        {S(nullptr), S("x"), GREATER},  // an absent text against a non-empty one gives 1 either way
        {S("x"), S(nullptr), GREATER},
        {VS("abc"), S("abc"), EQUAL},
        // bool with string: the string counts as 1 when it has a record
        {B(1), S("x"), EQUAL},
        {B(1), S(""), EQUAL},
        {B(0), S("x"), LESS},
        {B(1), S(nullptr), GREATER},
        {S("x"), B(1), EQUAL},
        {S(nullptr), B(1), LESS},
        // undefined with undefined
        {VU(), VU(), EQUAL},
        // pairs without a row: only != holds
        {S("1"), R(1), UNLIKE},
        {R(1), VS("1"), UNLIKE},
        {Fl(1), Fl(1), UNLIKE},
        {Fl(1), R(1), UNLIKE},
        {VU(), I(0), UNLIKE},
        {R(0), VU(), UNLIKE},
        {L(1), B(1), UNLIKE},
        {I(1), S("1"), UNLIKE},
        {T(9), T(9), UNLIKE},
    };
    for (const Case& c : cases) EXPECT_EQ(Kinds(c.l, c.r), c.kinds) << Describe(c.l) << " vs " << Describe(c.r);
}

// Mended: identity compares whole pointers (the low 32-bit word alone would
// make references that differ only above bit 31 equal).
TEST_F(VMCompare, ReferencesCompareByIdentity)
{
    EXPECT_EQ(Equality(VKind(VALUE_PTR, 0x100000001ll), VKind(VALUE_PTR, 0x200000001ll)), "01");
    EXPECT_EQ(Equality(VKind(VALUE_PTR, 0x100000001ll), VKind(VALUE_PTR, 0x100000001ll)), "10");
    EXPECT_EQ(Equality(VKind(VALUE_OBJECT, 0x100000008ll), I(8)), "01");
    // Undefined keeps its 32-bit word.
    EXPECT_EQ(Equality(VKind(VALUE_UNDEFINED, 0x100000000ll), VU()), "10");

    // Two variables holding the same array are equal; equal contents are not.
    RValue a = RValue_MakeUndefined(), b = RValue_MakeUndefined(), one = RValue_MakeReal(1);
    RValue_SetWithIndex(&a, &one, 0);
    RValue_SetWithIndex(&b, &one, 0);
    for (int same = 0; same < 2; ++same) {
        HandlerStack st;
        st.sp -= 32;
        RValue_Copy(reinterpret_cast<RValue*>(st.sp + 16), &a);
        RValue_Copy(reinterpret_cast<RValue*>(st.sp), same ? &a : &b);
        ASSERT_TRUE(st.Call(DoSet, Word(VMOP_SET, VMT_VAR, VMT_VAR, COMPARE_EQ << 8)));
        EXPECT_EQ(st.TopInt32(), same) << (same ? "same array" : "equal contents");
        EXPECT_EQ(a.pRefArray->m_refCount, 1) << "the operands' references are released";
    }
    RValue_Release(&a);
    RValue_Release(&b);
}

TEST_F(VMCompare, StringOperandsAreReleased)
{
    RefString* s = MakeRefString("same");
    s->m_refCount = 3;
    HandlerStack st;
    st.sp -= 8;
    memcpy(st.sp, &s, 8);  // the left operand: a string item
    st.sp -= 16;
    RValue* v = st.TopValue();  // the right: a variable holding the same string
    v->pRefString = s;
    v->flags = 0;
    v->kind = VALUE_STRING;
    ASSERT_TRUE(st.Call(DoSet, Word(VMOP_SET, VMT_VAR, VMT_STRING, COMPARE_EQ << 8)));
    EXPECT_EQ(st.TopInt32(), 1);
    EXPECT_EQ(s->m_refCount, 1);
    RefString_Release(s);
}

TEST_F(VMCompare, MalformedVariables)
{
    struct Case {
        Item l, r;
        const char* message;
    } cases[] = {
        {VKind(VALUE_NULL), I(1), "DoSet :2: Malformed variable"},
        {VKind(VALUE_VEC3), I(1), "DoSet :2: Malformed variable"},
        {R(1), VKind(VALUE_UNSET), "DoSet :1: Malformed variable"},
        {I(1), VKind(VALUE_ACCESSOR), "DoSet :1: Malformed variable"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(VMOP_SET, c.l, c.r, COMPARE_EQ << 8), c.message);
}

TEST_F(VMCompare, FastPairsAgreeWithTheGeneralPath)
{
    // Two real items and two int32 items take a shortcut; a variable on one
    // side takes the general path.
    const double reals[] = {-1, 0, 1e-11, 0.1, 1, NAN};
    for (double a : reals)
        for (double b : reals) EXPECT_EQ(Kinds(R(a), R(b)), Kinds(VR(a), R(b))) << a << " " << b;
    const int32_t ints[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
    for (int32_t a : ints)
        for (int32_t b : ints) EXPECT_EQ(Kinds(I(a), I(b)), Kinds(VI(a), I(b))) << a << " " << b;
}

TEST_F(VMCompare, ScriptObjectKinds)
{
    struct Case {
        Item l, r;
        uint32_t kind;
        int32_t expect;
    } cases[] = {
        {R(1), S("1"), 12, 1},  {R(1), S("1"), 14, 0},   {R(1), S("1"), 13, 0},  {R(1), S("1"), 15, 1},
        {R(NAN), R(1), 9, 0},   {R(NAN), R(1), 10, 0},   {R(NAN), R(1), 7, 0},   {R(NAN), R(1), 8, 0},
        {R(1), R(2), 7, 1},     {R(1), R(2), 8, 0},      {R(2), R(2), 9, 1},     {R(2), R(2), 10, 1},
        {R(3), R(2), 10, 1},    {R(3), R(2), 9, 0},      {S("a"), S("b"), 7, 1}, {VU(), VKind(VALUE_NULL), 12, 1},
        {VU(), VKind(VALUE_NULL), 14, 0},
        {I(7), L(7), 14, 1},
    };
    for (const Case& c : cases) {
        HandlerStack st;
        st.Push(c.l);
        st.Push(c.r);
        ASSERT_TRUE(st.Call(DoSet, Binary(VMOP_SET, c.l, c.r, c.kind << 8)));
        ASSERT_EQ(st.Depth(), 8u);
        EXPECT_EQ(st.TopInt32(), c.expect) << Describe(c.l) << " kind " << c.kind << " " << Describe(c.r);
    }

    // "in" wants an object on the right.
    HandlerStack st;
    st.Push(S("x"));
    st.Push(R(5));
    st.Call(DoSet, Word(VMOP_SET, VMT_REAL, VMT_STRING, 11 << 8));
    EXPECT_EQ(st.Depth(), 0u);
    EXPECT_EQ(TakeError(),
              "Unable to find a handler for exception TypeError: right-hand side of in operator must be an object");
    JS_ClearPendingThrow();

    // Unset operands: the left first, except for kinds 8 and 9.
    struct Unset {
        uint32_t kind;
        const char* message;
    } unset[] = {
        {12, "could not find variable before comparison"},
        {14, "could not find variable before '==='/'!=='"},
        {11, "could not find variable before 'in'"},
        {8, "could not find variable after relational comparison"},
    };
    for (const Unset& u : unset) {
        HandlerStack both;
        both.Push(VKind(VALUE_UNSET));
        both.Push(VKind(VALUE_UNSET));
        both.Call(DoSet, Word(VMOP_SET, VMT_VAR, VMT_VAR, u.kind << 8));
        EXPECT_EQ(TakeError(), std::string("Unable to find a handler for exception ReferenceError: ") + u.message);
        JS_ClearPendingThrow();
    }
}

}  // namespace
