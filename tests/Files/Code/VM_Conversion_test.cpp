// The conversion handler (DoConv and its int32-to-variable form): every cell
// of the source-by-destination table, variable sources, the reference rules of
// strings, the messages and the script-object modes.

#include <cmath>

#include "Files/Code/VM_Operators.h"
#include "vm_test_support.h"

using namespace vmtest;

namespace {

// Adds no members, so each test here runs under the VMHandlers fixture as it is.
class VMConversion : public VMHandlers {};

// What a converted item holds: the destination type and its value.
struct Out {
    // Expected number for real and float destinations, and for a variable of any kind other than a
    // string or an int64.
    double d;
    // Expected integer for int32, bool and int64 destinations and for a VALUE_INT64 variable. A
    // bool result is compared as its int32 word.
    int64_t i;
    // Expected text, compared by content, for a string destination or a VALUE_STRING variable.
    const char* s;
    uint32_t kind;  // for a variable destination
};

// The conversion mode is shifted eight bits up inside the last operand, so mode 2 becomes 0x200.
// The default 0 gives the plain conversion.
uint32_t ConvWord(uint32_t from, uint32_t to, uint32_t mode = 0) { return Word(VMOP_CONV, from, to, mode << 8); }

void ExpectConverted(HandlerStack& st, uint32_t to, const Out& e, const std::string& what)
{
    SCOPED_TRACE(what);
    switch (to) {
    case VMT_REAL:
        ASSERT_EQ(st.Depth(), 8u);
        EXPECT_EQ(st.TopReal(), e.d);
        break;
    case VMT_FLOAT:
        ASSERT_EQ(st.Depth(), 8u);
        EXPECT_EQ(st.TopFloat(), float(e.d));
        break;
    case VMT_INT32:
    case VMT_BOOL:
        ASSERT_EQ(st.Depth(), 8u);
        EXPECT_EQ(st.TopInt32(), e.i);
        break;
    case VMT_INT64:
        ASSERT_EQ(st.Depth(), 8u);
        EXPECT_EQ(st.TopInt64(), e.i);
        break;
    case VMT_STRING:
        ASSERT_EQ(st.Depth(), 8u);
        ASSERT_TRUE(st.TopString());
        EXPECT_STREQ(st.TopString()->m_pString, e.s);
        break;
    default: {
        ASSERT_EQ(st.Depth(), 16u);
        RValue* v = st.TopValue();
        EXPECT_EQ(v->kind, e.kind);
        if (e.kind == VALUE_STRING)
            EXPECT_STREQ(v->pRefString->m_pString, e.s);
        else if (e.kind == VALUE_INT64)
            EXPECT_EQ(v->v64, e.i);
        else
            EXPECT_EQ(v->val, e.d);
        break;
    }
    }
    // Every 8-byte destination except a string is dropped as a real, since only its size matters.
    // A string or a variable is dropped under its own type so Drop handles its payload.
    st.Drop(to == VMT_VAR ? VMT_VAR : to == VMT_STRING ? VMT_STRING : VMT_REAL);
}

// Builds the word from the pushed item's own type, so the source half always matches the item.
// Each call starts from an empty stack.
void Convert(const Item& from, uint32_t to, const Out& e)
{
    HandlerStack st;
    st.Push(from);
    std::string what = Describe(from) + " to type " + std::to_string(to);
    // An ASSERT failure here returns only from Convert, so the remaining cells of a table still
    // run and report.
    ASSERT_TRUE(st.Call(DoConv, ConvWord(from.type, to))) << what;
    ExpectConverted(st, to, e, what);
}

// Short builders for Out: N for real and float results, K for integer and bool results, Text for
// strings, and Val, ValL and ValS for a variable of a given kind.
Out N(double d) { return {d, 0, nullptr, 0}; }
Out K(int64_t i) { return {0, i, nullptr, 0}; }
Out Text(const char* s) { return {0, 0, s, 0}; }
Out Val(uint32_t kind, double d) { return {d, 0, nullptr, kind}; }
Out ValL(int64_t i) { return {0, i, nullptr, VALUE_INT64}; }
Out ValS(const char* s) { return {0, 0, s, VALUE_STRING}; }

TEST_F(VMConversion, EveryCellOfTheNativeTable)
{
    // Each row's out array follows this column order, so out[5] is always the variable result and
    // out[6] the string.
    const uint32_t to[7] = {VMT_REAL, VMT_FLOAT, VMT_INT32, VMT_INT64, VMT_BOOL, VMT_VAR, VMT_STRING};
    struct Row {
        Item from;
        Out out[7];
    } rows[] = {
        {R(2.9), {N(2.9), N(2.9), K(2), K(2), K(1), Val(VALUE_REAL, 2.9), Text("2.9")}},
        {Fl(2.7f),
         {N(2.0), N(2.7), K(2), K(2), K(1), Val(VALUE_REAL, double(2.7f)), Text("2.7")}},  // truncated to a real
        {I(42), {N(42), N(42), K(42), K(42), K(1), Val(VALUE_REAL, 42), Text("42")}},     // a real value, not int32
        {L(-3), {N(-3), N(-3), K(-3), K(-3), K(0), ValL(-3), Text("-3")}},
        {B(1), {N(1), N(1), K(1), K(1), K(1), Val(VALUE_BOOL, 1), Text("true")}},
        {B(7), {N(1), N(1), K(1), K(1), K(1), Val(VALUE_BOOL, 1), Text("true")}},
        {B(0), {N(0), N(0), K(0), K(0), K(0), Val(VALUE_BOOL, 0), Text("false")}},
        {S("12abc"), {N(12), N(12), K(12), K(12), K(0), ValS("12abc"), Text("12abc")}},
    };
    // Eight rows by seven destinations give 56 separate conversions, each on its own stack.
    for (const Row& row : rows)
        for (int k = 0; k < 7; ++k) Convert(row.from, to[k], row.out[k]);
}

TEST_F(VMConversion, EdgeCasesOfTheTable)
{
    // Conversion to int32 truncates toward zero, so -2.9 becomes -2.
    Convert(R(-2.9), VMT_INT32, K(-2));
    // A real is true only when it is greater than 0.5, so 0.5 is false and 0.51 is true, while a
    // NaN counts as true.
    Convert(R(0.5), VMT_BOOL, K(0));
    Convert(R(0.51), VMT_BOOL, K(1));
    Convert(R(NAN), VMT_BOOL, K(1));
    // A NaN or an out-of-range real becomes the lowest value of the destination, INT32_MIN for
    // int32 and INT64_MIN for int64.
    Convert(R(NAN), VMT_INT32, K(INT32_MIN));
    Convert(R(1e20), VMT_INT64, K(INT64_MIN));
    Convert(Fl(0.5f), VMT_BOOL, K(0));
    // Negative integers are false at either width. 1<<32 is true as an int64, although its low 32
    // bits, the int32 result two lines down, are 0.
    Convert(I(-1), VMT_BOOL, K(0));
    Convert(L(-5), VMT_BOOL, K(0));
    Convert(L(1ll << 32), VMT_BOOL, K(1));
    Convert(L(1ll << 32), VMT_INT32, K(0));
    Convert(I(-7), VMT_INT64, K(-7));
    // Only the exact lowercase word true gives true: True and even 1 give false.
    Convert(S("true"), VMT_BOOL, K(1));
    Convert(S("True"), VMT_BOOL, K(0));
    Convert(S("1"), VMT_BOOL, K(0));
    Convert(S("5000000000"), VMT_INT64, K(2147483647));  // a 32-bit atol, then sign-extended
    // Negative text beyond the int32 range ends as INT32_MIN in an int32 destination.
    Convert(S("-5000000000"), VMT_INT32, K(INT32_MIN));
    // A string item with no text reads as 0 for a real and as false for a bool.
    Convert(S(nullptr), VMT_REAL, N(0));
    Convert(S(nullptr), VMT_BOOL, K(0));
    // Reals print with six significant digits and switch to exponent form when large: 3.14159265
    // gives 3.14159, and 2345678 gives 2.34568e+06.
    Convert(R(0.1), VMT_STRING, Text("0.1"));
    Convert(R(1e20), VMT_STRING, Text("1e+20"));
    Convert(R(3.14159265), VMT_STRING, Text("3.14159"));
    Convert(R(2345678), VMT_STRING, Text("2.34568e+06"));
    // An int64 keeps all its digits, including its lowest value.
    Convert(L(INT64_MIN), VMT_STRING, Text("-9223372036854775808"));
}

TEST_F(VMConversion, VariableSources)
{
    // A variable source converts by its kind. An int32 value becomes a real variable, an int64
    // stays VALUE_INT64, and a string variable keeps its text.
    Convert(VR(2.5), VMT_INT32, K(2));
    Convert(VB(true), VMT_STRING, Text("1"));  // a bool value reads as a real
    Convert(VB(true), VMT_VAR, Val(VALUE_REAL, 1));
    Convert(VI(42), VMT_VAR, Val(VALUE_REAL, 42));
    Convert(VL(-9), VMT_VAR, ValL(-9));
    Convert(VL(-9), VMT_REAL, N(-9));
    Convert(VU(), VMT_STRING, Text("false"));  // undefined reads as the bool word 0
    Convert(VU(), VMT_REAL, N(0));
    // A null variable reads as 0 in an int32 destination.
    Convert(VKind(VALUE_NULL), VMT_INT32, K(0));
    Convert(VS("7.5"), VMT_REAL, N(7.5));
    Convert(VS("x"), VMT_VAR, ValS("x"));
}

TEST_F(VMConversion, StringReferencesMoveOrAreReleased)
{
    RefString* s = MakeRefString("x");
    s->m_refCount = 2;  // the test keeps one reference
    HandlerStack st;
    // Makes room by hand for one 16-byte value, so the string record can be set in place without
    // Push.
    st.sp -= 16;
    RValue* v = st.TopValue();
    v->pRefString = s;
    v->flags = 0;
    v->kind = VALUE_STRING;
    // The 16-byte variable shrinks to one 8-byte string item that points at the same record.
    ASSERT_TRUE(st.Call(DoConv, ConvWord(VMT_VAR, VMT_STRING)));
    EXPECT_EQ(st.TopString(), s);
    EXPECT_EQ(s->m_refCount, 2) << "the reference moves without changing the count";
    // Writes the record pointer into the top 8-byte slot, so the second conversion reads it as a
    // string item.
    memcpy(st.sp, &s, 8);
    ASSERT_TRUE(st.Call(DoConv, ConvWord(VMT_STRING, VMT_REAL)));
    EXPECT_EQ(s->m_refCount, 1) << "a string read as a number is released";
    st.Drop(VMT_REAL);
    // Gives back the reference the test kept when it set the count to 2.
    RefString_Release(s);
}

TEST_F(VMConversion, Int32ToVariableFastForm)
{
    HandlerStack st;
    st.Push(I(42));
    // The fast handler turns the int32 42 into a 16-byte real value, the same result DoConv gives
    // for this cell in the table test.
    ASSERT_TRUE(st.Call(DoConvInt32ToVar, ConvWord(VMT_INT32, VMT_VAR)));
    ASSERT_EQ(st.Depth(), 16u);
    EXPECT_EQ(st.TopValue()->kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(st.TopValue()->val, 42.0);
    st.Drop(VMT_VAR);

    // The fast form is chosen for exactly that word.
    std::string error;
    // Only the plain int32-to-variable conversion with mode 0 gets DoConvInt32ToVar. The js mode,
    // a double destination and a double source all keep DoConv.
    auto p = VMAsm_Assemble("push.i 1\nconv.i.v\nconv.i.v js\nconv.i.d\nconv.d.v\n", &error);
    ASSERT_TRUE(p) << error;
    // The handler table is checked only after VM_PrepareBuffer has run over the assembled buffer.
    VM_PrepareBuffer(p->buffer);
    EXPECT_EQ(p->buffer->m_pHandlers[1], &DoConvInt32ToVar);
    EXPECT_EQ(p->buffer->m_pHandlers[2], &DoConv);
    EXPECT_EQ(p->buffer->m_pHandlers[3], &DoConv);
    EXPECT_EQ(p->buffer->m_pHandlers[4], &DoConv);
}

TEST_F(VMConversion, Errors)
{
    // The variable cases report the array, pointer and malformed-kind problems with :1:, while
    // destination 7 and item type 9 give the bare execution error.
    struct Case {
        Item from;
        uint32_t to;
        const char* message;
    } cases[] = {
        {VArray(3), VMT_REAL, "DoConv :1: illegal array use"},
        {VKind(VALUE_PTR, 16), VMT_INT32, "DoConv :1: illegal pointer use"},
        {VKind(VALUE_VEC4), VMT_BOOL, "DoConv :1: Malformed variable"},
        {I(1), 7, "DoConv :: Execution Error"},
        {T(9), VMT_REAL, "DoConv :: Execution Error"},
    };
    // Each case gets a fresh stack. Quiet covers only the call, and TakeError then returns the
    // reported message for comparison.
    for (const Case& c : cases) {
        HandlerStack st;
        st.Push(c.from);
        {
            Quiet quiet;
            EXPECT_FALSE(st.Call(DoConv, ConvWord(c.from.type, c.to)));
        }
        EXPECT_EQ(TakeError(), c.message) << Describe(c.from);
    }

    // The conversion goes on through the argument readers after the report
    // (which read an array as no number: 0), and the variable is released.
    HandlerStack st;
    st.Push(VArray(3));
    {
        Quiet quiet;
        st.Call(DoConv, ConvWord(VMT_VAR, VMT_REAL));
    }
    TakeError();
    // An 8-byte real 0.0 replaces the 16-byte array value.
    ASSERT_EQ(st.Depth(), 8u);
    EXPECT_EQ(st.TopReal(), 0.0);

    // An unset variable throws a reference error and leaves the stack.
    HandlerStack un;
    un.Push(VKind(VALUE_UNSET));
    un.Call(DoConv, ConvWord(VMT_VAR, VMT_REAL));
    // Depth 16 shows the unset value is still on the stack after the exception.
    EXPECT_EQ(un.Depth(), 16u);
    EXPECT_EQ(TakeError(), "Unable to find a handler for exception ReferenceError: DoConv :1: Could not find variable");
}

TEST_F(VMConversion, ScriptObjectModes)
{
    HandlerStack st;
    st.Push(S(""));
    ASSERT_TRUE(st.Call(DoConv, ConvWord(VMT_STRING, VMT_BOOL, 1)));
    ASSERT_EQ(st.Depth(), 8u);
    EXPECT_EQ(st.TopInt32(), 0) << "the empty string is false";
    st.Drop(VMT_BOOL);

    // Mode 2 parses the text as a number, skipping surrounding spaces and accepting a hexadecimal
    // prefix: " 0x10 " becomes a real value of 16.
    st.Push(S(" 0x10 "));
    ASSERT_TRUE(st.Call(DoConv, ConvWord(VMT_STRING, VMT_VAR, 2)));
    ASSERT_EQ(st.Depth(), 16u);
    EXPECT_EQ(st.TopValue()->kind, uint32_t(VALUE_REAL));
    EXPECT_EQ(st.TopValue()->val, 16.0);
    st.Drop(VMT_VAR);

    // In mode 2 an unset variable is taken off the stack, with a different ReferenceError text
    // from the mode-0 case in Errors, which leaves the value in place.
    st.Push(VKind(VALUE_UNSET));
    st.Call(DoConv, ConvWord(VMT_VAR, VMT_REAL, 2));
    EXPECT_EQ(st.Depth(), 0u) << "the item is removed";
    EXPECT_EQ(TakeError(), "Unable to find a handler for exception ReferenceError: could not find lhs variable on conv");
}

}  // namespace
