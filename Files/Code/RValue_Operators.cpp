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

inline int32_t AddWrap32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t SubWrap32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t MulWrap32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int64_t AddWrap64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t SubWrap64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t MulWrap64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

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

}  // namespace

RValue& RValue::operator+=(const RValue& rhs)
{
    switch (KindOf(*this)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        val += RValue_ToReal(&rhs);
        break;
    case VALUE_INT32:
        v32 = AddWrap32(v32, RValue_ToInt32(&rhs));
        break;
    case VALUE_INT64:
        v64 = AddWrap64(v64, RValue_ToInt64(&rhs));
        break;
    case VALUE_STRING: {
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
        break;
    }
    default:
        InvalidType("+=", *this, rhs);
        break;
    }
    return *this;
}

RValue& RValue::operator+=(int rhs)
{
    switch (kind) {  // the whole kind word
    case VALUE_REAL:
    case VALUE_BOOL:
        val += rhs;
        break;
    case VALUE_INT32:
        v32 = AddWrap32(v32, rhs);
        break;
    case VALUE_INT64:
        v64 = AddWrap64(v64, rhs);
        break;
    case VALUE_STRING:
        ScriptError("unable to add a number to string");
        break;
    default:
        break;
    }
    return *this;
}

RValue& RValue::operator+=(double rhs)
{
    switch (kind) {  // the whole kind word
    case VALUE_REAL:
    case VALUE_BOOL:
        val += rhs;
        break;
    case VALUE_INT32:
        v32 = AddWrap32(v32, Real_TruncInt32(rhs));
        break;
    case VALUE_INT64:
        v64 = AddWrap64(v64, Real_TruncInt64(rhs));
        break;
    case VALUE_STRING:
        ScriptError("unable to add a number to string");
        break;
    default:
        break;
    }
    return *this;
}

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
    switch (KindOf(*this)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        val -= RValue_ToReal(&rhs);
        break;
    case VALUE_INT32:
        v32 = SubWrap32(v32, RValue_ToInt32(&rhs));
        break;
    case VALUE_INT64:
        v64 = SubWrap64(v64, RValue_ToInt64(&rhs));
        break;
    default:
        InvalidType("-=", *this, rhs);
        break;
    }
    return *this;
}

RValue& RValue::operator*=(const RValue& rhs)
{
    switch (KindOf(*this)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        val *= RValue_ToReal(&rhs);
        break;
    case VALUE_INT32:
        v32 = MulWrap32(v32, RValue_ToInt32(&rhs));
        break;
    case VALUE_INT64:
        v64 = MulWrap64(v64, RValue_ToInt64(&rhs));
        break;
    default:
        InvalidType("*=", *this, rhs);
        break;
    }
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
    switch (KindOf(*this)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        val += 1.0;
        break;
    case VALUE_INT32:
        v32 = AddWrap32(v32, 1);
        break;
    case VALUE_INT64:
        v64 = AddWrap64(v64, 1);
        break;
    default:
        InvalidType("++", *this, *this);
        break;
    }
    return *this;
}

RValue& RValue::operator--()
{
    switch (KindOf(*this)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        val -= 1.0;
        break;
    case VALUE_INT32:
        v32 = SubWrap32(v32, 1);
        break;
    case VALUE_INT64:
        v64 = SubWrap64(v64, 1);
        break;
    default:
        InvalidType("--", *this, *this);
        break;
    }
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

RValue operator+(const RValue& l, const RValue& r)
{
    RValue t;
    RValue_Copy(&t, &l);
    t += r;
    return Detached(t);
}
RValue operator+(const RValue& l, int r)
{
    RValue t;
    RValue_Copy(&t, &l);
    t += r;
    return Detached(t);
}
RValue operator+(const RValue& l, double r)
{
    RValue t;
    RValue_Copy(&t, &l);
    t += r;
    return Detached(t);
}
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

RValue operator-(const RValue& l, const RValue& r)
{
    RValue t;
    RValue_Copy(&t, &l);
    t -= r;
    return Detached(t);
}
RValue operator-(const RValue& l, int r) { return l - RValue_MakeReal(r); }
RValue operator-(const RValue& l, double r) { return l - RValue_MakeReal(r); }
RValue operator-(int l, const RValue& r) { return RValue_MakeReal(l) - r; }
RValue operator-(double l, const RValue& r) { return RValue_MakeReal(l) - r; }

RValue operator*(const RValue& l, const RValue& r)
{
    RValue t;
    RValue_Copy(&t, &l);
    t *= r;
    return Detached(t);
}
RValue operator*(const RValue& l, int r) { return l * RValue_MakeReal(r); }
RValue operator*(const RValue& l, double r) { return l * RValue_MakeReal(r); }
RValue operator*(int l, const RValue& r) { return RValue_MakeReal(l) * r; }
RValue operator*(double l, const RValue& r) { return RValue_MakeReal(l) * r; }

RValue operator/(const RValue& l, const RValue& r)
{
    RValue t;
    RValue_Copy(&t, &l);
    t /= r;
    return Detached(t);
}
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
