#pragma once
// The dynamic value of the runner: a 16-byte tagged value whose payload is a
// number, a counted string, a counted two-dimensional array or a pointer.
//
// The four rules every caller follows:
//  1. a value is created undefined or by one of the setters below;
//  2. a stored copy is made with RValue_Copy (strings and arrays are shared by
//     reference and counted), never by copying the 16 bytes;
//  3. before a value is overwritten its old content is released;
//  4. a value that goes out of use is released; a released value is undefined.
// A value that changes place without a new holder goes through RValue_Move,
// so that an array it owns follows it.

#include <cstddef>
#include <cstdint>

enum RValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_MATRIX = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_UNSET = 0x00FFFFFF,
};

constexpr uint32_t KIND_MASK = 0x00FFFFFF;
// Flags bit of a pointer value that owns the object it points to.
constexpr uint32_t RVALUE_FLAG_OWNED = 8;

struct RValue;
class QKObjectBase;

struct RefString {
    char* m_pString;  // NUL-terminated UTF-8 from the memory manager; may be null
    int32_t m_refCount;
    int32_t m_size;   // byte length when made
};

struct RefArrayRow {
    int32_t length;    // elements in use
    int32_t capacity;  // elements the items block holds (fills the padding word)
    RValue* items;
};

struct RefArray {
    int32_t m_refCount;
    int32_t m_rowCapacity;  // rows the row table holds (fills the padding word)
    RefArrayRow* m_rows;
    RValue* m_pOwner;   // the one value that may write in place; may be null
    int32_t m_visited;  // visit stamp of the text conversion
    int32_t m_rowCount;
};

// An object that a kind-3 value may own: releasing the value deletes it.
class QKOwnedObject {
public:
    virtual ~QKOwnedObject() = default;
};

struct RValue {
    union {
        double val;
        int32_t v32;
        int64_t v64;
        RefString* pRefString;
        RefArray* pRefArray;
        void* ptr;
        QKOwnedObject* pOwned;
        QKObjectBase* pObj;
    };
    uint32_t flags;
    uint32_t kind;

    // Operators for compiled code (Files/Code/RValue_Operators.cpp).  The left
    // value's kind decides the arithmetic; a failed operation reports through
    // ScriptError and leaves the value unchanged.
    RValue& operator+=(const RValue& rhs);
    RValue& operator+=(int rhs);
    RValue& operator+=(double rhs);
    RValue& operator+=(const char* rhs);
    RValue& operator-=(const RValue& rhs);
    RValue& operator*=(const RValue& rhs);
    RValue& operator/=(const RValue& rhs);
    RValue& operator++();
    RValue& operator--();
    // The postfix forms return a counted copy of the old value: release it.
    RValue operator++(int);
    RValue operator--(int);
};
static_assert(sizeof(RValue) == 16, "RValue must stay 16 bytes");
static_assert(sizeof(RefArrayRow) == 16, "a row stays {length, items} plus padding");

inline uint32_t RValue_Kind(const RValue& v) { return v.kind & KIND_MASK; }
// Kinds 1..4 must be released before being overwritten or discarded.
inline bool RValue_IsReleasable(const RValue& v) { return ((v.kind - 1) & KIND_MASK) < 4; }

void RValue_Free(RValue* v);
void RefString_Release(RefString* s);

// The inline release step used before every overwrite: the value becomes
// undefined with flags 0.
inline void RValue_Release(RValue* v)
{
    if (RValue_IsReleasable(*v)) RValue_Free(v);
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
    v->v64 = 0;
}

// Copy-construction into storage that holds nothing: the whole payload is
// copied (whole pointers on this target); a string or array record gains a
// reference, and an ownerless array takes the destination as its owner.
inline void RValue_Copy(RValue* dest, const RValue* src)
{
    dest->v64 = src->v64;
    dest->flags = src->flags;
    dest->kind = src->kind;
    switch (src->kind & KIND_MASK) {
    case VALUE_STRING:
        if (src->pRefString) src->pRefString->m_refCount++;
        break;
    case VALUE_ARRAY:
        if (RefArray* a = src->pRefArray) {
            a->m_refCount++;
            if (!a->m_pOwner) a->m_pOwner = dest;
        }
        break;
    default:
        break;
    }
}

// Nothing when both are the same value; otherwise release, then copy.
inline void RValue_Assign(RValue* dest, const RValue* src)
{
    if (dest == src) return;
    RValue_Release(dest);
    RValue_Copy(dest, src);
}

// Moves a value into storage that holds nothing, without touching counts; an
// array owned by the source is handed to the destination.  The source is left
// undefined.  Use it instead of copying the 16 bytes of a value that may own.
inline void RValue_Move(RValue* dest, RValue* src)
{
    dest->v64 = src->v64;
    dest->flags = src->flags;
    dest->kind = src->kind;
    if ((src->kind & KIND_MASK) == VALUE_ARRAY && src->pRefArray && src->pRefArray->m_pOwner == src)
        src->pRefArray->m_pOwner = dest;
    src->v64 = 0;
    src->flags = 0;
    src->kind = VALUE_UNDEFINED;
}
inline void RValue_Destroy(RValue* v)
{
    if (RValue_IsReleasable(*v)) RValue_Free(v);
}
// A new string record with one reference that takes over `text`, a
// memory-manager block of `len` bytes and a NUL (null: a record without text).
RefString* RefString_Taking(char* text, size_t len);
// A new string record holding a copy of `text` (null: a record without text).
RefString* RefString_Copy(const char* text);
// A new string record holding `a` followed by `b` (null counts as empty).
RefString* RefString_Concat(const char* a, const char* b);
// Release, then a string value that takes over the record's reference.
void RValue_SetStringRecord(RValue* v, RefString* s);
void RValue_SetString(RValue* v, const char* text);
void RValue_InitString(RValue* v, const char* text);
// Release, then a string holding a copy of the first `len` bytes of `text`.
void RValue_SetStringLength(RValue* v, const char* text, size_t len);

inline void RValue_SetUndefined(RValue* v) { RValue_Release(v); }
inline void RValue_SetReal(RValue* v, double d)
{
    RValue_Release(v);
    v->kind = VALUE_REAL;
    v->val = d;
}
inline void RValue_SetInt32(RValue* v, int32_t i)
{
    RValue_Release(v);
    v->kind = VALUE_INT32;
    v->v32 = i;
}
inline void RValue_SetInt64(RValue* v, int64_t i)
{
    RValue_Release(v);
    v->kind = VALUE_INT64;
    v->v64 = i;
}
inline void RValue_SetBool(RValue* v, bool b)
{
    RValue_Release(v);
    v->kind = VALUE_BOOL;
    v->val = b ? 1.0 : 0.0;
}
inline void RValue_SetPtr(RValue* v, void* p)
{
    RValue_Release(v);
    v->kind = VALUE_PTR;
    v->ptr = p;
}

inline RValue RValue_MakeUndefined()
{
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    return v;
}
inline RValue RValue_MakeReal(double d)
{
    RValue v;
    v.val = d;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}
inline RValue RValue_MakeInt32(int32_t i)
{
    RValue v;
    v.v64 = 0;
    v.v32 = i;
    v.flags = 0;
    v.kind = VALUE_INT32;
    return v;
}
inline RValue RValue_MakeInt64(int64_t i)
{
    RValue v;
    v.v64 = i;
    v.flags = 0;
    v.kind = VALUE_INT64;
    return v;
}
inline RValue RValue_MakeBool(bool b)
{
    RValue v;
    v.val = b ? 1.0 : 0.0;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return v;
}
inline RValue RValue_MakePtr(void* p)
{
    RValue v;
    v.ptr = p;
    v.flags = 0;
    v.kind = VALUE_PTR;
    return v;
}

// The scratch value that each compiled game unit keeps for the results of
// the script and built-in calls it makes: undefined from static
// initialisation, released when the program ends.
struct RValueStatic {
    RValue value;
    RValueStatic() : value(RValue_MakeUndefined()) {}
    ~RValueStatic() { RValue_Destroy(&value); }
    RValueStatic(const RValueStatic&) = delete;
    RValueStatic& operator=(const RValueStatic&) = delete;
};

char* String_Duplicate(const char* text);
char* String_Concat(const char* a, const char* b);

RefArray* RefArray_Create(RValue* owner);

// Thin wrappers of the memory manager used by the value code.
void* Memory_Alloc(size_t size);
void* Memory_Realloc(void* block, size_t size);
void Memory_Free(void* block);
