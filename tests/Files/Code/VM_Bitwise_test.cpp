// The bitwise, shift and unary handlers (DoAnd, DoOr, DoXor, DoShl, DoShr,
// DoNeg, DoNot): every row of the pair table, the bool rows, the unsigned
// shift, the in-place unary forms and the operand messages.

#include <cmath>

#include "Files/Code/VM_Operators.h"
#include "vm_test_support.h"

using namespace vmtest;

namespace {

// Adds nothing to VMHandlers; it only gives these tests their own suite name while they use the
// shared helpers and stacks.
class VMBitwise : public VMHandlers {};

// Left 6.9 / 6, right 3.0 / 3 (AND 2, OR 7, XOR 5); shifts of 48.9 / 48 by 3.
TEST_F(VMBitwise, EveryNumericPairOfTheTable)
{
    // One operator with its left operand given twice, as a real with a fraction (lr) and as the
    // integer it truncates to (li), plus the integer answer. For example, 6 AND 3 is 110 & 011 =
    // 010 = 2, OR gives 111 = 7, XOR gives 101 = 5, and 48 shifted by 3 gives 384 left or 6 right.
    struct Op {
        uint32_t opcode;
        double lr;
        int64_t li;
        int64_t result;
    } ops[] = {{VMOP_AND, 6.9, 6, 2}, {VMOP_OR, 6.9, 6, 7}, {VMOP_XOR, 6.9, 6, 5}, {VMOP_SHL, 48.9, 48, 384},
               {VMOP_SHR, 48.9, 48, 6}};
    // Each operator is tried with the left operand as a real, an int32 and an int64 against the
    // same three classes on the right, which makes nine rows.
    for (const Op& o : ops) {
        // The expected result types show the promotion rule. A real on either side gives a real
        // result. Otherwise an int64 on either side gives an int64, and only an int32 pair stays
        // int32. Reals are truncated before the bit operation, so 6.9 acts as 6 and 3.7 as 3.
        const Row rows[] = {
            {o.opcode, R(o.lr), R(3), RR(double(o.result))},
            {o.opcode, R(o.lr), I(3), RR(double(o.result))},
            {o.opcode, R(o.lr), L(3), RR(double(o.result))},
            {o.opcode, I(int32_t(o.li)), R(3.7), RR(double(o.result))},
            {o.opcode, I(int32_t(o.li)), I(3), RI(o.result)},
            {o.opcode, I(int32_t(o.li)), L(3), RL(o.result)},
            {o.opcode, L(o.li), R(3), RR(double(o.result))},
            {o.opcode, L(o.li), I(3), RL(o.result)},
            {o.opcode, L(o.li), L(3), RL(o.result)},
        };
        for (const Row& row : rows) RunRow(row);
    }
}

TEST_F(VMBitwise, EdgeCasesOfTheOperators)
{
    // Rows without a trailing note work out as follows. An int32 1 shifted left by 31 sets bit 31,
    // which is INT32_MIN. An int32 -16 shifted right by the real 34 gives a real result, but the
    // shift runs in 32 bits by 2, so the result is -4. An int32 shifted by an int64 count gives an
    // int64 result.
    const Row rows[] = {
        {VMOP_AND, R(-1.5), I(255), RR(255)},           // -1 AND 255
        {VMOP_SHL, I(1), I(33), RI(2)},                 // count mod 32
        {VMOP_SHL, L(1), I(64), RL(1)},                 // count mod 64
        {VMOP_SHL, I(1), I(31), RI(-2147483647 - 1)},
        {VMOP_SHR, R(-8), I(1), RR(-4)},                // arithmetic shift
        {VMOP_SHR, I(-8), I(1), RI(-4)},
        {VMOP_SHR, L(1ll << 40), I(1), RL(1ll << 39)},  // all 64 bits take part
        {VMOP_SHL, I(3), L(2), RL(12)},                 // the int32 sign-extended to 64 bits
        {VMOP_SHR, I(-16), R(34), RR(-4)},              // in 32 bits, by 34 mod 32
        {VMOP_XOR, R(1e300), I(0), RR(-9223372036854775808.0)},  // out of range truncates to the minimum
    };
    for (const Row& row : rows) RunRow(row);
}

// The 0x8000 flag does an arithmetic shift and then clears only the sign bit of the result's
// width. For an int32, -8 >> 2 is -2 (0xFFFFFFFE), which becomes 0x7FFFFFFE = 2147483646. A real
// left operand is shifted in 64 bits, giving 0x7FFFFFFFFFFFFFFC, which is then stored as a real.
TEST_F(VMBitwise, UnsignedShiftClearsTheTopBit)
{
    struct Case {
        Item l, r;
        Result expect;
    } cases[] = {
        {I(-8), I(1), RI(2147483644)},
        {I(-8), I(2), RI(2147483646)},
        {I(-8), R(1), RR(2147483644)},
        {L(-8), I(1), RL(0x7FFFFFFFFFFFFFFCll)},
        {R(-8), I(1), RR(double(0x7FFFFFFFFFFFFFFCll))},
    };
    for (const Case& c : cases) {
        HandlerStack st;
        st.Push(c.l);
        st.Push(c.r);
        // The last argument of Binary takes the same place as the low16 value in
        // ScriptObjectPaths, so 0x8000 is carried in the instruction word.
        ASSERT_TRUE(st.Call(DoShr, Binary(VMOP_SHR, c.l, c.r, 0x8000)));
        ExpectResult(st, c.expect, false, Describe(c.l) + " >>> " + Describe(c.r));
    }
}

TEST_F(VMBitwise, BoolRows)
{
    // In bool pairs, AND and OR combine the words bitwise and give 1 only when the combined word
    // is 1, so 2 OR 0 gives 0. XOR instead compares truth: 2 and 0 give 1, while 1 and 3 give 0.
    // In a mixed row with a real, the bool's word joins the integer operation and the result is a
    // real, for example 3 AND 6 = 2.
    struct Case {
        uint32_t opcode;
        Item l, r;
        int32_t boolResult;  // -1: a real result
        double real;
    } cases[] = {
        {VMOP_AND, B(1), B(1), 1, 0}, {VMOP_AND, B(1), B(2), 0, 0}, {VMOP_AND, B(0), B(1), 0, 0},
        {VMOP_OR, B(0), B(1), 1, 0},  {VMOP_OR, B(2), B(0), 0, 0},  {VMOP_XOR, B(2), B(0), 1, 0},
        {VMOP_XOR, B(1), B(3), 0, 0},
        {VMOP_AND, R(7), B(-1), -1, 7},   // the bool's word sign-extended
        {VMOP_AND, B(3), R(6), -1, 2},
        {VMOP_OR, R(4), B(1), -1, 5},     // 1 only when the word is 1
        {VMOP_OR, B(2), R(4), -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.opcode)) + " " + Describe(c.l) + ", " + Describe(c.r));
        HandlerStack st;
        st.Push(c.l);
        st.Push(c.r);
        ASSERT_TRUE(st.Call(HandlerOf(c.opcode), Binary(c.opcode, c.l, c.r)));
        // Two 8-byte items are replaced by one 8-byte result, so the depth after the call is a
        // single item.
        ASSERT_EQ(st.Depth(), 8u);
        if (c.boolResult >= 0)
            EXPECT_EQ(st.TopInt32(), c.boolResult);
        else
            EXPECT_DOUBLE_EQ(st.TopReal(), c.real);
    }
    // A bool item pairs only with another bool or a real. An int32 or int64 against a bool fails,
    // two bools fail for a shift, and a float item has no row for DoShr.
    EXPECT_EQ(ErrorOf(VMOP_XOR, R(1), B(1)), "DoXor :: Execution Error");
    EXPECT_EQ(ErrorOf(VMOP_AND, I(1), B(1)), "DoAnd :: Execution Error");
    EXPECT_EQ(ErrorOf(VMOP_SHL, B(1), B(1)), "DoShl :: Execution Error");
    EXPECT_EQ(ErrorOf(VMOP_OR, L(1), B(1)), "DoOr :: Execution Error");
    EXPECT_EQ(ErrorOf(VMOP_SHR, Fl(1), I(1)), "DoShr :: Execution Error");
    // A variable holding a bool is a real, never a bool item.
    RunRow({VMOP_AND, I(6), R(3), RR(2)});
    // The Word arguments name the top item's type first and then the type below it, matching the
    // push order: the bool was pushed last.
    HandlerStack st;
    st.Push(VB(true));
    st.Push(B(1));
    ASSERT_TRUE(st.Call(DoAnd, Word(VMOP_AND, VMT_BOOL, VMT_VAR)));
    EXPECT_EQ(st.TopValue()->kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(st.TopValue()->val, 1.0);
}

// Each table lists the message for every bad operand, once with the bad value on top and once
// below. The digit marks the operand, 1 for the top and 2 for the one below. Some handlers leave
// it empty, for example DoShl for every top operand and DoAnd for a plain string item on either
// side.
TEST_F(VMBitwise, OperandErrorMessages)
{
    struct Table {
        uint32_t opcode;
        const char* top[6];
        const char* below[6];
    } tables[] = {
        {VMOP_AND,
         {"DoAnd :: Execution Engine - Cannot operate on string type",
          "DoAnd :1: Execution Engine - Cannot operate on string type", "DoAnd :1: illegal array use",
          "DoAnd :1: illegal pointer use", "DoAnd :1: undefined value", "DoAnd :1: Malformed variable"},
         {"DoAnd :: Execution Engine - Cannot operate on string type",
          "DoAnd :2: Execution Engine - Cannot operate on string type", "DoAnd :2: illegal array use",
          "DoAnd :2: illegal pointer use", "DoAnd :2: undefined value", "DoAnd :2: Malformed variable"}},
        {VMOP_OR,
         {"DoOr :: Execution Engine - Cannot operate on string type",
          "DoOr :1: Execution Engine - Cannot operate on string type", "DoOr :1: illegal array use",
          "DoOr :1: illegal pointer use", "DoOr :1: undefined value", "DoOr :1: Malformed variable"},
         {"DoOr :2: Execution Engine - Cannot operate on string type",
          "DoOr :2: Execution Engine - Cannot operate on string type", "DoOr :2: illegal array use",
          "DoOr :2: illegal pointer use", "DoOr :2: undefined value", "DoOr :2: Malformed variable"}},
        {VMOP_XOR,
         {"DoXor :1: Execution Engine - Cannot operate on string type",
          "DoXor :1: Execution Engine - Cannot operate on string type", "DoXor :1: illegal array use",
          "DoXor :1: illegal pointer use", "DoXor :1: undefined value", "DoXor :1: Malformed variable"},
         {"DoXor :2: Execution Engine - Cannot operate on string type",
          "DoXor :2: Execution Engine - Cannot operate on string type", "DoXor :2: illegal array use",
          "DoXor :2: illegal pointer use", "DoXor :2: undefined value", "DoXor :2: Malformed variable"}},
        {VMOP_SHL,
         {"DoShl :: Execution Engine - Cannot operate on string type",
          "DoShl :: Execution Engine - Cannot operate on string type", "DoShl :: illegal array use",
          "DoShl :: illegal pointer use", "DoShl :: undefined value", "DoShl :: Malformed variable"},
         {"DoShl :2: Execution Engine - Cannot operate on string type",
          "DoShl :2: Execution Engine - Cannot operate on string type", "DoShl :2: illegal array use",
          "DoShl :2: illegal pointer use", "DoShl :2: undefined value", "DoShl :2: Malformed variable"}},
        {VMOP_SHR,
         {"DoShr :1: Execution Engine - Cannot operate on string type",
          "DoShr :1: Execution Engine - Cannot operate on string type", "DoShr :1: illegal array use",
          "DoShr :1: illegal pointer use", "DoShr :1: undefined value", "DoShr :1: Malformed variable"},
         {"DoShr :2: Execution Engine - Cannot operate on string type",
          "DoShr :2: Execution Engine - Cannot operate on string type", "DoShr :2: illegal array use",
          "DoShr :2: illegal pointer use", "DoShr :2: undefined value", "DoShr :2: Malformed variable"}},
    };
    // Columns in order: a string item, a variable holding a string, an array, a pointer,
    // undefined, and a variable of a kind that none of these handlers accept.
    const Item bad[6] = {S("s"), VS("s"), VArray(1), VKind(VALUE_PTR, 0x1234), VU(), VKind(VALUE_VEC4)};
    for (const Table& t : tables) {
        for (int k = 0; k < 6; ++k) {
            // The other operand is always an int32 1, so only the bad item decides the message.
            EXPECT_EQ(ErrorOf(t.opcode, I(1), bad[k]), t.top[k]) << NameOf(t.opcode) << " top " << k;
            EXPECT_EQ(ErrorOf(t.opcode, bad[k], I(1)), t.below[k]) << NameOf(t.opcode) << " below " << k;
        }
    }
}

// Negation flips only the sign bit and rewrites the item where it lies. That is why 0 becomes -0
// and a NaN keeps its payload.
TEST_F(VMBitwise, NegateInPlace)
{
    HandlerStack st;
    st.Push(R(0));
    ASSERT_TRUE(st.Call(DoNeg, Word(VMOP_NEG, VMT_REAL, 0)));
    EXPECT_TRUE(std::signbit(st.TopReal())) << "0 becomes -0";
    EXPECT_EQ(st.Depth(), 8u) << "the stack pointer stays";
    st.Drop(VMT_REAL);

    // A quiet NaN with payload bits set, so the test can see whether negation touches anything but
    // the sign bit.
    uint64_t nanBits = 0x7FF8000000000123ull, flipped;
    double nan;
    memcpy(&nan, &nanBits, 8);
    st.Push(R(nan));
    ASSERT_TRUE(st.Call(DoNeg, Word(VMOP_NEG, VMT_REAL, 0)));
    // The raw bits are read straight from the stack slot, because comparing a NaN as a double
    // would always fail.
    memcpy(&flipped, st.sp, 8);
    EXPECT_EQ(flipped, nanBits | 0x8000000000000000ull) << "a NaN keeps its payload";
    st.Drop(VMT_REAL);

    st.Push(Fl(2.5f));
    ASSERT_TRUE(st.Call(DoNeg, Word(VMOP_NEG, VMT_FLOAT, 0)));
    EXPECT_EQ(st.TopFloat(), -2.5f);
    // Every item that is not a variable is popped with Drop(VMT_REAL), floats and bools included,
    // as each takes the same 8-byte slot.
    st.Drop(VMT_REAL);

    st.Push(B(1));
    ASSERT_TRUE(st.Call(DoNeg, Word(VMOP_NEG, VMT_BOOL, 0)));
    EXPECT_EQ(st.TopInt32(), -1) << "a bool item's word is negated";
    st.Drop(VMT_REAL);

    // INT64_MIN has no positive counterpart, so its two's-complement negation wraps back to
    // itself. The same holds for INT32_MIN inside a variable, whose kind stays INT32.
    st.Push(L(INT64_MIN));
    ASSERT_TRUE(st.Call(DoNeg, Word(VMOP_NEG, VMT_INT64, 0)));
    EXPECT_EQ(st.TopInt64(), INT64_MIN);
    st.Drop(VMT_REAL);

    st.Push(VI(INT32_MIN));
    ASSERT_TRUE(st.Call(DoNeg, Word(VMOP_NEG, VMT_VAR, 0)));
    EXPECT_EQ(st.TopValue()->v32, INT32_MIN);
    EXPECT_EQ(st.TopValue()->kind, uint32_t(VALUE_INT32));
    st.Drop(VMT_VAR);

    // A variable holding a bool keeps its kind, while its stored 1.0 is negated to -1.0.
    st.Push(VB(true));
    ASSERT_TRUE(st.Call(DoNeg, Word(VMOP_NEG, VMT_VAR, 0)));
    EXPECT_EQ(st.TopValue()->kind, uint32_t(VALUE_BOOL)) << "the kind stays";
    EXPECT_EQ(st.TopValue()->val, -1.0);
    st.Drop(VMT_VAR);

    st.Push(VL(5));
    ASSERT_TRUE(st.Call(DoNeg, Word(VMOP_NEG, VMT_VAR, 0)));
    EXPECT_EQ(st.TopValue()->v64, -5);
    st.Drop(VMT_VAR);
}

// NOT of a real or float truncates first and then complements, so 2.7 becomes 2 and then ~2 = -3.
TEST_F(VMBitwise, NotInPlace)
{
    HandlerStack st;
    st.Push(R(2.7));
    ASSERT_TRUE(st.Call(DoNot, Word(VMOP_NOT, VMT_REAL, 0)));
    EXPECT_EQ(st.TopReal(), -3.0);
    st.Drop(VMT_REAL);

    st.Push(Fl(2.7f));
    ASSERT_TRUE(st.Call(DoNot, Word(VMOP_NOT, VMT_FLOAT, 0)));
    EXPECT_EQ(st.TopFloat(), -3.0f);
    st.Drop(VMT_REAL);

    st.Push(I(0));
    ASSERT_TRUE(st.Call(DoNot, Word(VMOP_NOT, VMT_INT32, 0)));
    EXPECT_EQ(st.TopInt32(), -1);
    st.Drop(VMT_REAL);

    // A bool item gets a logical not: any nonzero word (here 5) gives 0, and 0 gives 1.
    st.Push(B(5));
    ASSERT_TRUE(st.Call(DoNot, Word(VMOP_NOT, VMT_BOOL, 0)));
    EXPECT_EQ(st.TopInt32(), 0);
    st.Drop(VMT_REAL);
    st.Push(B(0));
    ASSERT_TRUE(st.Call(DoNot, Word(VMOP_NOT, VMT_BOOL, 0)));
    EXPECT_EQ(st.TopInt32(), 1);
    st.Drop(VMT_REAL);

    st.Push(L(0));
    ASSERT_TRUE(st.Call(DoNot, Word(VMOP_NOT, VMT_INT64, 0)));
    EXPECT_EQ(st.TopInt64(), -1);
    st.Drop(VMT_REAL);

    // A variable holding a bool is complemented bitwise instead, so its 1.0 becomes ~1 = -2.0,
    // still with the bool kind.
    st.Push(VB(true));
    ASSERT_TRUE(st.Call(DoNot, Word(VMOP_NOT, VMT_VAR, 0)));
    EXPECT_EQ(st.TopValue()->kind, uint32_t(VALUE_BOOL));
    EXPECT_EQ(st.TopValue()->val, -2.0);
    st.Drop(VMT_VAR);

    st.Push(VI(5));
    ASSERT_TRUE(st.Call(DoNot, Word(VMOP_NOT, VMT_VAR, 0)));
    EXPECT_EQ(st.TopValue()->v32, -6);
    st.Drop(VMT_VAR);
}

// DoNeg marks variable operands with :1: and plain string items with no digit. DoNot always leaves
// the digit empty and reports pointers and undefined as malformed.
TEST_F(VMBitwise, UnaryOperandMessages)
{
    struct Case {
        VMHandler handler;
        uint32_t opcode;
        Item item;
        const char* message;
    } cases[] = {
        {DoNeg, VMOP_NEG, S("x"), "DoNeg :: Execution Engine - Cannot operate on string type"},
        {DoNeg, VMOP_NEG, VS("x"), "DoNeg :1: Execution Engine - Cannot operate on string type"},
        {DoNeg, VMOP_NEG, VArray(1), "DoNeg :1: illegal array use"},
        {DoNeg, VMOP_NEG, VKind(VALUE_PTR, 8), "DoNeg :1: illegal pointer use"},
        {DoNeg, VMOP_NEG, VU(), "DoNeg :1: undefined value"},
        {DoNeg, VMOP_NEG, VKind(VALUE_UNSET), "DoNeg :1: Malformed variable"},
        {DoNot, VMOP_NOT, S("x"), "DoNot :: Execution Engine - Cannot operate on string type"},
        {DoNot, VMOP_NOT, VS("x"), "DoNot :: Execution Engine - Cannot operate on string type"},
        {DoNot, VMOP_NOT, VArray(1), "DoNot :: illegal array use"},
        {DoNot, VMOP_NOT, VKind(VALUE_PTR, 8), "DoNot :: Malformed variable"},
        {DoNot, VMOP_NOT, VU(), "DoNot :: Malformed variable"},
        {DoNot, VMOP_NOT, VKind(VALUE_UNSET), "DoNot :: Malformed variable"},
    };
    for (const Case& c : cases) {
        HandlerStack st;
        st.Push(c.item);
        EXPECT_FALSE(st.Call(c.handler, Word(c.opcode, c.item.type, 0)));
        EXPECT_EQ(TakeError(), c.message) << Describe(c.item);
        // A failed call leaves the item on the stack, so it is popped by its own type to keep the
        // stack balanced.
        st.Drop(c.item.type);  // the item is left as it was
    }
    // Type codes without stack items: nothing happens.
    HandlerStack st;
    // With these type codes no item is read, and the call still returns true.
    EXPECT_TRUE(st.Call(DoNeg, Word(VMOP_NEG, 9, 0)));
    EXPECT_TRUE(st.Call(DoNot, Word(VMOP_NOT, 12, 0)));
    EXPECT_EQ(st.Depth(), 0u);
}

// The 0x0100 bit in low16 sends results out as variables holding reals, which take 16 bytes.
// Adding 0x8000 makes SHR unsigned as before, so -8 gives 2147483644. The string "12" acts as 12,
// so 12 AND 10 = 1100 & 1010 = 1000 = 8. The real 4294967297 is 2^32 + 1, which wraps to 1, and 1
// OR 2 = 3.
TEST_F(VMBitwise, ScriptObjectPaths)
{
    struct Case {
        uint32_t opcode;
        uint32_t low16;
        Item l, r;
        double expect;
    } cases[] = {
        {VMOP_SHR, 0x8100, R(-8), R(1), 2147483644},
        {VMOP_SHR, 0x0100, R(-8), R(1), -4},
        {VMOP_SHL, 0x0100, R(1), R(31), -2147483648.0},
        {VMOP_AND, 0x0100, S("12"), R(10), 8},
        {VMOP_OR, 0x0100, R(4294967297.0), I(2), 3},  // wrapped to 32 bits
        {VMOP_XOR, 0x0100, B(1), R(3), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(NameOf(c.opcode)) + " " + Describe(c.l) + ", " + Describe(c.r));
        HandlerStack st;
        st.Push(c.l);
        st.Push(c.r);
        ASSERT_TRUE(st.Call(HandlerOf(c.opcode), Binary(c.opcode, c.l, c.r, c.low16)));
        ASSERT_EQ(st.Depth(), 16u);
        EXPECT_EQ(st.TopValue()->kind, uint32_t(VALUE_REAL));
        EXPECT_EQ(st.TopValue()->val, c.expect);
        st.Drop(VMT_VAR);
    }

    HandlerStack st;
    st.Push(S("0"));
    // On this path NOT of a string leaves a plain 8-byte int32 item, not a variable.
    ASSERT_TRUE(st.Call(DoNot, Word(VMOP_NOT, VMT_STRING, 0, 0x100)));
    ASSERT_EQ(st.Depth(), 8u);
    EXPECT_EQ(st.TopInt32(), 0) << "a non-empty string is true; its logical not is 0";
    st.Drop(VMT_REAL);

    st.Push(S("12"));
    ASSERT_TRUE(st.Call(DoNeg, Word(VMOP_NEG, VMT_STRING, 0, 0x200)));
    ASSERT_EQ(st.Depth(), 16u);
    EXPECT_EQ(st.TopValue()->val, 12.0) << "mode 2 converts to a number without negating";
    st.Drop(VMT_VAR);

    st.Push(S("12"));
    ASSERT_TRUE(st.Call(DoNeg, Word(VMOP_NEG, VMT_STRING, 0, 0x100)));
    EXPECT_EQ(st.TopValue()->val, -12.0);
    st.Drop(VMT_VAR);

    st.Push(R(5));
    // Mode 0x200 on a real gives a variable holding the complement: ~5 = -6.
    ASSERT_TRUE(st.Call(DoNot, Word(VMOP_NOT, VMT_REAL, 0, 0x200)));
    EXPECT_EQ(st.TopValue()->val, -6.0);
    st.Drop(VMT_VAR);

    // Unset operands throw reference errors with the handler's message.
    st.Push(VKind(VALUE_UNSET));
    st.Push(R(1));
    // The unset left operand makes the call throw a reference error. The handler's result is
    // ignored, and the whole stack is gone afterwards.
    st.Call(DoOr, Word(VMOP_OR, VMT_REAL, VMT_VAR, 0x100));
    EXPECT_EQ(st.Depth(), 0u);
    EXPECT_EQ(TakeError(), "Unable to find a handler for exception ReferenceError: could not find variable before '|'");
    JS_ClearPendingThrow();
    st.Push(VKind(VALUE_UNSET));
    st.Call(DoNot, Word(VMOP_NOT, VMT_VAR, 0, 0x200));
    EXPECT_EQ(TakeError(), "Unable to find a handler for exception ReferenceError: could not find lhs variable in binary not");
    JS_ClearPendingThrow();
}

}  // namespace
