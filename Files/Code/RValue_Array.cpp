#include "Files/Code/RValue_Array.h"

#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"

bool g_ArrayIndexFlag = false;
ArrayIndexDetails g_ArrayIndexDetails = {0, 0, 0, -1};
bool g_NoInstanceFlag = false;

namespace {

// Where a failed compiled-code access points instead of outside the array
// (the report returns only while errors are silenced or the game is ending).
RValue g_readScratch = {{0.0}, 0, VALUE_REAL};
RValue g_writeSink = {{0.0}, 0, VALUE_REAL};

RValue* ResetScratch(RValue* v)
{
    RValue_Release(v);
    v->kind = VALUE_REAL;
    v->val = 0.0;
    return v;
}

inline void SetRealZero(RValue* v)
{
    v->v64 = 0;
    v->flags = 0;
    v->kind = VALUE_REAL;
}

void SetIndexFlag(const RefArray* a, int32_t row, int32_t column)
{
    g_ArrayIndexFlag = true;
    g_ArrayIndexDetails.row = row;
    g_ArrayIndexDetails.column = column;
    g_ArrayIndexDetails.rowCount = a ? a->m_rowCount : 0;
    g_ArrayIndexDetails.rowLength = (a && row >= 0 && row < a->m_rowCount) ? a->m_rows[row].length : -1;
}

// Release-then-copy that stays sound when `src` lives inside what `dest`
// holds (reading a[0] into a): the copy is taken before the release.
inline void AssignSafe(RValue* dest, const RValue* src)
{
    if (dest == src) return;
    RValue tmp;
    RValue_Copy(&tmp, src);
    RValue_Release(dest);
    RValue_Move(dest, &tmp);
}

// Makes `v` a new empty array owned by `v`.
RefArray* MakeArray(RValue* v)
{
    RValue_Release(v);
    RefArray* a = RefArray_Create(v);
    v->pRefArray = a;
    v->kind = VALUE_ARRAY;
    v->flags = 0;
    return a;
}

// The record `v` may write to: its own when `v` owns it or holds the only
// reference; otherwise a private copy, dropping `v`'s share of the shared one.
RefArray* WritableArray(RValue* v)
{
    RefArray* a = v->pRefArray;
    if (a->m_pOwner == v || a->m_refCount == 1) return a;
    RefArray* c = RefArray_Copy(a, v);
    a->m_refCount--;  // was above 1: the other holders keep it alive
    v->pRefArray = c;
    return c;
}

}  // namespace

void RefArray_EnsureRows(RefArray* a, int32_t rows)
{
    if (rows <= a->m_rowCount) return;
    if (rows > a->m_rowCapacity) {
        int32_t cap = a->m_rowCapacity * 2;
        if (cap < rows) cap = rows;
        a->m_rows = static_cast<RefArrayRow*>(MEM_REALLOC(a->m_rows, size_t(cap) * sizeof(RefArrayRow)));
        a->m_rowCapacity = cap;
    }
    for (int32_t r = a->m_rowCount; r < rows; ++r) a->m_rows[r] = RefArrayRow{0, 0, nullptr};
    a->m_rowCount = rows;
}

void RefArray_EnsureRowLength(RefArray* a, int32_t row, int32_t length)
{
    RefArrayRow& r = a->m_rows[row];
    if (length <= r.length) return;
    if (length > r.capacity) {
        // Capacity doubles so that appending element after element costs
        // amortised constant time; the length is what scripts see.
        int32_t cap = r.capacity * 2;
        if (cap < length) cap = length;
        RValue* old = r.items;
        RValue* fresh = static_cast<RValue*>(MEM_REALLOC(old, size_t(cap) * sizeof(RValue)));
        if (old && fresh != old) {
            // The items moved: nested arrays owned by an item follow it, so
            // that the owner pointer never names freed memory (a later value
            // at that address would otherwise pass as the owner).
            uintptr_t base = reinterpret_cast<uintptr_t>(old);
            for (int32_t i = 0; i < r.length; ++i) {
                RValue& item = fresh[i];
                if ((item.kind & KIND_MASK) == VALUE_ARRAY && item.pRefArray &&
                    reinterpret_cast<uintptr_t>(item.pRefArray->m_pOwner) == base + uintptr_t(i) * sizeof(RValue))
                    item.pRefArray->m_pOwner = &item;
            }
        }
        r.items = fresh;
        r.capacity = cap;
    }
    for (int32_t i = r.length; i < length; ++i) SetRealZero(&r.items[i]);
    r.length = length;
}

RefArray* RefArray_Copy(const RefArray* a, RValue* owner)
{
    if (!a) return nullptr;
    RefArray* c = static_cast<RefArray*>(MEM_ALLOC(sizeof(RefArray), true));
    c->m_refCount = 1;
    c->m_pOwner = owner;
    c->m_visited = 0;
    c->m_rowCount = a->m_rowCount;
    c->m_rowCapacity = a->m_rowCount;
    c->m_rows = nullptr;
    if (a->m_rowCount > 0) {
        c->m_rows = static_cast<RefArrayRow*>(MEM_ALLOC(size_t(a->m_rowCount) * sizeof(RefArrayRow), true));
        for (int32_t r = 0; r < a->m_rowCount; ++r) {
            const RefArrayRow& src = a->m_rows[r];
            RefArrayRow& dst = c->m_rows[r];
            dst.length = src.length;
            dst.capacity = src.length;
            dst.items = nullptr;
            if (src.length > 0) {
                dst.items = static_cast<RValue*>(MEM_ALLOC(size_t(src.length) * sizeof(RValue), false));
                for (int32_t i = 0; i < src.length; ++i) RValue_Copy(&dst.items[i], &src.items[i]);
            }
        }
    }
    return c;
}

RValue* RValue_ArrayElementSlow(RValue* v, int32_t index)
{
    if ((v->kind & KIND_MASK) != VALUE_ARRAY || !v->pRefArray) {
        ScriptError("trying to index variable that is not an array");
        return v;
    }
    RefArray* a = v->pRefArray;
    if (!a->m_pOwner) a->m_pOwner = v;
    int32_t row = ArrayIndex_Row(index), column = ArrayIndex_Column(index);
    if (row < 0 || row >= a->m_rowCount) {
        ScriptError("first index out of bounds request %d maximum size is %d", row, a->m_rowCount);
        return ResetScratch(&g_readScratch);
    }
    RefArrayRow& r = a->m_rows[row];
    if (column < 0 || column >= r.length) {
        ScriptError("second index out of bounds request %d,%d maximum size is %d", row, column, a->m_rowCount);
        return ResetScratch(&g_readScratch);
    }
    return &r.items[column];
}

RValue* RValue_ArrayElementForWrite(RValue* v, int32_t index)
{
    RefArray* a;
    if ((v->kind & KIND_MASK) == VALUE_ARRAY && v->pRefArray)
        a = WritableArray(v);
    else
        a = MakeArray(v);
    int32_t row = ArrayIndex_Row(index), column = ArrayIndex_Column(index);
    if (row >= a->m_rowCount) RefArray_EnsureRows(a, row + 1);
    if (row < 0 || column < 0) {
        // A negative index has no element.  Compiled code stores through the
        // pointer it gets, so rather than handing back null (a crash on
        // a[-1] = v) the access is reported like an out-of-range read and the
        // write lands in a sink that belongs to no array.
        if (row < 0)
            ScriptError("first index out of bounds request %d maximum size is %d", row, a->m_rowCount);
        else
            ScriptError("second index out of bounds request %d,%d maximum size is %d", row, column,
                        a->m_rowCount);
        return ResetScratch(&g_writeSink);
    }
    RefArray_EnsureRowLength(a, row, column + 1);
    return &a->m_rows[row].items[column];
}

bool RValue_GetWithIndex(RValue* dest, RValue* src, int32_t index)
{
    bool isArray = (src->kind & KIND_MASK) == VALUE_ARRAY;
    if (index == ARRAY_INDEX_NONE) {
        if (isArray && src->pRefArray && !src->pRefArray->m_pOwner) src->pRefArray->m_pOwner = src;
        AssignSafe(dest, src);
        return true;
    }
    if (!isArray) {
        ScriptError("trying to index a variable which is not an array");
        AssignSafe(dest, src);
        return true;
    }
    RefArray* a = src->pRefArray;
    int32_t row = ArrayIndex_Row(index), column = ArrayIndex_Column(index);
    if (a) {
        if (!a->m_pOwner) a->m_pOwner = src;
        if (row >= 0 && row < a->m_rowCount && column >= 0 && column < a->m_rows[row].length) {
            AssignSafe(dest, &a->m_rows[row].items[column]);
            return true;
        }
    }
    SetIndexFlag(a, row, column);
    RValue_Release(dest);
    SetRealZero(dest);
    return false;
}

// Stores `*tmp` (moved, never copied again) at the index of the array that
// `arrayValue` holds.
static void ArraySetMove(RValue* arrayValue, RValue* tmp, int32_t index)
{
    MemoryManager::PushContext("Array Set Value");
    RefArray* a = arrayValue->pRefArray;
    int32_t row = ArrayIndex_Row(index), column = ArrayIndex_Column(index);
    if (row >= a->m_rowCount) RefArray_EnsureRows(a, row + 1);
    if (row < 0 || column < 0) {
        SetIndexFlag(a, row, column);
        RValue_Release(tmp);
    } else {
        RefArray_EnsureRowLength(a, row, column + 1);
        RValue* element = &a->m_rows[row].items[column];
        RValue_Release(element);
        RValue_Move(element, tmp);
    }
    MemoryManager::PopContext();
}

void RValue_ArraySetValue(RValue* arrayValue, const RValue* value, int32_t index)
{
    // The copy is taken first: `value` may live in the row that grows, or in
    // an element that the store releases.
    RValue tmp;
    RValue_Copy(&tmp, value);
    if ((arrayValue->kind & KIND_MASK) != VALUE_ARRAY || !arrayValue->pRefArray) MakeArray(arrayValue);
    ArraySetMove(arrayValue, &tmp, index);
}

void RValue_SetWithIndex(RValue* slot, const RValue* value, int32_t index)
{
    if (index == ARRAY_INDEX_NONE) {
        if (slot == value) return;
        if ((slot->kind & KIND_MASK) == VALUE_ARRAY && (value->kind & KIND_MASK) == VALUE_ARRAY &&
            value->pRefArray && !value->pRefArray->m_pOwner)
            value->pRefArray->m_pOwner = const_cast<RValue*>(value);
        AssignSafe(slot, value);
        return;
    }
    RValue tmp;
    RValue_Copy(&tmp, value);
    if ((slot->kind & KIND_MASK) == VALUE_ARRAY && slot->pRefArray) {
        RefArray* a = WritableArray(slot);
        if (!a->m_pOwner) a->m_pOwner = slot;
    } else {
        MakeArray(slot);
    }
    ArraySetMove(slot, &tmp, index);
}

int32_t RValue_ArrayRowCount(const RValue* v)
{
    if ((v->kind & KIND_MASK) != VALUE_ARRAY || !v->pRefArray) return 0;
    return v->pRefArray->m_rowCount;
}

int32_t RValue_ArrayRowLength(const RValue* v, int32_t row)
{
    if ((v->kind & KIND_MASK) != VALUE_ARRAY || !v->pRefArray) return -1;
    const RefArray* a = v->pRefArray;
    if (row < 0 || row >= a->m_rowCount) return -1;
    return a->m_rows[row].length;
}

int32_t RValue_ArrayLength(const RValue* v)
{
    int32_t n = RValue_ArrayRowLength(v, 0);
    return n < 0 ? 0 : n;
}

namespace {

template <class T>
void MakeRealArray(RValue* result, int n, const T* values)
{
    RValue_Release(result);
    *result = RValue_MakeUndefined();
    RefArray* a = MakeArray(result);
    if (n <= 0) return;
    RefArray_EnsureRows(a, 1);
    RefArray_EnsureRowLength(a, 0, n);
    RefArrayRow& row = a->m_rows[0];
    for (int i = 0; i < n; ++i) row.items[i] = RValue_MakeReal(double(values[i]));
}

}  // namespace

void make_real_array_result(RValue* result, int n, const double* values) { MakeRealArray(result, n, values); }
void make_real_array_result(RValue* result, int n, const float* values) { MakeRealArray(result, n, values); }

const RValue* RValue_ArrayRowOf(const RValue* v, int n)
{
    if ((v->kind & KIND_MASK) != VALUE_ARRAY || !v->pRefArray) return nullptr;
    const RefArray* a = v->pRefArray;
    if (a->m_rowCount < 1 || a->m_rows[0].length != n) return nullptr;
    return a->m_rows[0].items;
}
