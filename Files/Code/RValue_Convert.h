#pragma once
// Conversions of values to numbers, truth values and text; the key under
// which variable lists file a value; the growable text of compiled string
// building; and the stream form in which values are saved.
//
// Conversions follow an array to its element [0][0] through the write
// accessor (a missing element is created as real 0, a shared array that the
// value does not own is copied first), so an array operand may change.
// Conversion errors go through ScriptError and then give 0 (false).

#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "Files/Code/RValue.h"

class IBuffer;

// --- Truncations with the processor's invalid-conversion results ------------
// NaN and values outside the range give the smallest integer, on every target.
inline int32_t Real_TruncInt32(double d)
{
    if (d > -2147483649.0 && d < 2147483648.0) return int32_t(d);
    return INT32_MIN;
}
// The same for a float: Real_TruncInt32(double(f)) for every f.  Every float
// outside (-2147483649, 2147483648) is also outside [-2147483648, 2147483647],
// which is where the processor's single conversion gives its invalid result,
// the smallest integer, as it does for NaN.
inline int32_t Real_TruncFloatInt32(float f)
{
#if defined(__SSE__)
    return _mm_cvtt_ss2si(_mm_set_ss(f));
#else
    return Real_TruncInt32(double(f));
#endif
}
inline int64_t Real_TruncInt64(double d)
{
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) return int64_t(d);
    return INT64_MIN;
}
// Two's-complement arithmetic that wraps instead of overflowing.
inline int32_t AddWrap32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t SubWrap32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t MulWrap32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int64_t AddWrap64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t SubWrap64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t MulWrap64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
// True for infinities and NaN (all exponent bits set).
inline bool Real_IsNotFinite(double d) { return !(d - d == 0.0); }

// Text to int32 as a 32-bit `long` would read it: base 10, saturating at the
// int32 range.  Null gives 0.
int32_t String_ToInt32(const char* text);

// --- Conversions -------------------------------------------------------------
double RValue_ToRealSlow(const RValue* v);
int32_t RValue_ToInt32Slow(const RValue* v);
int64_t RValue_ToInt64Slow(const RValue* v);
bool RValue_ToBoolSlow(const RValue* v);

inline double RValue_ToReal(const RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    if (k == VALUE_REAL || k == VALUE_BOOL) return v->val;
    if (k == VALUE_INT32) return double(v->v32);
    return RValue_ToRealSlow(v);
}
inline int32_t RValue_ToInt32(const RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    if (k == VALUE_INT32) return v->v32;
    if (k == VALUE_REAL || k == VALUE_BOOL) return Real_TruncInt32(v->val);
    return RValue_ToInt32Slow(v);
}
inline int64_t RValue_ToInt64(const RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    if (k == VALUE_INT64) return v->v64;
    if (k == VALUE_REAL || k == VALUE_BOOL) return Real_TruncInt64(v->val);
    return RValue_ToInt64Slow(v);
}
// Above 0 after truncation to int32: 0.7 is false, 1.0 true.
inline bool RValue_ToBool(const RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    if (k == VALUE_REAL || k == VALUE_BOOL) return Real_TruncInt32(v->val) > 0;
    return RValue_ToBoolSlow(v);
}
// A pointer-sized integer: the pointer itself for pointer values; numbers and
// texts (base 16) keep their low 32 bits, sign-extended.
intptr_t RValue_ToPointer(const RValue* v);

// The key of a value in the variable lists.
int32_t RValue_HashKey(const RValue* v);

// --- Text --------------------------------------------------------------------
// Appends the text of `v` at *pos inside the NUL-terminated block *buffer of
// *capacity bytes (from the memory manager; null with capacity 0 to start),
// growing the block when needed; *pos moves to the new end.
void RValue_AppendText(char** pos, char** buffer, int32_t* capacity, const RValue* v);

// The growable text of compiled string building.  Plain data: start it as
// {nullptr, 0, 0}; set length to 0 to reuse the block; free it with
// TextBuilder_Free.
struct TextBuilder {
    char* data;
    int32_t capacity;
    int32_t length;  // bytes used, without the terminating NUL
};

// Room for n more bytes (and the NUL); the current end of the text.
char* TextBuilder_Reserve(TextBuilder* b, int32_t n);
void TextBuilder_AppendString(TextBuilder* b, const char* text);
void TextBuilder_AppendValue(TextBuilder* b, const RValue* v);
// The text so far ("" before first use).
inline const char* TextBuilder_Text(const TextBuilder* b) { return b->data ? b->data : ""; }
void TextBuilder_Free(TextBuilder* b);

// --- Stream form ------------------------------------------------------------
// The kind word (s32), then real: f64; string: the text (type 11, null as a
// null text); array: row count, then per row its length and its items.
void RValue_Serialise(const RValue* v, IBuffer* buffer);
// Reads a value written by RValue_Serialise into `v`, which must hold
// nothing.  A truncated or corrupt stream gives false and leaves `v`
// undefined; nothing is leaked.
bool RValue_Deserialise(RValue* v, IBuffer* buffer);
