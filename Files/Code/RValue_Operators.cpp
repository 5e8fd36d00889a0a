#include "Files/Code/RValue_Operators.h"

#include <cinttypes>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue_Convert.h"
#include "Platform/MemoryManager.h"

double g_MathEpsilon = 1e-10;

namespace {

inline uint32_t KindOf(const RValue& v) { return v.kind & KIND_MASK; }

inline const char* TextOf(const RValue& v) { return v.pRefString ? v.pRefString->m_pString : nullptr; }

void InvalidType(const char* op, const RValue& l, const RValue& r)
{
    TextBuilder lt = {nullptr, 0, 0};
    TextBuilder rt = {nullptr, 0, 0};
    TextBuilder_AppendValue(&lt, &l);
    TextBuilder_AppendValue(&rt, &r);
    ScriptError("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, TextBuilder_Text(&lt),
                int(KindOf(l)), TextBuilder_Text(&rt), int(KindOf(r)));
    TextBuilder_Free(&lt);
    TextBuilder_Free(&rt);
}

// The left string followed by `right` (null counts as empty).
void ConcatText(RValue* v, const char* right) { RValue_SetStringRecord(v, RefString_Concat(TextOf(*v), right)); }

bool IsNumberKind(uint32_t k) { return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL; }

// A value returned by one of the operators must not name a temporary as the
// owner of its array.
inline RValue Detached(RValue& t)
{
    if (KindOf(t) == VALUE_ARRAY && t.pRefArray && t.pRefArray->m_pOwner == &t) t.pRefArray->m_pOwner = nullptr;
    return t;
}

// An arithmetic operand in the form a value's kind takes it: the real for
// reals and bools, the truncated int32 or int64 for integers.  Only the form
// the value needs is read (an RValue operand is converted only then).
inline double AsReal(const RValue& r) { return RValue_ToReal(&r); }
inline double AsReal(double d) { return d; }
inline double AsReal(int i) { return i; }
inline int32_t AsInt32(const RValue& r) { return RValue_ToInt32(&r); }
inline int32_t AsInt32(double d) { return Real_TruncInt32(d); }
inline int32_t AsInt32(int i) { return i; }
inline int64_t AsInt64(const RValue& r) { return RValue_ToInt64(&r); }
inline int64_t AsInt64(double d) { return Real_TruncInt64(d); }
inline int64_t AsInt64(int i) { return i; }

enum Step { STEP_ADD, STEP_SUB, STEP_MUL };

// `v op= n` on a value whose kind is `kind` (the masked kind, or the whole
// word where flag bits must keep a value out): reals and bools step their
// real, int32 and int64 values wrap.  False, with v unchanged, for any other
// kind.
template <int STEP, class N>
inline bool StepNumber(RValue& v, uint32_t kind, const N& n)
{
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (STEP == STEP_ADD)
            v.val += AsReal(n);
        else if (STEP == STEP_SUB)
            v.val -= AsReal(n);
        else
            v.val *= AsReal(n);
        return true;
    case VALUE_INT32:
        v.v32 = STEP == STEP_ADD   ? AddWrap32(v.v32, AsInt32(n))
                : STEP == STEP_SUB ? SubWrap32(v.v32, AsInt32(n))
                                   : MulWrap32(v.v32, AsInt32(n));
        return true;
    case VALUE_INT64:
        v.v64 = STEP == STEP_ADD   ? AddWrap64(v.v64, AsInt64(n))
                : STEP == STEP_SUB ? SubWrap64(v.v64, AsInt64(n))
                                   : MulWrap64(v.v64, AsInt64(n));
        return true;
    default:
        return false;
    }
}

// `+=` of a plain number: the whole kind word decides, and a string is told
// that a number cannot be added.
template <class N>
inline RValue& AddNumber(RValue& v, N n)
{
    if (!StepNumber<STEP_ADD>(v, v.kind, n) && v.kind == VALUE_STRING) ScriptError("unable to add a number to string");
    return v;
}

// `l op r` as the compound assignment on a copy of l.
template <class Assign>
inline RValue OnCopy(const RValue& l, Assign assign)
{
    RValue t;
    RValue_Copy(&t, &l);
    assign(t);
    return Detached(t);
}

}  // namespace

RValue& RValue::operator+=(const RValue& rhs)
{
    uint32_t k = KindOf(*this);
    if (StepNumber<STEP_ADD>(*this, k, rhs)) return *this;
    if (k == VALUE_STRING) {
        uint32_t rk = KindOf(rhs);
        if (rk == VALUE_STRING) {
            ConcatText(this, TextOf(rhs));
        } else if (rk == VALUE_UNDEFINED) {
            RValue_SetString(this, TextOf(*this));  // a new string with its own text
        } else if (IsNumberKind(rk)) {
            ScriptError("unable to add a number to string");
        } else {
            // An array, pointer, object or other payload is not text: report
            // it rather than reading the payload as characters.
            InvalidType("+=", *this, rhs);
        }
    } else {
        InvalidType("+=", *this, rhs);
    }
    return *this;
}

RValue& RValue::operator+=(int rhs) { return AddNumber(*this, rhs); }

RValue& RValue::operator+=(double rhs) { return AddNumber(*this, rhs); }

RValue& RValue::operator+=(const char* rhs)
{
    uint32_t k = KindOf(*this);
    if (k == VALUE_STRING)
        ConcatText(this, rhs);
    else if (IsNumberKind(k))
        ScriptError("unable to add a string to a number");
    return *this;
}

RValue& RValue::operator-=(const RValue& rhs)
{
    if (!StepNumber<STEP_SUB>(*this, KindOf(*this), rhs)) InvalidType("-=", *this, rhs);
    return *this;
}

RValue& RValue::operator*=(const RValue& rhs)
{
    if (!StepNumber<STEP_MUL>(*this, KindOf(*this), rhs)) InvalidType("*=", *this, rhs);
    return *this;
}

RValue& RValue::operator/=(const RValue& rhs)
{
    switch (KindOf(*this)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        val /= RValue_ToReal(&rhs);  // IEEE: by 0 gives an infinity or NaN
        break;
    case VALUE_INT32: {
        // Integer division by 0 and INT_MIN / -1 trap on the processor: they
        // are reported instead, and the value stays as it was.
        int32_t d = RValue_ToInt32(&rhs);
        if (d == 0)
            ScriptError("/= :: Divide by zero");
        else if (d == -1 && v32 == INT32_MIN)
            ScriptError("/= :: Integer overflow (%d / -1)", v32);
        else
            v32 /= d;
        break;
    }
    case VALUE_INT64: {
        int64_t d = RValue_ToInt64(&rhs);
        if (d == 0)
            ScriptError("/= :: Divide by zero");
        else if (d == -1 && v64 == INT64_MIN)
            ScriptError("/= :: Integer overflow (%" PRId64 " / -1)", v64);
        else
            v64 /= d;
        break;
    }
    default:
        InvalidType("/=", *this, rhs);
        break;
    }
    return *this;
}

RValue& RValue::operator++()
{
    if (!StepNumber<STEP_ADD>(*this, KindOf(*this), 1)) InvalidType("++", *this, *this);
    return *this;
}

RValue& RValue::operator--()
{
    if (!StepNumber<STEP_SUB>(*this, KindOf(*this), 1)) InvalidType("--", *this, *this);
    return *this;
}

RValue RValue::operator++(int)
{
    RValue old;
    RValue_Copy(&old, this);
    ++*this;
    return Detached(old);
}

RValue RValue::operator--(int)
{
    RValue old;
    RValue_Copy(&old, this);
    --*this;
    return Detached(old);
}

// --- Two-operand operators: the compound assignment on a temporary ----------

RValue operator+(const RValue& l, const RValue& r) { return OnCopy(l, [&](RValue& t) { t += r; }); }
RValue operator+(const RValue& l, int r) { return OnCopy(l, [&](RValue& t) { t += r; }); }
RValue operator+(const RValue& l, double r) { return OnCopy(l, [&](RValue& t) { t += r; }); }
RValue operator+(const RValue& l, float r) { return l + double(r); }
RValue operator+(int l, const RValue& r)
{
    RValue t = RValue_MakeReal(l);
    t += r;
    return t;
}
RValue operator+(double l, const RValue& r)
{
    RValue t = RValue_MakeReal(l);
    t += r;
    return t;
}

RValue operator-(const RValue& l, const RValue& r) { return OnCopy(l, [&](RValue& t) { t -= r; }); }
RValue operator-(const RValue& l, int r) { return l - RValue_MakeReal(r); }
RValue operator-(const RValue& l, double r) { return l - RValue_MakeReal(r); }
RValue operator-(int l, const RValue& r) { return RValue_MakeReal(l) - r; }
RValue operator-(double l, const RValue& r) { return RValue_MakeReal(l) - r; }

RValue operator*(const RValue& l, const RValue& r) { return OnCopy(l, [&](RValue& t) { t *= r; }); }
RValue operator*(const RValue& l, int r) { return l * RValue_MakeReal(r); }
RValue operator*(const RValue& l, double r) { return l * RValue_MakeReal(r); }
RValue operator*(int l, const RValue& r) { return RValue_MakeReal(l) * r; }
RValue operator*(double l, const RValue& r) { return RValue_MakeReal(l) * r; }

RValue operator/(const RValue& l, const RValue& r) { return OnCopy(l, [&](RValue& t) { t /= r; }); }
RValue operator/(const RValue& l, double r) { return l / RValue_MakeReal(r); }
RValue operator/(double l, const RValue& r) { return RValue_MakeReal(l) / r; }

void RValue_AssignString(RValue* v, const char* text) { RValue_SetString(v, text); }

// --- Comparison ------------------------------------------------------------------

namespace {

enum CompareClass { CLASS_R, CLASS_I, CLASS_L, CLASS_S, CLASS_U, CLASS_NONE };

// The class of a value and its number: reals and bools as doubles; int32,
// arrays, pointers and objects as one integer word (whole pointers on this
// target, so identity compares the whole address); int64 as itself.
CompareClass Classify(const RValue* v, double* d, int64_t* i)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
        *d = v->val;
        return CLASS_R;
    case VALUE_INT32:
        *i = v->v32;
        return CLASS_I;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
        *i = int64_t(reinterpret_cast<intptr_t>(v->ptr));
        return CLASS_I;
    case VALUE_INT64:
        *i = v->v64;
        return CLASS_L;
    case VALUE_STRING:
        return CLASS_S;
    case VALUE_UNDEFINED:
        *i = v->v32;
        return CLASS_U;
    default:
        return CLASS_NONE;
    }
}

inline bool DecideIntegers(int64_t a, int64_t b, int kind) { return Compare_ThreeWay(a < b ? -1 : (a > b ? 1 : 0), kind); }

int CompareTexts(const RValue* l, const RValue* r) { return Compare_Texts(TextOf(*l), TextOf(*r)); }

}  // namespace

bool Compare_ThreeWay(int t, int kind)
{
    switch (kind) {
    case COMPARE_LT:
        return t < 0;
    case COMPARE_LE:
        return t <= 0;
    case COMPARE_EQ:
        return t == 0;
    case COMPARE_NE:
        return t != 0;
    case COMPARE_GE:
        return t >= 0;
    case COMPARE_GT:
        return t > 0;
    default:
        return false;
    }
}

int Compare_Texts(const char* a, const char* b)
{
    if (a && b) {
        int t = strcmp(a, b);
        return t < 0 ? -1 : (t > 0 ? 1 : 0);
    }
    if (!a && !b) return 0;
    const char* present = a ? a : b;
    return *present ? 1 : 0;  // absent equals empty; otherwise 1 whichever side is absent
}

bool RValue_CompareSlow(const RValue* l, const RValue* r, int kind)
{
    double ld = 0, rd = 0;
    int64_t li = 0, ri = 0;
    CompareClass lc = Classify(l, &ld, &li);
    CompareClass rc = Classify(r, &rd, &ri);
    if (lc == CLASS_NONE) {
        ScriptError("Compare :2: Malformed variable (type=%d)", int(l->kind & KIND_MASK));
        return kind == COMPARE_NE;
    }
    if (rc == CLASS_NONE) {
        ScriptError("Compare :1: Malformed variable (type=%d)", int(r->kind & KIND_MASK));
        return kind == COMPARE_NE;
    }
    switch (lc) {
    case CLASS_R:
        if (rc == CLASS_R) return Compare_RealDifference(ld - rd, kind);
        if (rc == CLASS_I || rc == CLASS_L) return Compare_RealDifference(ld - double(ri), kind);
        break;
    case CLASS_I:
    case CLASS_L:
        if (rc == CLASS_R) return Compare_RealDifference(double(li) - rd, kind);
        if (rc == CLASS_I || rc == CLASS_L) return DecideIntegers(li, ri, kind);
        break;
    case CLASS_U:
        if (rc == CLASS_U) return DecideIntegers(int32_t(li), int32_t(ri), kind);
        break;
    case CLASS_S:
        if (rc == CLASS_S) return Compare_ThreeWay(CompareTexts(l, r), kind);
        break;
    default:
        break;
    }
    // Unlike classes (a string with a number, undefined with anything else)
    // are only unequal.
    return kind == COMPARE_NE;
}
