// The arithmetic handlers (DoAdd, DoSub, DoMul, DoDiv, DoRem, DoMod): every
// row of the operand pair table, item and variable forms, zero divisors,
// integer overflow, strings, and the messages of the operands that cannot
// take part.

#include <cmath>
#include <limits>

#include "Files/Code/VM_Operators.h"
#include "vm_test_support.h"

using namespace vmtest;

namespace {

class VMArithmetic : public VMHandlers {};

// Left 7.5 / 7, right 2.0 / 2, for every pair of real, int32 and int64.
TEST_F(VMArithmetic, EveryNumericPairOfTheTable)
{
    // Read with the comment above, any real operand makes the result real, and int32 with int64
    // gives int64. Only two int32 operands stay int32.
    const Row rows[] = {
        {VMOP_ADD, R(7.5), R(2), RR(9.5)},   {VMOP_ADD, R(7.5), I(2), RR(9.5)},   {VMOP_ADD, R(7.5), L(2), RR(9.5)},
        {VMOP_ADD, I(7), R(2), RR(9)},       {VMOP_ADD, I(7), I(2), RI(9)},       {VMOP_ADD, I(7), L(2), RL(9)},
        {VMOP_ADD, L(7), R(2), RR(9)},       {VMOP_ADD, L(7), I(2), RL(9)},       {VMOP_ADD, L(7), L(2), RL(9)},

        {VMOP_SUB, R(7.5), R(2), RR(5.5)},   {VMOP_SUB, R(7.5), I(2), RR(5.5)},   {VMOP_SUB, R(7.5), L(2), RR(5.5)},
        {VMOP_SUB, I(7), R(2), RR(5)},       {VMOP_SUB, I(7), I(2), RI(5)},       {VMOP_SUB, I(7), L(2), RL(5)},
        {VMOP_SUB, L(7), R(2), RR(5)},       {VMOP_SUB, L(7), I(2), RL(5)},       {VMOP_SUB, L(7), L(2), RL(5)},

        {VMOP_MUL, R(7.5), R(2), RR(15)},    {VMOP_MUL, R(7.5), I(2), RR(15)},    {VMOP_MUL, R(7.5), L(2), RR(15)},
        {VMOP_MUL, I(7), R(2), RR(14)},      {VMOP_MUL, I(7), I(2), RI(14)},      {VMOP_MUL, I(7), L(2), RL(14)},
        {VMOP_MUL, L(7), R(2), RR(14)},      {VMOP_MUL, L(7), I(2), RL(14)},      {VMOP_MUL, L(7), L(2), RL(14)},

        {VMOP_DIV, R(7.5), R(2), RR(3.75)},  {VMOP_DIV, R(7.5), I(2), RR(3.75)},  {VMOP_DIV, R(7.5), L(2), RR(3.75)},
        {VMOP_DIV, I(7), R(2), RR(3.5)},     {VMOP_DIV, I(7), I(2), RI(3)},       {VMOP_DIV, I(7), L(2), RL(3)},
        {VMOP_DIV, L(7), R(2), RR(3.5)},     {VMOP_DIV, L(7), I(2), RL(3)},       {VMOP_DIV, L(7), L(2), RL(3)},

        // Integer division of the truncated operands.
        {VMOP_REM, R(7.5), R(2), RR(3)},     {VMOP_REM, R(7.5), I(2), RR(3)},     {VMOP_REM, R(7.5), L(2), RR(3)},
        {VMOP_REM, I(7), R(2.9), RR(3)},     {VMOP_REM, I(7), I(2), RI(3)},       {VMOP_REM, I(7), L(2), RL(3)},
        {VMOP_REM, L(7), R(2.9), RR(3)},     {VMOP_REM, L(7), I(2), RL(3)},       {VMOP_REM, L(7), L(2), RL(3)},

        // Remainder: fmod for reals, rem for integers (the dividend's sign).
        {VMOP_MOD, R(7.5), R(2), RR(1.5)},   {VMOP_MOD, R(7.5), I(2), RR(1.5)},   {VMOP_MOD, R(7.5), L(2), RR(1.5)},
        {VMOP_MOD, I(7), R(2), RR(1)},       {VMOP_MOD, I(7), I(2), RI(1)},       {VMOP_MOD, I(7), L(2), RL(1)},
        {VMOP_MOD, L(7), R(2), RR(1)},       {VMOP_MOD, L(7), I(2), RL(1)},       {VMOP_MOD, L(7), L(2), RL(1)},
    };
    for (const Row& row : rows) RunRow(row);
}

TEST_F(VMArithmetic, EdgeCasesOfTheOperators)
{
    // Worked rows: INT64_MAX * 2 wraps to -2, and -7 / 2 truncates toward zero to -3. REM
    // truncates 7.9 to 7 and 2.5 to 2, giving 3, and -7.9 to -7, giving -3. MOD keeps the
    // dividend's sign, so -7 mod 3 is -1.
    const Row rows[] = {
        {VMOP_ADD, I(2147483647), I(1), RI(-2147483647 - 1)},  // wraps in two's complement
        {VMOP_ADD, R(1.5), I(2), RR(3.5)},
        {VMOP_SUB, I(7), R(0.5), RR(6.5)},
        {VMOP_MUL, L(INT64_MAX), I(2), RL(-2)},
        {VMOP_DIV, I(-7), I(2), RI(-3)},  // truncates toward zero
        {VMOP_REM, R(7.9), R(2.5), RR(3)},
        {VMOP_REM, R(-7.9), R(2.5), RR(-3)},
        {VMOP_MOD, I(-7), I(3), RI(-1)},
        {VMOP_MOD, R(-7.5), R(2), RR(-1.5)},
        {VMOP_MOD, R(7.5), R(1e-10), RR(std::fmod(7.5, 1e-10))},  // 1e-10 passes
        {VMOP_MOD, I(INT32_MIN), I(1), RI(0)},
    };
    for (const Row& row : rows) RunRow(row);

    // The operands are pushed left first, then right, before the handler is called on the stack.
    HandlerStack st;
    st.Push(R(7));
    st.Push(R(0));
    // Real 7 / 0 gives infinity with no error. Below, real 0 / 0 gives NaN, and TakeError stays
    // empty.
    ASSERT_TRUE(st.Call(DoDiv, Binary(VMOP_DIV, R(7), R(0))));
    EXPECT_EQ(st.TopReal(), std::numeric_limits<double>::infinity()) << "real division stays IEEE, no message";
    st.Drop(VMT_REAL);
    st.Push(R(0));
    st.Push(I(0));
    ASSERT_TRUE(st.Call(DoDiv, Binary(VMOP_DIV, R(0), I(0))));
    EXPECT_TRUE(std::isnan(st.TopReal()));
    EXPECT_EQ(TakeError(), "");
}

TEST_F(VMArithmetic, ZeroDivisorsAreReported)
{
    // A real divisor is truncated before the integer check, so 0.5 and -0.99 both become 0. For
    // MOD, a divisor of 1e-11 of either sign is reported, as is NaN, while 1e-10 passes in the
    // edge table.
    struct Case {
        uint32_t opcode;
        Item l, r;
        const char* message;
    } cases[] = {
        {VMOP_DIV, I(7), I(0), "DoDiv :: Divide by zero"},
        {VMOP_DIV, I(7), L(0), "DoDiv :: Divide by zero"},
        {VMOP_DIV, L(7), I(0), "DoDiv :: Divide by zero"},
        {VMOP_DIV, L(7), L(0), "DoDiv :: Divide by zero"},
        {VMOP_REM, I(7), I(0), "DoRem :: Divide by zero"},
        {VMOP_REM, L(7), L(0), "DoRem :: Divide by zero"},
        {VMOP_REM, R(7), R(0.5), "DoRem :: Divide by zero"},  // the divisor truncates to 0
        {VMOP_REM, I(7), R(-0.99), "DoRem :: Divide by zero"},
        {VMOP_REM, R(7), I(0), "DoRem :: Divide by zero"},
        {VMOP_REM, L(7), R(0.5), "DoRem :: Divide by zero"},
        {VMOP_MOD, I(7), I(0), "DoMod :: Divide by zero"},
        {VMOP_MOD, L(7), I(0), "DoMod :: Divide by zero"},
        {VMOP_MOD, R(7), I(0), "DoMod :: Divide by zero"},
        {VMOP_MOD, R(7.5), R(1e-11), "DoMod :: Divide by zero"},
        {VMOP_MOD, I(7), R(-1e-11), "DoMod :: Divide by zero"},
        {VMOP_MOD, R(7.5), R(NAN), "DoMod :: Divide by zero"},
    };
    // Each case runs once with plain items and once with both operands as variables, and both runs
    // must give the same message.
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.opcode, c.l, c.r), c.message) << Describe(c.l) << ", " << Describe(c.r);
        EXPECT_EQ(ErrorOf(c.opcode, AsVar(c.l), AsVar(c.r)), c.message) << "as variables";
    }
}

// Dividing the smallest integer by -1 overflows; the processor would trap.
TEST_F(VMArithmetic, SmallestIntegerByMinusOneIsReported)
{
    // The DIV and REM messages say "div", while the MOD messages say "rem".
    EXPECT_EQ(ErrorOf(VMOP_DIV, I(INT32_MIN), I(-1)), "DoDiv :: Integer overflow (-2147483648 div -1)");
    EXPECT_EQ(ErrorOf(VMOP_REM, I(INT32_MIN), I(-1)), "DoRem :: Integer overflow (-2147483648 div -1)");
    EXPECT_EQ(ErrorOf(VMOP_MOD, I(INT32_MIN), I(-1)), "DoMod :: Integer overflow (-2147483648 rem -1)");
    EXPECT_EQ(ErrorOf(VMOP_DIV, L(INT64_MIN), L(-1)), "DoDiv :: Integer overflow (-9223372036854775808 div -1)");
    EXPECT_EQ(ErrorOf(VMOP_DIV, L(INT64_MIN), I(-1)), "DoDiv :: Integer overflow (-9223372036854775808 div -1)");
    EXPECT_EQ(ErrorOf(VMOP_MOD, L(INT64_MIN), L(-1)), "DoMod :: Integer overflow (-9223372036854775808 rem -1)");
    // A real dividend of -2^63 truncates to INT64_MIN, and a real divisor of -1.5 truncates to -1.
    // Both therefore overflow as integers.
    EXPECT_EQ(ErrorOf(VMOP_REM, R(-9223372036854775808.0), I(-1)),
              "DoRem :: Integer overflow (-9223372036854775808 div -1)");
    EXPECT_EQ(ErrorOf(VMOP_REM, I(INT32_MIN), R(-1.5)), "DoRem :: Integer overflow (-2147483648 div -1)");
    // In 64 bits the int32 minimum divides fine.
    RunRow({VMOP_DIV, I(INT32_MIN), L(-1), RL(2147483648ll)});
}

TEST_F(VMArithmetic, Strings)
{
    // Repetition truncates the count, so 2.9 repeats twice. Zero, negative and NaN counts give an
    // empty result, as does an absent string.
    const Row rows[] = {
        {VMOP_ADD, S("ab"), S("cd"), RS("abcd")},
        {VMOP_ADD, S(nullptr), S("x"), RS("x")},  // an absent string counts as empty
        {VMOP_ADD, S(""), S(nullptr), RS("")},
        {VMOP_MUL, I(3), S("ab"), RS("ababab")},
        {VMOP_MUL, R(2.9), S("ab"), RS("abab")},
        {VMOP_MUL, I(0), S("ab"), RS("")},
        {VMOP_MUL, I(-2), S("ab"), RS("")},
        {VMOP_MUL, R(NAN), S("ab"), RS("")},
        {VMOP_MUL, I(4), S(nullptr), RS("")},
    };
    for (const Row& row : rows) RunRow(row);

    // String forms other than the rows above report Execution Error. These include a string on the
    // left of *, two strings, and + of a string with a number.
    EXPECT_EQ(ErrorOf(VMOP_MUL, S("ab"), I(3)), "DoMul :: Execution Error");
    EXPECT_EQ(ErrorOf(VMOP_MUL, L(3), S("ab")), "DoMul :: Execution Error");
    EXPECT_EQ(ErrorOf(VMOP_MUL, S("ab"), S("cd")), "DoMul :: Execution Error");
    EXPECT_EQ(ErrorOf(VMOP_ADD, S("ab"), I(1)), "DoAdd :: Execution Error");
    EXPECT_EQ(ErrorOf(VMOP_ADD, R(1), VS("ab")), "DoAdd :: Execution Error");
}

// Mended: repetition results are bounded.
TEST_F(VMArithmetic, RepetitionLongerThanTheLimitStopsTheRun)
{
    std::string chunk(1024, 'x');
    // fits chunks of 1024 bytes make exactly VM_STRING_REPEAT_LIMIT bytes, which is accepted. One
    // more chunk goes over the limit and must be reported, with the requested length in the
    // message.
    int32_t fits = int32_t(VM_STRING_REPEAT_LIMIT / 1024);
    HandlerStack st;
    st.Push(I(fits));
    st.Push(S(chunk.c_str()));
    // The result length follows the pushed count and chunk rather than the items passed to Binary.
    // This shows that the values come from the stack.
    ASSERT_TRUE(st.Call(DoMul, Binary(VMOP_MUL, I(0), S(""))));
    EXPECT_EQ(st.TopString()->m_size, int32_t(VM_STRING_REPEAT_LIMIT));
    st.Drop(VMT_STRING);

    std::string message = ErrorOf(VMOP_MUL, I(fits + 1), S(chunk.c_str()));
    EXPECT_EQ(message.rfind("DoMul :: ", 0), 0u) << message;
    EXPECT_NE(message.find("67109888"), std::string::npos) << message;
    // A count of INT32_MAX with a variable string is also reported rather than attempted.
    EXPECT_NE(ErrorOf(VMOP_MUL, I(INT32_MAX), VS("abc")).find("DoMul"), std::string::npos);
}

TEST_F(VMArithmetic, FloatBoolAndTypelessItemsHaveNoRow)
{
    // ops and messages are matched by index. Each odd item is tried on both sides against a normal
    // operand.
    const uint32_t ops[] = {VMOP_MUL, VMOP_DIV, VMOP_REM, VMOP_MOD, VMOP_ADD, VMOP_SUB};
    const char* messages[] = {"DoMul :: Execution Error", "DoDiv :: Execution Error", "DoRem :: Execution Error",
                              "DoMod :: Execution Error", "DoAdd :: Execution Error", "DoSub:: Execution Error"};
    const Item odd[] = {Fl(1.5f), B(1), T(9)};
    for (int k = 0; k < 6; ++k) {
        for (const Item& o : odd) {
            EXPECT_EQ(ErrorOf(ops[k], o, R(2)), messages[k]) << Describe(o);
            EXPECT_EQ(ErrorOf(ops[k], I(2), o), messages[k]) << Describe(o);
        }
    }
}

// The operands that cannot take part: [handler][side][string item, variable
// holding a string, array, pointer, undefined, other kind]; "" = accepted.
TEST_F(VMArithmetic, OperandErrorMessages)
{
    // top holds the messages for a bad right operand, which is pushed last, and below those for a
    // bad left one. The position in the message is 1 for top and 2 for below.
    struct Table {
        uint32_t opcode;
        const char* top[6];
        const char* below[6];
    } tables[] = {
        {VMOP_ADD,
         {"", "", "DoAdd :1: illegal array use", "DoAdd :1: illegal pointer use", "DoAdd :1: undefined value",
          "DoAdd :1: Malformed variable"},
         {"", "", "DoAdd :2: illegal array use", "DoAdd :2: illegal pointer use", "DoAdd :2: undefined value",
          "DoAdd :2: Malformed variable"}},
        {VMOP_SUB,
         {"DoSub :: Execution Engine - Cannot operate on string type",
          "DoSub :: Execution Engine - Cannot operate on string type", "DoSub :1: illegal array use",
          "DoSub :1: illegal pointer use", "DoSub :1: undefined value", "DoSub :1: Malformed variable"},
         {"DoSub :: Execution Engine - Cannot operate on string type",
          "DoSub :: Execution Engine - Cannot operate on string type", "DoSub :2: illegal array use",
          "DoSub :2: illegal pointer use", "DoSub :2: undefined value", "DoSub :2: Malformed variable"}},
        {VMOP_MUL,
         {"", "", "illegal array use", "illegal pointer use", "undefined value", "Variable is malformed"},
         {"", "", "illegal array use", "illegal pointer use", "undefined value", "Variable is malformed"}},
        {VMOP_DIV,
         {"DoDiv :: Execution Engine - Cannot operate on string type",
          "DoDiv :1: Execution Engine - Cannot operate on string type", "DoDiv :1: illegal array use",
          "DoDiv :1: illegal pointer use", "DoDiv :1: undefined value", "DoDiv :1: Malformed variable"},
         {"DoDiv :: Execution Engine - Cannot operate on string type",
          "DoDiv :: Execution Engine - Cannot operate on string type", "DoDiv :2: illegal array use",
          "DoDiv :2: illegal pointer use", "DoDiv :2: undefined value", "DoDiv :2: Malformed variable"}},
        {VMOP_REM,
         {"DoRem :: Execution Engine - Cannot operate on string type",
          "DoRem :1: Execution Engine - Cannot operate on string type", "DoRem :1: illegal array use",
          "DoRem :1: illegal pointer use", "DoRem :1: undefined value", "DoRem :1: Malformed variable"},
         {"DoRem :: Execution Engine - Cannot operate on string type",
          "DoRem :: Execution Engine - Cannot operate on string type", "DoRem :2: illegal array use",
          "DoRem :2: illegal pointer use", "DoRem :2: undefined value", "DoRem :2: Malformed variable"}},
        {VMOP_MOD,
         {"DoMod :: Execution Engine - Cannot operate on string type",
          "DoMod :1: Execution Engine - Cannot operate on string type", "DoMod :1: illegal array use",
          "DoMod :1: illegal pointer use", "DoMod :1: undefined value", "DoMod :1: Malformed variable"},
         {"DoMod :: Execution Engine - Cannot operate on string type",
          "DoMod :: Execution Engine - Cannot operate on string type", "DoMod :2: illegal array use",
          "DoMod :2: illegal pointer use", "DoMod :2: undefined value", "DoMod :2: Malformed variable"}},
    };
    const Item bad[6] = {S("s"), VS("s"), VArray(1), VKind(VALUE_PTR, 0x1234), VU(), VKind(VALUE_NULL)};
    for (const Table& t : tables) {
        for (int k = 0; k < 6; ++k) {
            // An empty entry marks an accepted operand, so no error is expected for it.
            if (*t.top[k]) {
                EXPECT_EQ(ErrorOf(t.opcode, I(1), bad[k]), t.top[k]) << NameOf(t.opcode) << " top " << k;
            }
            if (*t.below[k]) {
                EXPECT_EQ(ErrorOf(t.opcode, bad[k], I(1)), t.below[k]) << NameOf(t.opcode) << " below " << k;
            }
        }
    }
    // An unset variable is "any other kind".
    EXPECT_EQ(ErrorOf(VMOP_ADD, I(1), VKind(VALUE_UNSET)), "DoAdd :1: Malformed variable");
}

TEST_F(VMArithmetic, OperandsGiveUpTheirReferences)
{
    RValue held = RValue_MakeUndefined();
    RValue_SetString(&held, "kept");
    RefString* s = held.pRefString;
    s->m_refCount++;  // the stack's variable shares the record
    HandlerStack st;
    // copy is a plain struct copy rather than RValue_Copy, which is why the count was raised by
    // hand above.
    RValue copy = held;
    st.Push(V(copy));
    st.Push(VS("!"));
    // Both operands are variables. DoAdd builds a new string and drops the stack's reference to
    // the left string.
    ASSERT_TRUE(st.Call(DoAdd, Word(VMOP_ADD, VMT_VAR, VMT_VAR)));
    EXPECT_STREQ(st.TopValue()->pRefString->m_pString, "kept!");
    EXPECT_EQ(s->m_refCount, 1) << "the stack's reference to the left string is released";
    st.Drop(VMT_VAR);
    RValue_Release(&held);
}

// --- Script-object path ------------------------------------------------------

TEST_F(VMArithmetic, ScriptObjectArithmetic)
{
    // mode is shifted left by 8 into the instruction word.
    struct Case {
        uint32_t opcode;
        uint32_t mode;
        Item l, r;
        double d;
        const char* s;
    } cases[] = {
        {VMOP_ADD, 1, I(1), S("2"), 0, "12"},
        {VMOP_ADD, 1, S("a"), R(1.5), 0, "a1.5"},
        {VMOP_ADD, 1, R(1), B(1), 2, nullptr},
        {VMOP_ADD, 2, S("3"), I(4), 7, nullptr},
        {VMOP_SUB, 1, S("3"), R(1), 2, nullptr},
        {VMOP_MUL, 1, S("3"), S("4"), 12, nullptr},
        {VMOP_DIV, 1, I(1), I(4), 0.25, nullptr},
        {VMOP_MOD, 1, R(5), R(INFINITY), 5, nullptr},
        {VMOP_MOD, 1, R(7.5), R(2), 1.5, nullptr},
        {VMOP_MOD, 1, R(-0.0), R(5), -0.0, nullptr},
    };
    // In mode 1, + joins text when either side is a string, giving "12" and "a1.5", and otherwise
    // adds numbers, so 1 + true is 2. In mode 2, "3" + 4 gives 7. -, * and / read strings as
    // numbers. MOD follows fmod, so 5 mod infinity is 5 and -0.0 mod 5 keeps its negative zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.opcode)) + " " + Describe(c.l) + ", " + Describe(c.r));
        HandlerStack st;
        st.Push(c.l);
        st.Push(c.r);
        ASSERT_TRUE(st.Call(HandlerOf(c.opcode), Binary(c.opcode, c.l, c.r, c.mode << 8)));
        ASSERT_EQ(st.Depth(), 16u) << "one 16-byte value in place of both";
        RValue* v = st.TopValue();
        if (c.s) {
            ASSERT_EQ(v->kind, uint32_t(VALUE_STRING));
            EXPECT_STREQ(v->pRefString->m_pString, c.s);
        } else {
            ASSERT_EQ(v->kind, uint32_t(VALUE_REAL));
            EXPECT_DOUBLE_EQ(v->val, c.d);
            // signbit tells -0.0 from 0.0, which EXPECT_DOUBLE_EQ does not.
            EXPECT_EQ(std::signbit(v->val), std::signbit(c.d));
        }
        st.Drop(VMT_VAR);
    }
    // NaN results are the model's NaN pattern.
    HandlerStack st;
    st.Push(R(INFINITY));
    st.Push(R(2));
    // Infinity mod 2 gives NaN, and the raw bits are compared, so only this one NaN encoding
    // passes.
    ASSERT_TRUE(st.Call(DoMod, Binary(VMOP_MOD, R(0), R(0), 0x100)));
    uint64_t bits;
    memcpy(&bits, &st.TopValue()->val, 8);
    EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull);
    st.Drop(VMT_VAR);
}

// Without try handlers a script exception is unhandled: its report names it.
TEST_F(VMArithmetic, ScriptObjectUnsetOperandsThrow)
{
    // Each case has one unset operand, and leftUnset chooses its side.
    struct Case {
        uint32_t opcode;
        uint32_t mode;
        bool leftUnset;
        const char* message;
    } cases[] = {
        {VMOP_ADD, 1, true, "could not find variable before '+' operator"},
        {VMOP_ADD, 1, false, "could not find variable after '+' operator"},
        {VMOP_ADD, 2, true, "could not find variable before '+'"},
        {VMOP_SUB, 1, true, "could not find variable before '-'"},
        {VMOP_SUB, 1, false, "could not find variable after '-'"},
        {VMOP_MUL, 1, true, "could not find lhs variable on multiply"},
        {VMOP_DIV, 1, true, "could not find lhs variable on div"},
        {VMOP_MOD, 1, true, "could not find lhs variable on mod"},
    };
    for (const Case& c : cases) {
        HandlerStack st;
        Item unset = VKind(VALUE_UNSET);
        Item other = c.leftUnset ? VKind(VALUE_UNSET) : VR(1);  // left unset: checked before the right
        st.Push(c.leftUnset ? unset : other);
        st.Push(c.leftUnset ? other : unset);
        // The call's return value is not checked. What matters is that the stack is empty and an
        // exception is pending.
        st.Call(HandlerOf(c.opcode), Word(c.opcode, VMT_VAR, VMT_VAR, c.mode << 8));
        EXPECT_EQ(st.Depth(), 0u) << "the operands are removed and nothing is pushed";
        EXPECT_TRUE(JS_ExceptionState.pending);
        EXPECT_EQ(TakeError(), std::string("Unable to find a handler for exception ReferenceError: ") + c.message);
        // The pending throw is cleared so that the next case starts without one.
        JS_ClearPendingThrow();
    }
}

}  // namespace
