/*
 * Carries out the bytecode engine's two-operand arithmetic, bitwise, shift and comparison
 * instructions, plus negation, not and type conversion. Each handler reads the type codes from the
 * instruction word: t1 for the top item (the right-hand operand) and t2 for the item below it.
 * Most handlers then pick a path from the word's kind field. The native path classifies stack
 * items and variables into operand classes and writes the result in place of the operands. The
 * script-object path reads every operand as an RValue and uses the JS conversion functions,
 * throwing reference or type errors. Native failures go through Fail, whose message comes from
 * per-operator tables indexed by side and cause. Every handler returns the new stack pointer; the
 * stack grows toward lower addresses, so removing an operand means adding its size.
 */
#include "Files/Code/VM_Operators.h"

#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/RValue_Operators.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Javascript/JS_Value.h"
#include "Files/Object/Object_Base.h"
#include "Platform/MemoryManager.h"

using namespace vmstack;

namespace {

// ===========================================================================
// Operands of the native paths

// Operand classes: real, int32, int64, string, bool item, float item, a type
// code that has no stack item (7 to 15), and a variable of a kind that cannot
// take part.
enum Class : uint8_t { C_R, C_I, C_L, C_S, C_B, C_F, C_NONE, C_BAD };
// Why an operand cannot take part; indexes the message tables.
enum Bad : uint8_t { BAD_STRING_ITEM, BAD_STRING_VAR, BAD_ARRAY, BAD_POINTER, BAD_UNDEFINED, BAD_OTHER };

// One native operand after classification. `cls` is a Class value. `bad` holds a Bad reason and
// counts only when cls is C_BAD. `var` is true when the operand was a 16-byte variable rather than
// an item; if either side was a variable, the result is written as a variable too. Only the
// payload field that matches cls is meaningful; the others stay zero or null.
struct Operand {
    uint8_t cls;
    uint8_t bad;
    bool var;
    double d;
    int64_t i;  // int32 sign-extended, int64, or the bool item's word
    RefString* s;
};

// Reads a native stack item (any type code from VMT_REAL to VMT_STRING but
// VMT_VAR) into an operand: its class from the reader's table `kClass`
// (indexed by type code) and its payload, a real or float in d, an int32
// (sign-extended), int64 or bool word in i, a string in s.  False, with
// nothing read, for a variable or a type code without an item.  The operand
// readers keep their own classes and their own rules for variables.
template <auto& kClass, class O>
inline bool LoadItem(uint32_t type, const uint8_t* p, O& o)
{
    // The caller's table decides the class, so one reader serves arithmetic, comparison and
    // conversion. A VMT_VAR code and codes above VMT_STRING fall to the default case, and each
    // caller then handles them by its own rules.
    switch (type) {
    case VMT_REAL:
        o.cls = kClass[VMT_REAL];
        o.d = LoadReal(p);
        return true;
    case VMT_FLOAT:
        o.cls = kClass[VMT_FLOAT];
        o.d = LoadFloat(p);
        return true;
    // Sign-extending an int32 into i lets the 64-bit rows use i directly when one side is an int32
    // and the other an int64. For example, -1 stays -1 rather than becoming 4294967295.
    case VMT_INT32:
        o.cls = kClass[VMT_INT32];
        o.i = LoadInt32(p);
        return true;
    case VMT_INT64:
        o.cls = kClass[VMT_INT64];
        o.i = LoadInt64(p);
        return true;
    case VMT_BOOL:
        o.cls = kClass[VMT_BOOL];
        o.i = LoadInt32(p);
        return true;
    case VMT_STRING:
        o.cls = kClass[VMT_STRING];
        o.s = LoadString(p);
        return true;
    default:
        return false;
    }
}

// The native arithmetic's class of each item type code (VMT_VAR unused).
constexpr uint8_t kItemClass[VMT_STRING + 1] = {C_R, C_F, C_I, C_L, C_B, C_BAD, C_S};

// All payload fields are reset first, so a C_NONE or C_BAD operand carries zeros and a null
// string. A variable holding a bool is read through its real payload and gets C_R, so it takes
// part in arithmetic like a real. A bool item gets C_B instead and is kept out of the numeric
// rows.
inline void Classify(uint32_t type, uint8_t* p, Operand& o)
{
    o.var = false;
    o.bad = BAD_OTHER;
    o.d = 0;
    o.i = 0;
    o.s = nullptr;
    // LoadItem returns without touching `var` or `bad`, so an item keeps var false and the
    // BAD_OTHER default.
    if (LoadItem<kItemClass>(type, p, o)) return;
    if (type != VMT_VAR) {
        o.cls = C_NONE;
        return;
    }
    // `var` is set before the kind is examined. A string variable therefore gets the
    // string-variable message, and even a rejected variable makes the result a variable.
    o.var = true;
    const RValue* v = Value(p);
    // Only the kind bits are compared; flag bits above KIND_MASK do not change the class.
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
        o.cls = C_R;
        o.d = v->val;
        return;
    case VALUE_INT32:
        o.cls = C_I;
        o.i = v->v32;
        return;
    case VALUE_INT64:
        o.cls = C_L;
        o.i = v->v64;
        return;
    case VALUE_STRING:
        o.cls = C_S;
        o.s = v->pRefString;
        return;
    case VALUE_ARRAY:
        o.bad = BAD_ARRAY;
        break;
    case VALUE_PTR:
        o.bad = BAD_POINTER;
        break;
    case VALUE_UNDEFINED:
        o.bad = BAD_UNDEFINED;
        break;
    default:
        o.bad = BAD_OTHER;
        break;
    }
    // Every variable kind that is not numeric and not a string ends here. Its `bad` reason then
    // selects the message column in OperandError.
    o.cls = C_BAD;
}

// A string record may be null. Callers treat the resulting null text as empty: NewString
// substitutes "", and the atof calls substitute "".
inline const char* TextOf(const RefString* s) { return s ? s->m_pString : nullptr; }

// A new string record holding a copy of the text (null: an empty text).
RefString* NewString(const char* text) { return RefString_Copy(text ? text : ""); }

// Where the two operands of a two-operand handler lie: the top item (the
// right-hand operand, type t1) at rp, the one below (the left-hand operand,
// type t2) at lp, and the stack pointer without both at base.
struct OperandPlaces {
    // The top item lies at sp, the left-hand operand just above it, and base just past both. For
    // example, with an int32 item on top (8 bytes) and a variable below (16 bytes), rp = sp, lp =
    // sp + 8 and base = sp + 24.
    uint32_t t1, t2;
    uint8_t* rp;
    uint8_t* lp;
    uint8_t* base;
};
inline OperandPlaces PlacesOf(uint32_t op, uint8_t* sp)
{
    uint32_t t1 = VM_T1(op), t2 = VM_T2(op);
    uint8_t* lp = sp + VM_StackItemSize(int(t1));
    return {t1, t2, sp, lp, lp + VM_StackItemSize(int(t2))};
}

// --- Results -----------------------------------------------------------------
// `base` is the stack pointer with both operands removed.

// A result in the place of the operands: an item of the value's own type
// (4-byte values in the low half of a zeroed slot), or with `var` a
// variable of `kind` holding the value in the low bytes of a zeroed payload.
template <class T>
inline uint8_t* PutResult(uint8_t* base, bool var, uint32_t kind, T value)
{
    // The payload is zeroed before the copy, so a 4-byte result (an int32 or bool) leaves the rest
    // of the 8-byte slot zero whether it is written as an item or a variable.
    static_assert(sizeof(T) <= 8, "a result fits one payload");
    uint64_t payload = 0;
    memcpy(&payload, &value, sizeof value);
    // Item results are 8 bytes, so they end at base - 8. Variable results are 16 bytes, so they
    // end at base - 16.
    if (!var) {
        memcpy(base - 8, &payload, 8);
        return base - 8;
    }
    // The flags are cleared for the new variable. For PutString the record pointer travels through
    // the payload, so the string's reference moves into the variable with no extra count taken.
    RValue* v = Value(base - 16);
    v->v64 = int64_t(payload);
    v->flags = 0;
    v->kind = kind;
    return base - 16;
}
inline uint8_t* PutReal(uint8_t* base, bool var, double d) { return PutResult(base, var, VALUE_REAL, d); }
inline uint8_t* PutInt32(uint8_t* base, bool var, int32_t i) { return PutResult(base, var, VALUE_INT32, i); }
inline uint8_t* PutInt64(uint8_t* base, bool var, int64_t i) { return PutResult(base, var, VALUE_INT64, i); }
inline uint8_t* PutString(uint8_t* base, bool var, RefString* s) { return PutResult(base, var, VALUE_STRING, s); }
// Comparisons and bool operations always push an 8-byte bool item, even when an operand was a
// variable.
inline uint8_t* PutBool(uint8_t* base, int32_t b) { return PutInt32(base, false, b); }

// Reports a native error, stops the run and releases both operands; the
// handler then leaves nothing in their place (the run is over).
uint8_t* Fail(VMExec* run, uint8_t* base, uint32_t t1, uint8_t* rp, uint32_t t2, uint8_t* lp, const char* format,
              ...) __attribute__((format(printf, 7, 8)));
// Callers return the returned base directly, so the stack ends with both operands removed and no
// result in their place.
uint8_t* Fail(VMExec* run, uint8_t* base, uint32_t t1, uint8_t* rp, uint32_t t2, uint8_t* lp, const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    // The text is formatted into a 1024-byte buffer; vsnprintf truncates anything longer.
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The finished text is passed as an argument to "%s", so any percent signs in it are not read
    // as format directives a second time.
    VMError(run, "%s", message);
    VM_StopRun(run);
    // The operands are released only after the report and the stop. Each pointer is checked before
    // release.
    if (rp) ReleaseItem(t1, rp);
    if (lp) ReleaseItem(t2, lp);
    return base;
}

// ===========================================================================
// Message tables of the operand errors: [side][why], side 0 the top item (the
// right-hand operand), side 1 the one below.  Null: the operand is accepted.

enum BinaryOp { OP_MUL, OP_DIV, OP_REM, OP_MOD, OP_ADD, OP_SUB, OP_AND, OP_OR, OP_XOR, OP_SHL, OP_SHR, OP_COUNT };

// `name` is used by the shared divide-by-zero and overflow messages. `executionError` is the
// last-resort message. `bad[side][reason]` holds one message per operand side and Bad reason.
struct OpMessages {
    const char* name;
    const char* executionError;
    const char* bad[2][6];
};

// The common suffix of every string-type message below.
#define STR_TYPE " Execution Engine - Cannot operate on string type"
// A handler whose every message marks the side with ":1:" / ":2:", and whose
// string items (either side) read "<name> ::".
#define SIDED(n, strItemTop, strItemBelow, strVarTop, strVarBelow)                                            \
    {                                                                                                         \
        {strItemTop, strVarTop, n " :1: illegal array use", n " :1: illegal pointer use", n " :1: undefined value", \
         n " :1: Malformed variable"},                                                                        \
        {                                                                                                     \
            strItemBelow, strVarBelow, n " :2: illegal array use", n " :2: illegal pointer use",               \
                n " :2: undefined value", n " :2: Malformed variable"                                          \
        }                                                                                                     \
    }

// The table is indexed by BinaryOp, so its rows must stay in the enum's order. DoMul and DoAdd
// leave both string columns null. That lets a string operand pass OperandError and reach the
// repetition and concatenation rows of Arith.
const OpMessages g_opMessages[OP_COUNT] = {
    {"DoMul",
     "DoMul :: Execution Error",
     {{nullptr, nullptr, "illegal array use", "illegal pointer use", "undefined value", "Variable is malformed"},
      {nullptr, nullptr, "illegal array use", "illegal pointer use", "undefined value", "Variable is malformed"}}},
    {"DoDiv", "DoDiv :: Execution Error",
     SIDED("DoDiv", "DoDiv ::" STR_TYPE, "DoDiv ::" STR_TYPE, "DoDiv :1:" STR_TYPE, "DoDiv ::" STR_TYPE)},
    {"DoRem", "DoRem :: Execution Error",
     SIDED("DoRem", "DoRem ::" STR_TYPE, "DoRem ::" STR_TYPE, "DoRem :1:" STR_TYPE, "DoRem ::" STR_TYPE)},
    {"DoMod", "DoMod :: Execution Error",
     SIDED("DoMod", "DoMod ::" STR_TYPE, "DoMod ::" STR_TYPE, "DoMod :1:" STR_TYPE, "DoMod ::" STR_TYPE)},
    {"DoAdd", "DoAdd :: Execution Error", SIDED("DoAdd", nullptr, nullptr, nullptr, nullptr)},
    {"DoSub", "DoSub:: Execution Error",
     SIDED("DoSub", "DoSub ::" STR_TYPE, "DoSub ::" STR_TYPE, "DoSub ::" STR_TYPE, "DoSub ::" STR_TYPE)},
    {"DoAnd", "DoAnd :: Execution Error",
     SIDED("DoAnd", "DoAnd ::" STR_TYPE, "DoAnd ::" STR_TYPE, "DoAnd :1:" STR_TYPE, "DoAnd :2:" STR_TYPE)},
    {"DoOr", "DoOr :: Execution Error",
     SIDED("DoOr", "DoOr ::" STR_TYPE, "DoOr :2:" STR_TYPE, "DoOr :1:" STR_TYPE, "DoOr :2:" STR_TYPE)},
    {"DoXor", "DoXor :: Execution Error",
     SIDED("DoXor", "DoXor :1:" STR_TYPE, "DoXor :2:" STR_TYPE, "DoXor :1:" STR_TYPE, "DoXor :2:" STR_TYPE)},
    {"DoShl",
     "DoShl :: Execution Error",
     {{"DoShl ::" STR_TYPE, "DoShl ::" STR_TYPE, "DoShl :: illegal array use", "DoShl :: illegal pointer use",
       "DoShl :: undefined value", "DoShl :: Malformed variable"},
      {"DoShl :2:" STR_TYPE, "DoShl :2:" STR_TYPE, "DoShl :2: illegal array use", "DoShl :2: illegal pointer use",
       "DoShl :2: undefined value", "DoShl :2: Malformed variable"}}},
    {"DoShr", "DoShr :: Execution Error",
     SIDED("DoShr", "DoShr :1:" STR_TYPE, "DoShr :2:" STR_TYPE, "DoShr :1:" STR_TYPE, "DoShr :2:" STR_TYPE)},
};
#undef SIDED

// The message for an operand that cannot take part in `op`, or null.
inline const char* OperandError(int op, int side, const Operand& o)
{
    // Only string and rejected-variable classes produce a message. Numeric, float-item, bool-item
    // and C_NONE operands return null and go on to the later rows or to the execution-error
    // fallback.
    if (o.cls == C_S) return g_opMessages[op].bad[side][o.var ? BAD_STRING_VAR : BAD_STRING_ITEM];
    if (o.cls == C_BAD) return g_opMessages[op].bad[side][o.bad];
    return nullptr;
}

// ===========================================================================
// Script-object paths: an item as a value of the script object model.

struct JsOperand {
    // `tmp` holds the value built from a plain item. `v` points either at `tmp` or straight at the
    // variable on the stack. `onStack` tells the `in` comparison whether the right-hand side
    // really was a variable.
    RValue tmp;
    RValue* v;
    bool onStack;  // v is the variable on the stack
};

// Every numeric item becomes a real value. An int64 item is converted to double, so magnitudes
// above 2^53 lose their low bits. A bool item becomes a VALUE_BOOL holding 0 or 1.
inline void ToJsValue(uint32_t type, uint8_t* p, JsOperand& o)
{
    o.onStack = false;
    o.v = &o.tmp;
    switch (type) {
    case VMT_REAL:
        o.tmp = RValue_MakeReal(LoadReal(p));
        break;
    case VMT_FLOAT:
        o.tmp = RValue_MakeReal(LoadFloat(p));
        break;
    case VMT_INT32:
        o.tmp = RValue_MakeReal(LoadInt32(p));
        break;
    case VMT_INT64:
        o.tmp = RValue_MakeReal(double(LoadInt64(p)));
        break;
    case VMT_BOOL:
        // The bool is built field by field: the word becomes the real payload, the flags are
        // cleared, and the kind is set to VALUE_BOOL.
        o.tmp.val = double(LoadInt32(p));
        o.tmp.flags = 0;
        o.tmp.kind = VALUE_BOOL;
        break;
    case VMT_VAR:
        o.v = Value(p);
        o.onStack = true;
        break;
    case VMT_STRING:
        // The stack's reference moves into the value.
        o.tmp.pRefString = LoadString(p);
        o.tmp.flags = 0;
        o.tmp.kind = VALUE_STRING;
        break;
    default:
        // Type code 9 is an undefined value; the others have no value of their
        // own and are read as undefined too.  None occupies stack bytes.
        o.tmp = RValue_MakeUndefined();
        break;
    }
}
inline bool IsUnset(const JsOperand& o) { return (o.v->kind & KIND_MASK) == VALUE_UNSET; }
// Releases whatever `v` points to: the stack variable itself or the temporary. In both cases the
// operand is consumed and must not be released again.
inline void ReleaseJs(JsOperand& o) { RValue_Release(o.v); }

// Loads the operand of a one-operand script-object handler; `*at` is the
// stack pointer without it.  False, after the reference error and with the
// operand released, when it is an unset variable.
inline bool JsLoadOne(uint32_t t1, uint8_t* sp, JsOperand& o, uint8_t** at, const char* unsetMessage)
{
    // The stack pointer without the operand is computed whether or not the operand is set. On
    // failure the handler returns it, leaving nothing pushed in the operand's place.
    ToJsValue(t1, sp, o);
    *at = sp + VM_StackItemSize(int(t1));
    if (!IsUnset(o)) return true;
    JS_ThrowReferenceError(unsetMessage);
    ReleaseJs(o);
    return false;
}

// The two operands of a two-operand script-object handler.
struct JsPair {
    JsOperand l, r;
    uint8_t* base;
    // The right-hand operand is read from the top item and the left-hand one from the item below.
    // Types without stack bytes become undefined values.
    void Load(uint32_t op, uint8_t* sp)
    {
        OperandPlaces at = PlacesOf(op, sp);
        base = at.base;
        ToJsValue(at.t1, at.rp, r);
        ToJsValue(at.t2, at.lp, l);
    }
    // False, after the reference error, when an operand is an unset
    // variable: the left-hand one is looked at first, or the right-hand one
    // with `rightFirst`.
    bool BothSet(const char* leftUnset, const char* rightUnset, bool rightFirst = false)
    {
        // The order of the checks decides which message wins when both operands are unset. For
        // example, with both unset and rightFirst false, the left-hand message is thrown. BothSet
        // never releases anything; the caller always follows with Release.
        const char* message = nullptr;
        if (rightFirst && IsUnset(r))
            message = rightUnset;
        else if (IsUnset(l))
            message = leftUnset;
        else if (!rightFirst && IsUnset(r))
            message = rightUnset;
        if (!message) return true;
        JS_ThrowReferenceError(message);
        return false;
    }
    // Removes both operands; returns the stack pointer without them.
    uint8_t* Release()
    {
        ReleaseJs(l);
        ReleaseJs(r);
        return base;
    }
};

// Converts to a number with `message` as the type error of failure code 1;
// false when the conversion threw.
bool JsNumber(const RValue* v, double* out, const char* message)
{
    // `n` starts as NaN, so a conversion that succeeds but leaves a non-real kind still yields
    // NaN. A type error is thrown only for the failure code JS_CONVERT_FAILED; any other non-OK
    // code returns false without throwing a new error.
    RValue n = RValue_MakeReal(JS_NaN());
    int code = JS_ToNumber(&n, v);
    if (code != JS_CONVERT_OK) {
        if (code == JS_CONVERT_FAILED) JS_ThrowTypeError(message);
        return false;
    }
    *out = (n.kind & KIND_MASK) == VALUE_REAL ? n.val : JS_NaN();
    return true;
}

bool JsInt32(const RValue* v, bool unsignedForm, double* out, const char* message)
{
    RValue n = RValue_MakeReal(0);
    // `unsignedForm` chooses ToUint32, whose result can reach 4294967295, instead of ToInt32. In
    // both cases the converted number is read from the real payload.
    int code = unsignedForm ? JS_ToUint32(&n, v) : JS_ToInt32(&n, v);
    if (code != JS_CONVERT_OK) {
        if (code == JS_CONVERT_FAILED) JS_ThrowTypeError(message);
        return false;
    }
    *out = n.val;
    return true;
}

// Script-object arithmetic always pushes a 16-byte variable holding a real, even when both
// operands were plain items.
inline uint8_t* PushRealResult(uint8_t* base, double d) { return PutReal(base, true, d); }

struct JsArithMessages {
    const char* leftUnset;
    const char* rightUnset;
    const char* leftNumber;
    const char* rightNumber;
};

// Mode 2 of add converts both sides straight to numbers, with no primitive step and no string
// concatenation. These are its messages.
const JsArithMessages g_jsAdd2 = {"could not find variable before '+'", "could not find variable after '+'",
                                  "Could not convert left-hand-side of add operator to a number # 2",
                                  "Could not convert right-hand-side of add operator to a number # 2"};
const JsArithMessages g_jsSub = {"could not find variable before '-'", "could not find variable after '-'",
                                 "Could not convert left-hand-side of subtraction operator to a number",
                                 "Could not convert right-hand-side of subtraction operator to a number"};
const JsArithMessages g_jsMul = {"could not find lhs variable on multiply", "could not find rhs variable on multiply",
                                 "Could not convert left-hand-side of '*' operator to a number",
                                 "Could not convert right-hand-side of '*' operator to a number"};
const JsArithMessages g_jsDiv = {"could not find lhs variable on div", "could not find rhs variable on div",
                                 "Could not convert left-hand-side of '/' operator to a number",
                                 "Could not convert right-hand-side of '/' operator to a number"};
const JsArithMessages g_jsMod = {"could not find lhs variable on mod", "could not find rhs variable on mod",
                                 "Could not convert left-hand-side of '%' operator to a number",
                                 "Could not convert right-hand-side of '%' operator to a number"};

// Both operands checked for unset (left first) and converted to numbers
// (left first); false when an exception was thrown.
bool JsNumbers(JsPair& p, const JsArithMessages& m, double* l, double* r)
{
    return p.BothSet(m.leftUnset, m.rightUnset) && JsNumber(p.l.v, l, m.leftNumber) && JsNumber(p.r.v, r, m.rightNumber);
}

// Both operands are checked for unset and converted, left first. On any thrown exception they are
// released and nothing is pushed.
uint8_t* JsArith(int which, const JsArithMessages& m, uint32_t op, uint8_t* sp)
{
    JsPair p;
    p.Load(op, sp);
    double l, r;
    if (!JsNumbers(p, m, &l, &r)) return p.Release();
    double d;
    switch (which) {
    case OP_ADD:
        d = l + r;
        break;
    case OP_SUB:
        d = l - r;
        break;
    case OP_MUL:
        d = l * r;
        break;
    case OP_DIV:
        d = l / r;
        break;
    default:  // OP_MOD
        // Follows the ECMAScript remainder rules. A NaN operand, an infinite dividend or a zero
        // divisor gives NaN. An infinite divisor or a zero dividend returns the dividend itself,
        // so -0 keeps its sign. Otherwise fmod is used, whose result takes the dividend's sign: -7
        // % 2 gives -1.
        if (std::isnan(l) || std::isnan(r) || std::isinf(l) || r == 0)
            d = JS_NaN();
        else if (std::isinf(r) || l == 0)
            d = l;
        else
            d = std::fmod(l, r);
        break;
    }
    return PushRealResult(p.Release(), d);
}

// Both operands are taken to primitives, left first; the right-hand conversion is tried only when
// the left one succeeded. If either primitive is a string, both are converted to text and
// concatenated. Otherwise both are converted to numbers and added.
uint8_t* JsAdd(uint32_t op, uint8_t* sp)
{
    JsPair p;
    p.Load(op, sp);
    if (!p.BothSet("could not find variable before '+' operator", "could not find variable after '+' operator"))
        return p.Release();
    RValue lp = RValue_MakeUndefined(), rp = RValue_MakeUndefined();
    // A null `result` marks any failure. At the end it sends the handler down the
    // release-and-push-nothing path.
    uint8_t* result = nullptr;
    int code = F_JS_ToPrimitive(&lp, p.l.v, 0);
    if (code == JS_CONVERT_FAILED) JS_ThrowTypeError("Could not convert left-hand-side of add operator to a primitive");
    if (code == JS_CONVERT_OK) {
        code = F_JS_ToPrimitive(&rp, p.r.v, 0);
        if (code == JS_CONVERT_FAILED)
            JS_ThrowTypeError("Could not convert right-hand-side of add operator to a primitive");
    }
    if (code == JS_CONVERT_OK) {
        // One string among the primitives is enough to make the result text. A number on the other
        // side is therefore turned into text, not added.
        if ((lp.kind & KIND_MASK) == VALUE_STRING || (rp.kind & KIND_MASK) == VALUE_STRING) {
            RValue ls = RValue_MakeUndefined(), rs = RValue_MakeUndefined();
            if (JS_ToString(&ls, &lp) == JS_CONVERT_OK && JS_ToString(&rs, &rp) == JS_CONVERT_OK) {
                RefString* s = RefString_Concat(TextOf(ls.pRefString), TextOf(rs.pRefString));
                // p.Release runs inside this call, before the concatenated string is written onto
                // its base.
                result = PutString(p.Release(), true, s);
            } else {
                JS_ThrowTypeError("Could not convert operands of add operator to strings");
            }
            RValue_Release(&ls);
            RValue_Release(&rs);
        } else {
            double l, r;
            if (JsNumber(&lp, &l, "Could not convert left-hand-side of add operator to a number") &&
                JsNumber(&rp, &r, "Could not convert right-hand-side of add operator to a number"))
                result = PushRealResult(p.Release(), l + r);
        }
    }
    RValue_Release(&lp);
    RValue_Release(&rp);
    // Release must run exactly once. On success it already ran when the result was written; on
    // failure it runs here.
    return result ? result : p.Release();
}

// ===========================================================================
// Arithmetic: native path

// A string holding `count` copies of the text, or null (after the report)
// when it would pass the repetition limit.
RefString* Repeat(VMExec* run, int32_t count, const RefString* s, bool* tooLong)
{
    *tooLong = false;
    // A missing record, an empty text, or a count of zero or less all give a new empty string. The
    // caller therefore gets null only when the limit is exceeded.
    const char* text = TextOf(s);
    size_t len = text ? strlen(text) : 0;
    if (count <= 0 || len == 0) return NewString("");
    // The product is taken in 64 bits, so even INT32_MAX copies of a long text cannot overflow
    // before the comparison with the limit.
    int64_t total = int64_t(count) * int64_t(len);
    // The result length is bounded: a large count must not exhaust memory or
    // overflow the length.  A result past the limit stops the run.
    if (total > VM_STRING_REPEAT_LIMIT) {
        *tooLong = true;
        VMError(run, "DoMul :: Execution Error - string repetition of %lld bytes is longer than the limit of %lld",
                static_cast<long long>(total), static_cast<long long>(VM_STRING_REPEAT_LIMIT));
        VM_StopRun(run);
        return nullptr;
    }
    // One extra byte is allocated for the terminator. RefString_Taking receives the buffer
    // together with its length.
    char* out = static_cast<char*>(Memory_Alloc(size_t(total) + 1));
    for (int32_t k = 0; k < count; ++k) memcpy(out + size_t(k) * len, text, len);
    out[total] = '\0';
    return RefString_Taking(out, size_t(total));
}

// OP is a template constant, so every `OP ==` test below is settled at compile time, and each
// handler gets only its own rows.
template <int OP>
uint8_t* Arith(uint32_t op, uint8_t* sp, VMExec* run)
{
    const OpMessages& m = g_opMessages[OP];
    auto [t1, t2, rp, lp, base] = PlacesOf(op, sp);
    // The commonest case first: a real variable with a real or int32 (item or
    // real variable) in addition, subtraction and multiplication.
    if (OP == OP_ADD || OP == OP_SUB || OP == OP_MUL) {
        // The byte in bits 16 to 23 names the operand pair the same way the fast table does. 0x52
        // is a variable on the left with an int32 item on the right, 0x50 a variable with a real
        // item, and 0x55 two variables.
        uint32_t pair = (op >> 16) & 0xFF;
        // The kind is compared without the mask, so only a left variable whose kind is exactly
        // VALUE_REAL takes this path. Anything else goes the general way.
        if ((pair == 0x52 || pair == 0x50 || pair == 0x55) && Value(lp)->kind == VALUE_REAL) {
            double ld = Value(lp)->val;
            double rd;
            if (pair == 0x52)
                rd = double(LoadInt32(rp));
            else if (pair == 0x50)
                rd = LoadReal(rp);
            else if (Value(rp)->kind == VALUE_REAL)
                rd = Value(rp)->val;
            else
                goto general;
            // With a variable on the left the result is always a real variable. For example, 2.5
            // plus int32 3 writes 5.5 as a variable at base - 16.
            double d = OP == OP_ADD ? ld + rd : OP == OP_SUB ? ld - rd : ld * rd;
            return PutReal(base, true, d);
        }
    }
general:
    Operand r, l;
    Classify(t1, rp, r);
    Classify(t2, lp, l);
    // A single variable operand is enough to make the result a 16-byte variable. Two items give an
    // 8-byte item of the result's type.
    bool var = r.var || l.var;

    // The two numeric classes: every row computes from these.
    if (l.cls <= C_L && r.cls <= C_L) {
        // Any real operand turns the row into real arithmetic, with the integer side converted to
        // double. For example, int64 3 times 0.5 gives the real 1.5.
        if (l.cls == C_R || r.cls == C_R) {
            double ld = l.cls == C_R ? l.d : double(l.i);
            double rd = r.cls == C_R ? r.d : double(r.i);
            switch (OP) {
            case OP_ADD:
                return PutReal(base, var, ld + rd);
            case OP_SUB:
                return PutReal(base, var, ld - rd);
            case OP_MUL:
                return PutReal(base, var, ld * rd);
            case OP_DIV:
                return PutReal(base, var, ld / rd);  // IEEE: infinity or NaN by 0
            case OP_MOD:
                // An integer divisor must not be 0; a real one must be at
                // least 1e-10 in magnitude (NaN fails).
                if (r.cls == C_R ? !(std::fabs(rd) >= 1e-10) : r.i == 0)
                    return Fail(run, base, t1, rp, t2, lp, "DoMod :: Divide by zero");
                // fmod keeps the dividend's sign: 7.5 mod 2 gives 1.5, and -7.5 mod 2 gives -1.5.
                return PutReal(base, var, std::fmod(ld, rd));
            // With a real operand, REM divides the truncated operands and pushes a real. An int32
            // left side truncates the divisor in 32 bits; any other combination truncates both
            // sides in 64 bits. For example, 7.9 div 2.0 becomes 7 / 2 = 3 and pushes 3.0. C
            // division truncates toward zero, so -7 div 2 gives -3.
            default: {  // OP_REM: integer division of the truncated operands
                if (l.cls == C_I && r.cls == C_R) {
                    int32_t a = int32_t(l.i), b = Real_TruncInt32(rd);
                    if (b == 0) return Fail(run, base, t1, rp, t2, lp, "DoRem :: Divide by zero");
                    // Design decision: INT_MIN div -1 is reported, not trapped.
                    if (a == INT32_MIN && b == -1)
                        return Fail(run, base, t1, rp, t2, lp, "DoRem :: Integer overflow (%d div -1)", a);
                    return PutReal(base, var, double(a / b));
                }
                int64_t a = l.cls == C_R ? Real_TruncInt64(ld) : l.i;
                int64_t b = r.cls == C_R ? Real_TruncInt64(rd) : r.i;
                if (b == 0) return Fail(run, base, t1, rp, t2, lp, "DoRem :: Divide by zero");
                if (a == INT64_MIN && b == -1)
                    return Fail(run, base, t1, rp, t2, lp, "DoRem :: Integer overflow (%" PRId64 " div -1)", a);
                return PutReal(base, var, double(a / b));
            }
            }
        }
        // Two int32 operands keep an int32 result. Addition, subtraction and multiplication go
        // through the 32-bit helpers. DIV and REM both use integer division, so 7 / 2 gives 3, not
        // 3.5. MOD uses C's %, whose sign follows the dividend: -7 mod 3 gives -1.
        if (l.cls == C_I && r.cls == C_I) {
            int32_t a = int32_t(l.i), b = int32_t(r.i);
            switch (OP) {
            case OP_ADD:
                return PutInt32(base, var, AddWrap32(a, b));
            case OP_SUB:
                return PutInt32(base, var, SubWrap32(a, b));
            case OP_MUL:
                return PutInt32(base, var, MulWrap32(a, b));
            default:
                // m.name puts the handler into the text, for example "DoDiv :: Divide by zero".
                if (b == 0) return Fail(run, base, t1, rp, t2, lp, "%s :: Divide by zero", m.name);
                // Design decision: INT_MIN / -1 (and its remainder) is reported, not trapped.
                if (a == INT32_MIN && b == -1)
                    return Fail(run, base, t1, rp, t2, lp, "%s :: Integer overflow (%d %s -1)", m.name, a,
                                OP == OP_MOD ? "rem" : "div");
                return PutInt32(base, var, OP == OP_MOD ? a % b : a / b);
            }
        }
        // The rows here have at least one int64 and no real. The int32 side was sign-extended when
        // read, so int32 -1 with int64 5 computes -1 + 5 = 4 as an int64.
        int64_t a = l.i, b = r.i;  // int32 operands are already sign-extended
        switch (OP) {
        case OP_ADD:
            return PutInt64(base, var, AddWrap64(a, b));
        case OP_SUB:
            return PutInt64(base, var, SubWrap64(a, b));
        case OP_MUL:
            return PutInt64(base, var, MulWrap64(a, b));
        default:
            if (b == 0) return Fail(run, base, t1, rp, t2, lp, "%s :: Divide by zero", m.name);
            if (a == INT64_MIN && b == -1)
                return Fail(run, base, t1, rp, t2, lp, "%s :: Integer overflow (%" PRId64 " %s -1)", m.name, a,
                            OP == OP_MOD ? "rem" : "div");
            return PutInt64(base, var, OP == OP_MOD ? a % b : a / b);
        }
    }

    // Operands that cannot take part, the top item first.
    if (const char* e = OperandError(OP, 0, r)) return Fail(run, base, t1, rp, t2, lp, "%s", e);
    if (const char* e = OperandError(OP, 1, l)) return Fail(run, base, t1, rp, t2, lp, "%s", e);

    // Concatenation needs both operands to be strings. A string with a number on the other side
    // falls to the execution error.
    if (OP == OP_ADD && l.cls == C_S && r.cls == C_S) {
        RefString* s = RefString_Concat(TextOf(l.s), TextOf(r.s));
        // Both operands are released only after RefString_Concat has read their texts.
        ReleaseItem(t1, rp);
        ReleaseItem(t2, lp);
        return PutString(base, var, s);
    }
    // Repetition needs the count on the left and the string on the right. A real count is
    // truncated, so 2.9 * "ab" gives "abab", and 3 * "ab" gives "ababab". An int64 count, or the
    // string on the left, falls to the execution error.
    if (OP == OP_MUL && r.cls == C_S && (l.cls == C_I || l.cls == C_R)) {
        int32_t count = l.cls == C_I ? int32_t(l.i) : Real_TruncInt32(l.d);
        bool tooLong;
        RefString* s = Repeat(run, count, r.s, &tooLong);
        ReleaseItem(t1, rp);
        ReleaseItem(t2, lp);
        // When the limit was passed, Repeat has already reported the error and stopped the run.
        // The operands are released and nothing is pushed.
        if (!s) return base;
        return PutString(base, var, s);
    }
    return Fail(run, base, t1, rp, t2, lp, "%s", m.executionError);
}

// ===========================================================================
// Bitwise and shifts: native path

inline int64_t Bits64(const Operand& o) { return o.cls == C_R ? Real_TruncInt64(o.d) : o.i; }

// Bitwise operations follow the same classification as Arith. A real operand is truncated to 64
// bits and makes the result a real, and a variable operand makes the result a variable.
template <int OP>
uint8_t* Bitwise(uint32_t op, uint8_t* sp, VMExec* run)
{
    const OpMessages& m = g_opMessages[OP];
    auto [t1, t2, rp, lp, base] = PlacesOf(op, sp);
    Operand r, l;
    Classify(t1, rp, r);
    Classify(t2, lp, l);
    bool var = r.var || l.var;
    bool isUnsigned = OP == OP_SHR && (op & 0x8000u);

    if (l.cls <= C_L && r.cls <= C_L) {
        bool real = l.cls == C_R || r.cls == C_R;
        if (OP == OP_SHL || OP == OP_SHR) {
            // A shift keeps 32 bits when the left side is an int32 and the count is not an int64;
            // a real count is truncated first. For example, int32 1 << 33 shifts by 33 & 31 = 1
            // and gives 2.
            if (l.cls == C_I && r.cls != C_L) {
                // A 32-bit left operand shifts in 32 bits, by the count mod 32.
                int32_t a = int32_t(l.i);
                int shift = int(Bits64(r) & 31);
                int32_t v;
                if (OP == OP_SHL) {
                    // The left shift goes through uint32_t, so bits shifted past the top are
                    // dropped without signed overflow. For example, 0x40000000 << 1 gives
                    // INT32_MIN.
                    v = int32_t(uint32_t(a) << shift);
                } else {
                    v = a >> shift;
                    if (isUnsigned) v = int32_t(uint32_t(v) & 0x7FFFFFFFu);
                }
                return real ? PutReal(base, var, double(v)) : PutInt32(base, var, v);
            }
            int64_t a = Bits64(l);
            // Here the count is taken mod 64, and the left side is a real truncated to int64 or an
            // int64 as it is.
            int shift = int(Bits64(r) & 63);
            int64_t v;
            if (OP == OP_SHL) {
                v = int64_t(uint64_t(a) << shift);
            } else {
                v = a >> shift;
                if (isUnsigned) v = int64_t(uint64_t(v) & 0x7FFFFFFFFFFFFFFFull);
            }
            return real ? PutReal(base, var, double(v)) : PutInt64(base, var, v);
        }
        // Two int32 operands give an int32 result. With any real, for example 6.7 & 3, both sides
        // are truncated (6 & 3 = 2) and the result is the real 2.0.
        if (l.cls == C_I && r.cls == C_I) {
            int32_t a = int32_t(l.i), b = int32_t(r.i);
            int32_t v = OP == OP_AND ? (a & b) : OP == OP_OR ? (a | b) : (a ^ b);
            return PutInt32(base, var, v);
        }
        int64_t a = Bits64(l), b = Bits64(r);
        int64_t v = OP == OP_AND ? (a & b) : OP == OP_OR ? (a | b) : (a ^ b);
        return real ? PutReal(base, var, double(v)) : PutInt64(base, var, v);
    }

    if (OP == OP_AND || OP == OP_OR || OP == OP_XOR) {
        if (l.cls == C_B && r.cls == C_B) {
            int32_t a = int32_t(l.i), b = int32_t(r.i);
            // AND and OR count a bool word as true only when it is exactly 1, while XOR counts any
            // nonzero word as true. The result is pushed as a bool item.
            int32_t v = OP == OP_AND ? (a == 1 && b == 1) : OP == OP_OR ? (a == 1 || b == 1) : ((a != 0) != (b != 0));
            return PutBool(base, v);
        }
        // A real paired with a bool in AND or OR truncates the real. AND uses the bool's word; OR
        // adds bit 0 only when the word is 1. For example, 6.0 | true gives 7.0, and 6.0 & true
        // gives 0.0.
        if (OP != OP_XOR && ((l.cls == C_R && r.cls == C_B) || (l.cls == C_B && r.cls == C_R))) {
            const Operand& real = l.cls == C_R ? l : r;
            const Operand& boolean = l.cls == C_B ? l : r;
            int64_t a = Real_TruncInt64(real.d);
            int64_t v = OP == OP_AND ? (a & boolean.i) : (a | (boolean.i == 1 ? 1 : 0));
            return PutReal(base, var, double(v));
        }
    }

    // Same order as Arith: the top item's message first, then the left side's, then the execution
    // error.
    if (const char* e = OperandError(OP, 0, r)) return Fail(run, base, t1, rp, t2, lp, "%s", e);
    if (const char* e = OperandError(OP, 1, l)) return Fail(run, base, t1, rp, t2, lp, "%s", e);
    return Fail(run, base, t1, rp, t2, lp, "%s", m.executionError);
}

// Bitwise and shifts: script-object path.
struct JsBitMessages {
    const char* leftUnset;
    const char* rightUnset;
    const char* leftConvert;
    const char* rightConvert;
};
// Indexed by BinaryOp. The first six entries stay empty because only the bitwise and shift
// operators use this table.
const JsBitMessages g_jsBit[OP_COUNT] = {
    {}, {}, {}, {}, {}, {},
    {"could not find variable before '&'", "could not find variable after '&'",
     "DoAnd - could not convert lhs expr to a number", "DoAnd - could not convert rhs expr to a number"},
    {"could not find variable before '|'", "could not find variable after '|'",
     "DoOr - could not convert lhs expr to a number", "DoOr - could not convert rhs expr to a number"},
    {"could not find variable before '^'", "could not find variable after '^'",
     "DoXor - could not convert lhs expr to a number", "DoXor - could not convert rhs expr to a number"},
    {"could not find variable before '<<'", "could not find variable after '<<'",
     "DoShl - could not convert lhs expr to a number", "DoShl - could not convert rhs expr to a number"},
    {"could not find variable before '>>'", "could not find variable after '>>'",
     "DoShr - could not convert lhs expr to a number", "DoShr - could not convert rhs expr to a number"},
};

// Both operands are converted to 32-bit integers. The right side of a right shift always goes
// through ToUint32; the left side does only when word bit 0x8000 asks for the unsigned shift.
template <int OP>
uint8_t* JsBitwise(uint32_t op, uint8_t* sp)
{
    const JsBitMessages& m = g_jsBit[OP];
    JsPair p;
    p.Load(op, sp);
    if (!p.BothSet(m.leftUnset, m.rightUnset)) return p.Release();
    bool unsignedFlag = (op & 0x8000u) != 0;
    bool leftUnsigned = OP == OP_SHR && unsignedFlag;
    bool rightUnsigned = OP == OP_SHR;
    double ld, rd;
    if (!JsInt32(p.l.v, leftUnsigned, &ld, m.leftConvert) || !JsInt32(p.r.v, rightUnsigned, &rd, m.rightConvert))
        return p.Release();
    double d;
    if (OP == OP_SHR && unsignedFlag) {
        // The unsigned shift works on the uint32 form. For example, -1 shifted right by 28 reads
        // 4294967295 and gives 15.
        d = double(uint32_t(ld) >> (uint32_t(rd) & 31));
    } else {
        int32_t a = int32_t(int64_t(ld));
        // The count is masked to 5 bits, so a shift by 33 moves by 1. For example, -16 >> 2 gives
        // -4 through the arithmetic shift of a signed int32.
        uint32_t count = uint32_t(int64_t(rd)) & 31;
        int32_t b = int32_t(int64_t(rd));
        switch (OP) {
        case OP_AND:
            d = a & b;
            break;
        case OP_OR:
            d = a | b;
            break;
        case OP_XOR:
            d = a ^ b;
            break;
        case OP_SHL:
            d = int32_t(uint32_t(a) << count);
            break;
        default:
            d = a >> count;
            break;
        }
    }
    return PushRealResult(p.Release(), d);
}

// ===========================================================================
// Comparison

// Comparison classes of the native kinds.
enum SetClass : uint8_t { S_R, S_F, S_I, S_L, S_B, S_S, S_U, S_BAD };

// A comparison operand: `cls` is a SetClass value. `i` holds integers, bool words, the pointer of
// an array, pointer or object variable, and the word of an undefined value.
struct SetOperand {
    uint8_t cls;
    double d;
    int64_t i;
    RefString* s;
};

// The comparison's class of each item type code, VMT_REAL to VMT_STRING
// (VMT_VAR is classified by its value).
constexpr uint8_t kSetItemClass[VMT_STRING + 1] = {S_R, S_F, S_I, S_L, S_B, S_BAD, S_S};

// Comparison has its own classes. A bool item stays S_B, but a bool variable reads as a real
// (S_R). Arrays, pointers and objects compare as integers by their pointer.
inline void ClassifySet(uint32_t type, uint8_t* p, SetOperand& o)
{
    o.d = 0;
    o.i = 0;
    o.s = nullptr;
    if (LoadItem<kSetItemClass>(type, p, o)) return;
    if (type != VMT_VAR) {
        o.cls = S_BAD;  // no row: only != holds
        return;
    }
    const RValue* v = Value(p);
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
        o.cls = S_R;
        o.d = v->val;
        return;
    case VALUE_INT32:
        o.cls = S_I;
        o.i = v->v32;
        return;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
        // Identity: the whole pointer on this target (the low word alone
        // would make two different arrays equal).
        o.cls = S_I;
        o.i = int64_t(reinterpret_cast<intptr_t>(v->ptr));
        return;
    case VALUE_INT64:
        o.cls = S_L;
        o.i = v->v64;
        return;
    case VALUE_STRING:
        o.cls = S_S;
        o.s = v->pRefString;
        return;
    case VALUE_UNDEFINED:
        o.cls = S_U;
        o.i = v->v32;  // undefined keeps its 32-bit word
        return;
    default:
        o.cls = S_BAD;
        return;
    }
}

// Gives -1, 0 or 1, for example Sign64(3, 5) = -1. Every integer row passes this sign to
// Compare_ThreeWay.
inline int Sign64(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The native decision, before the operands are released.
bool NativeCompare(const SetOperand& l, const SetOperand& r, int kind)
{
    uint8_t lc = l.cls, rc = r.cls;
    // When either side is a real, the decision is made on the difference left minus right. Against
    // a bool item the difference is first truncated to int32: real 1.7 against bool 1 gives 0.7,
    // which truncates to 0, so the two count as equal.
    if (lc == S_R || rc == S_R) {
        const SetOperand& other = lc == S_R ? r : l;
        if (other.cls == S_R || other.cls == S_I || other.cls == S_L) {
            double ld = lc == S_R ? l.d : double(l.i);
            double rd = rc == S_R ? r.d : double(r.i);
            return Compare_RealDifference(ld - rd, kind);
        }
        if (other.cls == S_B) {
            double ld = lc == S_R ? l.d : double(l.i);
            double rd = rc == S_R ? r.d : double(r.i);
            return Compare_ThreeWay(Real_TruncInt32(ld - rd), kind);
        }
        // A real against a string, an undefined value or any other class has no ordering, so only
        // the not-equal kind is true.
        return kind == COMPARE_NE;
    }
    // Int32 and bool operands compare their 64-bit words. The next row covers int32 against int64
    // the same way.
    if ((lc == S_I || lc == S_B) && (rc == S_I || rc == S_B)) return Compare_ThreeWay(Sign64(l.i, r.i), kind);
    if ((lc == S_I || lc == S_L) && (rc == S_I || rc == S_L)) return Compare_ThreeWay(Sign64(l.i, r.i), kind);
    // Two undefined values compare the 32-bit words they carry.
    if (lc == S_U && rc == S_U) return Compare_ThreeWay(Sign64(int32_t(l.i), int32_t(r.i)), kind);
    if (lc == S_S && rc == S_S) return Compare_ThreeWay(Compare_Texts(TextOf(l.s), TextOf(r.s)), kind);
    // A bool against a string: the string counts as 1 when it has a record.
    if (lc == S_B && rc == S_S) return Compare_ThreeWay(Sign64(l.i - (r.s ? 1 : 0), 0), kind);
    if (lc == S_S && rc == S_B) return Compare_ThreeWay(Sign64((l.s ? 1 : 0) - r.i, 0), kind);
    // Any other pairing of classes, such as a string against an integer, makes only the not-equal
    // kind true.
    return kind == COMPARE_NE;
}

struct JsSetMessages {
    const char* leftUnset;
    const char* rightUnset;
};

// Handles the script-object comparison kinds 7 to 15. Kinds 7 to 10 use JS_Compare, 11 is `in`, 12
// and 13 are loose equality and inequality, and 14 and 15 strict equality and inequality. Every
// failure path releases both operands and pushes nothing.
uint8_t* JsSet(uint32_t op, uint8_t* sp, int kind)
{
    JsPair p;
    p.Load(op, sp);
    JsSetMessages m;
    switch (kind) {
    case 11:
        m = {"could not find variable before 'in'", "could not find variable after 'in'"};
        break;
    case 12:
    case 13:
        m = {"could not find variable before comparison", "could not find variable after comparison"};
        break;
    case 14:
    case 15:
        m = {"could not find variable before '==='/'!=='", "could not find variable after '==='/'!=='"};
        break;
    default:
        m = {"could not find variable before relational comparison",
             "could not find variable after relational comparison"};
        break;
    }
    // Kinds 8 and 9 compare with the operands swapped, so their unset check looks at the right
    // side first to match.
    if (!p.BothSet(m.leftUnset, m.rightUnset, kind == 8 || kind == 9)) return p.Release();

    int32_t result = 0;
    RValue out = RValue_MakeUndefined();
    int code = JS_CONVERT_OK;
    switch (kind) {
    case 7:
    case 10:
        // Kinds 7 and 10 compare left against right; kinds 8 and 9 pass the operands swapped with
        // the last flag false. The raw outcome lands in `out` and is turned into the result below.
        code = JS_Compare(&out, p.l.v, p.r.v, true);
        break;
    case 8:
    case 9:
        code = JS_Compare(&out, p.r.v, p.l.v, false);
        break;
    case 11: {
        uint32_t rk = p.r.v->kind & KIND_MASK;
        // The right side must be an object variable actually on the stack. An object that arrived
        // only as a converted item is refused with a type error.
        if (!p.r.onStack || rk != VALUE_OBJECT) {
            JS_ThrowTypeError("right-hand side of in operator must be an object");
            return p.Release();
        }
        RValue name = RValue_MakeUndefined();
        if (JS_ToString(&name, p.l.v) != JS_CONVERT_OK) {
            JS_ThrowTypeError("could not convert left-hand side of in operator to a string");
            return p.Release();
        }
        RValue found = RValue_MakeUndefined();
        JS_GetProperty(static_cast<QKObjectBase*>(p.r.v->ptr), &found, TextOf(name.pRefString));
        // The property counts as present whenever the lookup leaves anything but an unset value. A
        // property whose value is undefined therefore still counts as present.
        result = (found.kind & KIND_MASK) != VALUE_UNSET;
        RValue_Release(&found);
        RValue_Release(&name);
        break;
    }
    case 12:
    case 13:
        code = JS_Equals(&out, p.l.v, p.r.v);
        // Kind 12 is true when JS_Equals reports equality, and kind 13 when it reports inequality.
        if (code == JS_CONVERT_OK) result = (out.val != 0.0) == (kind == 12);
        break;
    default:  // 14, 15
        result = JS_StrictEquals(p.l.v, p.r.v) == (kind == 14);
        break;
    }
    if (code != JS_CONVERT_OK) {
        // With no exception thrown yet the stack would lose the result and
        // run on unbalanced: the failed conversion is thrown as a type error.
        if (!JS_Unwinding()) JS_ThrowTypeError("could not convert the operands of a comparison");
        RValue_Release(&out);
        return p.Release();
    }
    // Kinds 7 and 8 are true when the comparison's result is defined and nonzero. Kinds 9 and 10
    // are true when it is defined and not 1. An undefined outcome makes all four false.
    if (kind >= 7 && kind <= 10) {
        bool undefined = (out.kind & KIND_MASK) == VALUE_UNDEFINED;
        if (kind <= 8)
            result = !undefined && out.val != 0.0;
        else
            result = !undefined && out.val != 1.0;
    }
    RValue_Release(&out);
    return PutBool(p.Release(), result);
}

// ===========================================================================
// Conversion

// Source classes of the native conversion.
enum ConvClass : uint8_t { V_REAL, V_FLOAT, V_INT32, V_INT64, V_BOOL, V_STRING };

// The source of a native conversion: its class and its payload (a real in
// d, a float in f, an integer or bool word in i, a string in s).
struct ConvSource {
    // The defaults matter: a real or bool variable sets only `d` and relies on the V_REAL class
    // given here.
    ConvClass cls = V_REAL;
    double d = 0;
    float f = 0;
    int64_t i = 0;
    RefString* s = nullptr;
};

// The conversion's source class of each item type code, VMT_REAL to
// VMT_STRING (VMT_VAR is classified by its value).
constexpr ConvClass kConvItemClass[VMT_STRING + 1] = {V_REAL, V_FLOAT, V_INT32, V_INT64, V_BOOL, V_REAL, V_STRING};

// `at` is the stack pointer with the source removed. The new item is written to end there: 8 bytes
// for every item type, 16 for a variable.
uint8_t* PutConverted(uint8_t* at, uint32_t dest, ConvClass from, double d, float f, int64_t i, RefString* s)
{
    // `at` is where the new item ends (the stack pointer without the source).
    char text[64];
    switch (dest) {
    case VMT_REAL: {
        double v = 0;
        switch (from) {
        case V_REAL:
            v = d;
            break;
        case V_FLOAT:
            // For example, float 2.75 gives the real 2.0.
            v = double(Real_TruncInt32(double(f)));  // truncated first, as the engine always did
            break;
        case V_INT32:
        case V_INT64:
            v = double(i);
            break;
        case V_BOOL:
            v = int32_t(i) != 0 ? 1.0 : 0.0;
            break;
        case V_STRING:
            // atof reads the leading number of the text: "12abc" gives 12.0, and text with no
            // number gives 0.0.
            v = atof(TextOf(s) ? TextOf(s) : "");
            break;
        }
        return PutReal(at, false, v);
    }
    case VMT_FLOAT: {
        float v = 0;
        switch (from) {
        case V_REAL:
            v = float(d);
            break;
        case V_FLOAT:
            v = f;
            break;
        case V_INT32:
        case V_INT64:
            v = float(i);
            break;
        case V_BOOL:
            v = int32_t(i) != 0 ? 1.0f : 0.0f;
            break;
        case V_STRING:
            v = float(atof(TextOf(s) ? TextOf(s) : ""));
            break;
        }
        StoreFloat(at - 8, v);
        return at - 8;
    }
    case VMT_INT32:
    case VMT_INT64: {
        int64_t v = 0;
        switch (from) {
        case V_REAL:
            v = dest == VMT_INT32 ? Real_TruncInt32(d) : Real_TruncInt64(d);
            break;
        case V_FLOAT:
            v = dest == VMT_INT32 ? Real_TruncInt32(f) : Real_TruncInt64(f);
            break;
        case V_INT32:
        case V_INT64:
            // Narrowing to int32 keeps the low 32 bits, so int64 4294967297 becomes 1. For an
            // int64 destination the value passes through unchanged.
            v = dest == VMT_INT32 ? int64_t(int32_t(uint32_t(uint64_t(i)))) : i;
            break;
        case V_BOOL:
            v = int32_t(i) != 0 ? 1 : 0;
            break;
        case V_STRING:
            // As a 32-bit atoi / atol read it: saturating at the int32 range.
            v = String_ToInt32(TextOf(s));
            break;
        }
        return dest == VMT_INT32 ? PutInt32(at, false, int32_t(v)) : PutInt64(at, false, v);
    }
    case VMT_BOOL: {
        int32_t v = 0;
        switch (from) {
        case V_REAL:
            // A real counts as true above 0.5 and when it is NaN. For example, 0.5 gives false and
            // 0.6 gives true.
            v = d > 0.5 || std::isnan(d);
            break;
        case V_FLOAT:
            v = f > 0.5f || std::isnan(f);
            break;
        case V_INT32:
        case V_INT64:
            // An integer counts as true only when it is positive, so -3 converts to false.
            v = i > 0;
            break;
        case V_BOOL:
            v = int32_t(i) != 0;
            break;
        case V_STRING:
            // Only the exact text "true" gives true; "1", "TRUE" and an absent string all give
            // false.
            v = TextOf(s) && strcmp(TextOf(s), "true") == 0;
            break;
        }
        return PutBool(at, v);
    }
    // The variable fills 16 bytes below `at`. From a variable source this overwrites the source
    // exactly. From an 8-byte item it reaches 8 bytes below the old stack pointer, which is within
    // the loop's reserved headroom.
    case VMT_VAR: {
        RValue* v = Value(at - 16);
        v->flags = 0;
        switch (from) {
        case V_REAL:
            v->val = d;
            v->kind = VALUE_REAL;
            break;
        case V_FLOAT:
            v->val = double(f);
            v->kind = VALUE_REAL;
            break;
        case V_INT32:
            v->val = double(i);
            // An int32 source becomes a real variable rather than an int32 one, so 7 is stored as
            // 7.0.
            v->kind = VALUE_REAL;  // a real value, not an int32 one
            break;
        case V_INT64:
            v->v64 = i;
            v->kind = VALUE_INT64;
            break;
        case V_BOOL:
            v->val = int32_t(i) != 0 ? 1.0 : 0.0;
            v->kind = VALUE_BOOL;
            break;
        case V_STRING:
            v->pRefString = s;  // the reference moves into the value
            v->kind = VALUE_STRING;
            break;
        }
        return at - 16;
    }
    default: {  // VMT_STRING
        RefString* out;
        switch (from) {
        case V_REAL:
            // %g keeps six significant digits: 3.14159265 becomes "3.14159" and 1e20 becomes
            // "1e+20".
            snprintf(text, sizeof text, "%g", d);
            out = NewString(text);
            break;
        case V_FLOAT:
            snprintf(text, sizeof text, "%g", double(f));
            out = NewString(text);
            break;
        case V_INT32:
            snprintf(text, sizeof text, "%d", int32_t(i));
            out = NewString(text);
            break;
        case V_INT64:
            snprintf(text, sizeof text, "%lld", static_cast<long long>(i));
            out = NewString(text);
            break;
        case V_BOOL:
            out = NewString(int32_t(i) != 0 ? "true" : "false");
            break;
        default:
            // A string converted to a string reuses the same record with its reference, with no
            // copy and no release.
            out = s;  // the same item
            break;
        }
        return PutString(at, false, out);
    }
    }
}

// Word bit 0x100 selects ToBoolean and pushes a bool item. Otherwise the operand goes through
// ToNumber and is pushed as a real variable. An unset operand or a failed conversion leaves
// nothing pushed.
uint8_t* JsConv(uint32_t op, uint8_t* sp)
{
    uint32_t t1 = VM_T1(op);
    JsOperand o;
    uint8_t* at;
    if (!JsLoadOne(t1, sp, o, &at, "could not find lhs variable on conv")) return at;
    if (op & 0x100u) {
        int32_t b = JS_ToBoolean(o.v);
        ReleaseJs(o);
        return PutBool(at, b);
    }
    double d;
    bool ok = JsNumber(o.v, &d, "DoConv - could not convert expr to a number");
    ReleaseJs(o);
    return ok ? PushRealResult(at, d) : at;
}

}  // namespace

// ===========================================================================
// Handlers

uint8_t* DoAdd(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    // Mode 1 is full script-object addition, with primitives and string concatenation. Mode 2 is
    // numeric-only addition. Any other mode takes the native path.
    uint32_t mode = VM_Kind(op);
    if (mode == 1) return JsAdd(op, sp);
    if (mode == 2) return JsArith(OP_ADD, g_jsAdd2, op, sp);
    return Arith<OP_ADD>(op, sp, run);
}
uint8_t* DoSub(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    // Mode 1 selects script-object subtraction; any other mode goes native. Multiplication,
    // division and modulo below choose the same way.
    if (VM_Kind(op) == 1) return JsArith(OP_SUB, g_jsSub, op, sp);
    return Arith<OP_SUB>(op, sp, run);
}
uint8_t* DoMul(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    if (VM_Kind(op) == 1) return JsArith(OP_MUL, g_jsMul, op, sp);
    return Arith<OP_MUL>(op, sp, run);
}
uint8_t* DoDiv(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    if (VM_Kind(op) == 1) return JsArith(OP_DIV, g_jsDiv, op, sp);
    return Arith<OP_DIV>(op, sp, run);
}
// Integer division has no script-object form; every mode goes native.
uint8_t* DoRem(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run) { return Arith<OP_REM>(op, sp, run); }
uint8_t* DoMod(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    if (VM_Kind(op) == 1) return JsArith(OP_MOD, g_jsMod, op, sp);
    return Arith<OP_MOD>(op, sp, run);
}

uint8_t* DoAnd(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    // Any nonzero kind selects the script-object path, which works on 32-bit integers. Kind 0 uses
    // the native classes and rules.
    return VM_Kind(op) ? JsBitwise<OP_AND>(op, sp) : Bitwise<OP_AND>(op, sp, run);
}
uint8_t* DoOr(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    return VM_Kind(op) ? JsBitwise<OP_OR>(op, sp) : Bitwise<OP_OR>(op, sp, run);
}
uint8_t* DoXor(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    return VM_Kind(op) ? JsBitwise<OP_XOR>(op, sp) : Bitwise<OP_XOR>(op, sp, run);
}
uint8_t* DoShl(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    return VM_Kind(op) ? JsBitwise<OP_SHL>(op, sp) : Bitwise<OP_SHL>(op, sp, run);
}
uint8_t* DoShr(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    return VM_Kind(op) ? JsBitwise<OP_SHR>(op, sp) : Bitwise<OP_SHR>(op, sp, run);
}

uint8_t* DoNeg(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    // Modes 1 and 2 read the operand as a script-object value and push a real variable. Any other
    // mode negates the native item or variable in place, leaving the stack pointer unchanged.
    uint32_t mode = VM_Kind(op);
    uint32_t t1 = VM_T1(op);
    if (mode == 1 || mode == 2) {
        JsOperand o;
        uint8_t* at;
        if (!JsLoadOne(t1, sp, o, &at,
                       mode == 1 ? "could not find lhs variable in unary-" : "could not find lhs variable in unary - #2"))
            return at;
        double d;
        bool ok = JsNumber(o.v, &d, "Unary - could not convert expr to a number");
        ReleaseJs(o);
        if (!ok) return at;
        // Mode 1 negates the converted number, writing JS_NaN() when it is NaN.
        if (mode == 1) d = std::isnan(d) ? JS_NaN() : -d;
        return PushRealResult(at, d);
    }
    switch (t1) {
    case VMT_REAL:
    case VMT_INT64: {
        // The sign bit of a real (0 becomes -0, a NaN keeps its payload), or
        // the two's complement of an int64.
        uint64_t bits;
        memcpy(&bits, sp, 8);
        // A real flips only its sign bit. An int64 is negated as unsigned, so INT64_MIN stays
        // INT64_MIN without signed overflow.
        bits = t1 == VMT_REAL ? bits ^ 0x8000000000000000ull : uint64_t(0) - bits;
        memcpy(sp, &bits, 8);
        return sp;
    }
    case VMT_FLOAT: {
        uint32_t bits;
        memcpy(&bits, sp, 4);
        bits ^= 0x80000000u;
        memcpy(sp, &bits, 4);
        return sp;
    }
    case VMT_INT32:
    case VMT_BOOL:
        // The int32 or bool word is negated as unsigned, so INT32_MIN stays INT32_MIN, and a bool
        // item holding 1 becomes -1.
        StoreInt32(sp, int32_t(0u - uint32_t(LoadInt32(sp))));
        return sp;
    case VMT_STRING:
        // On an error the operand stays on the stack and the run stops. The loop releases whatever
        // is left when it ends.
        VMError(run, "DoNeg :: Execution Engine - Cannot operate on string type");
        VM_StopRun(run);
        return sp;
    case VMT_VAR: {
        RValue* v = Value(sp);
        const char* error = nullptr;
        switch (v->kind & KIND_MASK) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // A bool variable is negated like a real and keeps the bool kind, so true (1.0)
            // becomes a bool holding -1.0.
            v->v64 = int64_t(uint64_t(v->v64) ^ 0x8000000000000000ull);
            return sp;
        case VALUE_INT32:
            v->v32 = int32_t(0u - uint32_t(v->v32));
            return sp;
        case VALUE_INT64:
            v->v64 = int64_t(uint64_t(0) - uint64_t(v->v64));
            return sp;
        case VALUE_STRING:
            error = "DoNeg :1: Execution Engine - Cannot operate on string type";
            break;
        case VALUE_ARRAY:
            error = "DoNeg :1: illegal array use";
            break;
        case VALUE_PTR:
            error = "DoNeg :1: illegal pointer use";
            break;
        case VALUE_UNDEFINED:
            error = "DoNeg :1: undefined value";
            break;
        default:
            error = "DoNeg :1: Malformed variable";
            break;
        }
        VMError(run, "%s", error);
        VM_StopRun(run);
        return sp;
    }
    default:
        return sp;  // type codes 7 to 15: nothing
    }
}

uint8_t* DoNot(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    uint32_t mode = VM_Kind(op);
    uint32_t t1 = VM_T1(op);
    // Mode 1 is logical not and pushes a bool item. Mode 2 is bitwise not of the operand's ToInt32
    // form and pushes a real variable.
    if (mode == 1 || mode == 2) {
        JsOperand o;
        uint8_t* at;
        if (!JsLoadOne(t1, sp, o, &at,
                       mode == 1 ? "could not find lhs variable in logical not"
                                 : "could not find lhs variable in binary not"))
            return at;
        if (mode == 1) {
            int32_t b = !JS_ToBoolean(o.v);
            ReleaseJs(o);
            return PutBool(at, b);
        }
        double d;
        bool ok = JsInt32(o.v, false, &d, "Unary ~ could not convert expr to a number");
        ReleaseJs(o);
        if (!ok) return at;
        return PushRealResult(at, double(~int32_t(int64_t(d))));
    }
    switch (t1) {
    case VMT_REAL:
        // A real is truncated to int64 before the complement, so 5.7 becomes ~5 = -6.0. A float is
        // truncated to int32 in the same way.
        StoreReal(sp, double(~Real_TruncInt64(LoadReal(sp))));
        return sp;
    case VMT_FLOAT:
        StoreFloat(sp, float(~Real_TruncInt32(LoadFloat(sp))));
        return sp;
    case VMT_INT32:
        StoreInt32(sp, ~LoadInt32(sp));
        return sp;
    case VMT_INT64:
        StoreInt64(sp, ~LoadInt64(sp));
        return sp;
    case VMT_BOOL:
        // A bool item is inverted logically: 0 becomes 1, and any other word becomes 0.
        StoreInt32(sp, LoadInt32(sp) == 0 ? 1 : 0);
        return sp;
    case VMT_STRING:
        VMError(run, "DoNot :: Execution Engine - Cannot operate on string type");
        VM_StopRun(run);
        return sp;
    case VMT_VAR: {
        RValue* v = Value(sp);
        const char* error;
        switch (v->kind & KIND_MASK) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // A bool variable is complemented like a real and keeps its kind, so true (1.0)
            // becomes a bool holding -2.0.
            v->val = double(~Real_TruncInt64(v->val));  // the kind stays
            return sp;
        case VALUE_INT32:
            v->v32 = ~v->v32;
            return sp;
        case VALUE_INT64:
            v->v64 = ~v->v64;
            return sp;
        case VALUE_STRING:
            error = "DoNot :: Execution Engine - Cannot operate on string type";
            break;
        case VALUE_ARRAY:
            error = "DoNot :: illegal array use";
            break;
        default:
            error = "DoNot :: Malformed variable";
            break;
        }
        VMError(run, "%s", error);
        VM_StopRun(run);
        return sp;
    }
    default:
        return sp;
    }
}

uint8_t* DoConv(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    // Either of word bits 0x100 and 0x200 selects the script-object conversion, which ignores t2.
    if (op & 0x300u) return JsConv(op, sp);
    uint32_t t1 = VM_T1(op), t2 = VM_T2(op);
    // Type codes above VMT_STRING have neither a source nor a destination row.
    if (t1 > VMT_STRING || t2 > VMT_STRING) {
        VMError(run, "DoConv :: Execution Error");
        VM_StopRun(run);
        return sp;
    }
    // `at` is the stack pointer without the source operand; PutConverted writes the destination
    // item to end there.
    uint8_t* at = sp + VM_StackItemSize(int(t1));
    ConvSource src;
    switch (t1) {
    default:  // an item (a float is also kept as a float)
        LoadItem<kConvItemClass>(t1, sp, src);
        // LoadItem widens a float into `d`, but the float rows of PutConverted read `f`, so the
        // float is also kept in its own type.
        if (t1 == VMT_FLOAT) src.f = LoadFloat(sp);
        break;
    case VMT_VAR: {
        RValue* v = Value(sp);
        switch (v->kind & KIND_MASK) {
        case VALUE_REAL:
        case VALUE_BOOL:
            src.d = v->val;
            break;
        case VALUE_STRING:
            src.cls = V_STRING;
            src.s = v->pRefString;  // the reference passes to the result or is released
            break;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            // Undefined and null variables convert like a bool carrying their 32-bit word.
            src.cls = V_BOOL;
            src.i = v->v32;
            break;
        case VALUE_INT32:
            src.cls = V_INT32;
            src.i = v->v32;
            break;
        case VALUE_INT64:
            src.cls = V_INT64;
            src.i = v->v64;
            break;
        case VALUE_UNSET:
            // An unset variable throws a reference error and leaves the operand where it was, with
            // nothing converted.
            JS_ThrowReferenceError("DoConv :1: Could not find variable");
            return sp;
        default: {
            uint32_t k = v->kind & KIND_MASK;
            VMError(run, "%s",
                    k == VALUE_ARRAY ? "DoConv :1: illegal array use"
                    : k == VALUE_PTR ? "DoConv :1: illegal pointer use"
                                     : "DoConv :1: Malformed variable");
            VM_StopRun(run);
            // The conversion goes on through the argument readers; the
            // variable is then released.
            RValue value = *v;
            uint8_t* out = at;
            switch (t2) {
            case VMT_REAL:
                out = PutReal(at, false, Argument_GetReal(&value, 0));
                break;
            case VMT_FLOAT:
                StoreFloat(at - 8, Argument_GetFloat(&value, 0));
                out = at - 8;
                break;
            case VMT_INT32:
                out = PutInt32(at, false, Argument_GetInt32(&value, 0));
                break;
            case VMT_INT64:
                out = PutInt64(at, false, Argument_GetInt64(&value, 0));
                break;
            case VMT_BOOL:
                out = PutBool(at, Argument_GetBool(&value, 0));
                break;
            case VMT_STRING: {
                char* buffer = nullptr;
                char* pos = nullptr;
                int32_t capacity = 0;
                RValue_AppendText(&pos, &buffer, &capacity, &value);
                RefString* text = NewString(buffer);
                MEM_FREE(buffer);
                out = PutString(at, false, text);
                break;
            }
            default:
                break;  // a variable destination has no row
            }
            RValue_Release(&value);
            return out;
        }
        }
        break;
    }
    }
    // From here the source has been read into `src`, and the destination may overwrite its bytes.
    uint8_t* out = PutConverted(at, t2, src.cls, src.d, src.f, src.i, src.s);
    // A string read as a number or a bool is released after reading.
    if (src.cls == V_STRING && t2 != VMT_VAR && t2 != VMT_STRING) RefString_Release(src.s);
    return out;
}

// Widens an 8-byte int32 item in place into a 16-byte real variable that begins 8 bytes lower. For
// example, 7 becomes 7.0.
uint8_t* DoConvInt32ToVar(uint32_t, uint8_t* sp, const uint8_t*, VMExec*)
{
    // The int32 is read before the variable is written, because the variable's 16 bytes cover the
    // item's slot.
    int32_t i = LoadInt32(sp);
    RValue* v = Value(sp - 8);
    v->val = double(i);
    v->flags = 0;
    v->kind = VALUE_REAL;
    return sp - 8;
}

uint8_t* DoSet(uint32_t op, uint8_t* sp, const uint8_t*, VMExec* run)
{
    // Kinds 7 and above go to the script-object comparisons. Kinds 0 to 6 are native.
    int kind = int(VM_Kind(op));
    if (kind >= 7) return JsSet(op, sp, kind);
    auto [t1, t2, rp, lp, base] = PlacesOf(op, sp);

    // The commonest pairs first: reals (items or real variables) against
    // reals or int32 items, and two int32 items.  Same results as below.
    uint32_t pair = (op >> 16) & 0xFF;
    // Two real items (0x00) and two int32 items (0x22) hold no references, so their bytes can be
    // compared and overwritten with no release. The variable pairs take this path only when their
    // kinds are exactly VALUE_REAL.
    switch (pair) {
    case 0x00:
        return PutBool(base, Compare_RealDifference(LoadReal(lp) - LoadReal(rp), kind));
    case 0x22:
        return PutBool(base, Compare_ThreeWay(Sign64(LoadInt32(lp), LoadInt32(rp)), kind));
    case 0x52:
        if (Value(lp)->kind == VALUE_REAL)
            return PutBool(base, Compare_RealDifference(Value(lp)->val - double(LoadInt32(rp)), kind));
        break;
    case 0x50:
        if (Value(lp)->kind == VALUE_REAL)
            return PutBool(base, Compare_RealDifference(Value(lp)->val - LoadReal(rp), kind));
        break;
    case 0x55:
        if (Value(lp)->kind == VALUE_REAL && Value(rp)->kind == VALUE_REAL)
            return PutBool(base, Compare_RealDifference(Value(lp)->val - Value(rp)->val, kind));
        break;
    default:
        break;
    }

    SetOperand r, l;
    ClassifySet(t1, rp, r);
    ClassifySet(t2, lp, l);
    // A rejected left variable is reported before a rejected right one, marked ":2:" for the item
    // below. Fail releases both operands.
    if (t2 == VMT_VAR && l.cls == S_BAD) return Fail(run, base, t1, rp, t2, lp, "DoSet :2: Malformed variable");
    if (t1 == VMT_VAR && r.cls == S_BAD) return Fail(run, base, t1, rp, t2, lp, "DoSet :1: Malformed variable");
    // Kind 0 pushes false without comparing. Otherwise NativeCompare decides while the operands
    // are still held, so string texts can still be read.
    int32_t result = kind == 0 ? 0 : NativeCompare(l, r, kind);
    // The operands are released only after the decision has read them. The bool item then takes
    // their place at base.
    ReleaseItem(t1, rp);
    ReleaseItem(t2, lp);
    return PutBool(base, result);
}
