#pragma once
// Arrays behind array values: up to two dimensions, grown on demand by
// writes, shared by reference between values and copied only when a value
// that does not own a shared array writes to it (copy-on-write).
//
// An element is named by a packed index: row * 32000 + column, split by
// truncating division (so a negative index gives a negative row or column).
// ARRAY_INDEX_NONE names the whole value, not an element.

#include <cstdint>

#include "Files/Code/RValue.h"

constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;  // 0x80000000
constexpr int32_t ARRAY_ROW_STRIDE = 32000;

inline int32_t ArrayIndex_Pack(int32_t row, int32_t column)
{
    return int32_t(uint32_t(row) * uint32_t(ARRAY_ROW_STRIDE) + uint32_t(column));
}
inline int32_t ArrayIndex_Row(int32_t index) { return index / ARRAY_ROW_STRIDE; }
inline int32_t ArrayIndex_Column(int32_t index) { return index % ARRAY_ROW_STRIDE; }

// Access failure flags, shared with variable access and the bytecode engine.
// The accessors below set the array-index flag when an element access fails
// (with the details the caller's message needs); variable reads set the
// no-instance flag when their target named no instance.  Callers clear them
// before an access and word the error themselves.
struct ArrayIndexDetails {
    int32_t row;        // requested row
    int32_t column;     // requested column
    int32_t rowCount;   // rows of the array (0 when the value holds no record)
    int32_t rowLength;  // length of the requested row, -1 when there is no such row
};
extern bool g_ArrayIndexFlag;
extern ArrayIndexDetails g_ArrayIndexDetails;
extern bool g_NoInstanceFlag;

inline void Access_ClearFlags()
{
    g_ArrayIndexFlag = false;
    g_NoInstanceFlag = false;
}

// --- Accessors of compiled game code -----------------------------------------

RValue* RValue_ArrayElementSlow(RValue* v, int32_t index);

// The element for a read: nothing is created or copied.  A value that is not
// an array reports "trying to index variable that is not an array" and gives
// the value itself; an index out of range reports through ScriptError and
// gives a scratch real 0 (never a reference outside the array).
inline RValue* RValue_ArrayElement(RValue* v, int32_t index)
{
    if ((v->kind & KIND_MASK) == VALUE_ARRAY && v->pRefArray) {
        RefArray* a = v->pRefArray;
        int32_t row = ArrayIndex_Row(index), column = ArrayIndex_Column(index);
        if (a->m_pOwner && uint32_t(row) < uint32_t(a->m_rowCount)) {
            RefArrayRow& r = a->m_rows[row];
            if (uint32_t(column) < uint32_t(r.length)) return &r.items[column];
        }
    }
    return RValue_ArrayElementSlow(v, index);
}

// The element for a write (and for the numeric conversions, with index 0).
// A shared array that the value does not own is copied first; a value that is
// not an array becomes a new empty one; rows and columns grow as needed (new
// elements are real 0).  The caller overwrites the element by the value rules.
// A negative row or column reports through ScriptError and gives a scratch
// value whose content goes nowhere.
RValue* RValue_ArrayElementForWrite(RValue* v, int32_t index);

// --- Slot accessors of variable storage and the bytecode engine --------------

// Reads `src` (index ARRAY_INDEX_NONE: the whole value) into `dest`, which is
// released first.  An element out of range sets the array-index flag, makes
// `dest` real 0 and gives false.  Indexing a value that is not an array reports
// "trying to index a variable which is not an array" and copies the value.
bool RValue_GetWithIndex(RValue* dest, RValue* src, int32_t index);

// Writes `value` into `slot` (index ARRAY_INDEX_NONE: the whole slot), turning
// the slot into an array when an element is written.  A negative row or column
// sets the array-index flag and stores nothing.
void RValue_SetWithIndex(RValue* slot, const RValue* value, int32_t index);

// Stores a copy of `value` at the index of the array that `arrayValue` holds
// (the caller has made it writable).  Grows rows and columns as needed.
void RValue_ArraySetValue(RValue* arrayValue, const RValue* value, int32_t index);

// A new record with the same rows; items are copied by the value rules
// (strings and nested arrays shared and counted).  Null gives null.
RefArray* RefArray_Copy(const RefArray* a, RValue* owner);

// Sizes: the element count of row 0 (length of a one-dimensional array), the
// row count, and the length of a row (-1 for no such row); 0 for non-arrays.
int32_t RValue_ArrayLength(const RValue* v);
int32_t RValue_ArrayRowCount(const RValue* v);
int32_t RValue_ArrayRowLength(const RValue* v, int32_t row);

// Makes sure the array holds at least `rows` rows and row `row` at least
// `length` elements (used by code that sizes arrays up front).  The record
// must be writable through its holder.
void RefArray_EnsureRows(RefArray* a, int32_t rows);
void RefArray_EnsureRowLength(RefArray* a, int32_t row, int32_t length);

// Makes `result` (released first) a new one-row array of the n reals; the
// result of built-ins that answer a vector or matrix.
void make_real_array_result(RValue* result, int n, const double* values);
void make_real_array_result(RValue* result, int n, const float* values);
// Row 0 of an array value when it holds exactly n entries, else null.
const RValue* RValue_ArrayRowOf(const RValue* v, int n);
