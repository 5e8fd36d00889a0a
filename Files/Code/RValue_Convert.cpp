#include "Files/Code/RValue_Convert.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/Buffer_Record.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Convert.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Code/RValue_Array.h"
#include "Platform/MemoryManager.h"

int32_t String_ToInt32(const char* text)
{
    if (!text) return 0;
    long long n = strtoll(text, nullptr, 10);
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return int32_t(n);
}

namespace {

inline const char* TextOf(const RValue* v) { return v->pRefString ? v->pRefString->m_pString : nullptr; }

// The first element that is not an array, following element [0][0] (made
// writable and created when missing) from array to array.  An array met again
// on the way (one that holds itself at [0][0]) has no such element: null,
// which the caller reports, where following it would never end.
const RValue* ScalarOf(const RValue* v)
{
    constexpr int kMaxDepth = 1024;
    const RefArray* seen[kMaxDepth];
    int count = 0;
    while ((v->kind & KIND_MASK) == VALUE_ARRAY) {
        if (const RefArray* a = v->pRefArray) {
            for (int i = 0; i < count; ++i)
                if (seen[i] == a) return nullptr;
            if (count == kMaxDepth) return nullptr;
            seen[count++] = a;
        }
        v = RValue_ArrayElementForWrite(const_cast<RValue*>(v), 0);
    }
    return v;
}

}  // namespace

double RValue_ToRealSlow(const RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    switch (k) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return v->val;
    case VALUE_STRING: {
        const char* t = TextOf(v);
        return t ? atof(t) : 0.0;
    }
    case VALUE_ARRAY:
        if (const RValue* e = ScalarOf(v)) return RValue_ToReal(e);
        ScriptError("REAL argument incorrect type %d", int(VALUE_ARRAY));
        return 0.0;
    case VALUE_INT32:
        return double(v->v32);
    case VALUE_INT64:
        return double(v->v64);
    case VALUE_UNDEFINED:
        return 0.0;
    case VALUE_UNSET:
        ScriptError("REAL argument is unset");
        return 0.0;
    default:
        ScriptError("REAL argument incorrect type %d", int(k));
        return 0.0;
    }
}

int32_t RValue_ToInt32Slow(const RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    switch (k) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_TruncInt32(v->val);
    case VALUE_STRING:
        return String_ToInt32(TextOf(v));
    case VALUE_ARRAY:
        if (const RValue* e = ScalarOf(v)) return RValue_ToInt32(e);
        ScriptError("I32 argument incorrect type %d", int(VALUE_ARRAY));
        return 0;
    case VALUE_INT32:
        return v->v32;
    case VALUE_INT64:
        return int32_t(uint32_t(uint64_t(v->v64)));
    case VALUE_PTR:
        return int32_t(uint32_t(reinterpret_cast<uintptr_t>(v->ptr)));
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_UNSET:
        ScriptError("I32 argument is unset");
        return 0;
    default:
        ScriptError("I32 argument incorrect type %d", int(k));
        return 0;
    }
}

int64_t RValue_ToInt64Slow(const RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    switch (k) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_TruncInt64(v->val);
    case VALUE_STRING: {
        const char* t = TextOf(v);
        return t ? strtoll(t, nullptr, 10) : 0;
    }
    case VALUE_ARRAY:
        if (const RValue* e = ScalarOf(v)) return RValue_ToInt64(e);
        ScriptError("I64 argument incorrect type %d", int(VALUE_ARRAY));
        return 0;
    case VALUE_INT32:
        return v->v32;
    case VALUE_INT64:
        return v->v64;
    case VALUE_PTR:
        return int64_t(reinterpret_cast<uintptr_t>(v->ptr));  // zero-extended: the whole pointer
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_UNSET:
        ScriptError("I64 argument is unset");
        return 0;
    default:
        ScriptError("I64 argument incorrect type %d", int(k));
        return 0;
    }
}

bool RValue_ToBoolSlow(const RValue* v)
{
    uint32_t k = v->kind & KIND_MASK;
    switch (k) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return Real_TruncInt32(v->val) > 0;
    case VALUE_STRING:
        return String_ToInt32(TextOf(v)) > 0;
    case VALUE_ARRAY:
        if (const RValue* e = ScalarOf(v)) return RValue_ToBool(e);
        ScriptError("I32 argument incorrect type %d", int(VALUE_ARRAY));
        return false;
    case VALUE_INT32:
        return v->v32 > 0;
    case VALUE_INT64:
        return int32_t(uint32_t(uint64_t(v->v64))) > 0;
    case VALUE_PTR:
        return reinterpret_cast<intptr_t>(v->ptr) > 0;
    case VALUE_UNDEFINED:
        return false;
    case VALUE_UNSET:
        ScriptError("I32 argument is unset");
        return false;
    default:
        ScriptError("I32 argument incorrect type %d", int(k));
        return false;
    }
}

intptr_t RValue_ToPointer(const RValue* v)
{
    // Numbers and texts name 32-bit handles: their low 32 bits, sign-extended
    // so that -1 stays -1.  Pointer values keep the whole pointer.
    auto low32 = [](int64_t n) { return intptr_t(int32_t(uint32_t(uint64_t(n)))); };
    uint32_t k = v->kind & KIND_MASK;
    switch (k) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return low32(Real_TruncInt64(v->val));
    case VALUE_STRING: {
        const char* t = TextOf(v);
        return t ? low32(strtoll(t, nullptr, 16)) : 0;
    }
    case VALUE_ARRAY:
        if (const RValue* e = ScalarOf(v)) return RValue_ToPointer(e);
        ScriptError("PTR argument incorrect type %d", int(VALUE_ARRAY));
        return 0;
    case VALUE_INT32:
        return v->v32;
    case VALUE_INT64:
        return low32(v->v64);
    case VALUE_PTR:
        return reinterpret_cast<intptr_t>(v->ptr);
    case VALUE_UNDEFINED:
        return 0;
    case VALUE_UNSET:
        ScriptError("PTR argument is unset");
        return 0;
    default:
        ScriptError("PTR argument incorrect type %d", int(k));
        return 0;
    }
}

int32_t RValue_HashKey(const RValue* v)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL:
        return Real_TruncInt32(v->val);
    case VALUE_STRING:
        return v->pRefString ? int32_t(CRC32_String(v->pRefString->m_pString)) : 0;
    case VALUE_ARRAY:
        return v->pRefArray ? int32_t(uint32_t(reinterpret_cast<uintptr_t>(v->pRefArray->m_rows))) : 0;
    case VALUE_UNDEFINED:
        return v->v64 == 0 ? 0 : v->v32;
    case VALUE_INT64:
        return int32_t(uint32_t(uint64_t(v->v64)));
    case VALUE_UNSET:
        ScriptError("HASH argument is unset");
        return v->v32;
    default:
        return v->v32;  // the first 4 bytes of the payload
    }
}

// --- Text -----------------------------------------------------------------------

namespace {

// Visit stamps of the conversion under way.  Every call counts; the outermost
// call opens a new epoch (the counter's new value).  Arrays stamped at or
// above the epoch are not expanded again, so cyclic and repeated structures
// end.
//
// After the outermost call the stamps it left are cleared again (a second
// walk over the arrays it expanded), and the counter restarts before it can
// overflow: a counter left to wrap after 2^31 conversions would take stale
// stamps for fresh ones and print unvisited arrays as empty.
int32_t g_visitCounter = 0;
int32_t g_visitDepth = 0;
// Nesting of object texts (a toString that converts its own object).
constexpr int32_t kObjectTextDepth = 32;
int32_t g_visitEpoch = 1;
bool g_visitStamped = false;
constexpr int32_t kVisitCounterLimit = INT32_MAX - (1 << 24);

void ClearStamps(const RValue* v)
{
    if ((v->kind & KIND_MASK) != VALUE_ARRAY || !v->pRefArray) return;
    RefArray* a = v->pRefArray;
    if (a->m_visited == 0) return;
    a->m_visited = 0;
    for (int32_t r = 0; r < a->m_rowCount; ++r) {
        const RefArrayRow& row = a->m_rows[r];
        for (int32_t i = 0; i < row.length; ++i) ClearStamps(&row.items[i]);
    }
}

void Put(char** pos, char** buffer, int32_t* capacity, const char* text, size_t n)
{
    size_t used = *buffer ? size_t(*pos - *buffer) : 0;
    size_t needed = used + n + 1;
    if (!*buffer || needed > size_t(*capacity)) {
        size_t cap = size_t(*capacity) * 2;
        if (cap < needed + 1) cap = needed + 1;
        *buffer = static_cast<char*>(Memory_Realloc(*buffer, cap));
        *capacity = int32_t(cap);
        *pos = *buffer + used;
    }
    memcpy(*pos, text, n);
    *pos += n;
    **pos = '\0';
}

inline void PutText(char** pos, char** buffer, int32_t* capacity, const char* text)
{
    Put(pos, buffer, capacity, text, strlen(text));
}

// Reals print as integers when they are integral (NaN too: its truncation is
// the smallest int64, as the processor gives it), otherwise with 2 decimals.
int FormatReal(char* out, size_t size, double d)
{
    int64_t i = Real_TruncInt64(d);
    if (std::isnan(d) || double(i) == d) return snprintf(out, size, "%" PRId64, i);
    return snprintf(out, size, "%.2f", d);
}

void AppendTextInner(char** pos, char** buffer, int32_t* capacity, const RValue* v)
{
    char scratch[512];
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: {
        int n = FormatReal(scratch, sizeof scratch, v->val);
        Put(pos, buffer, capacity, scratch, size_t(n));
        break;
    }
    case VALUE_STRING: {
        const char* t = TextOf(v);
        Put(pos, buffer, capacity, t ? t : "", t ? strlen(t) : 0);
        break;
    }
    case VALUE_ARRAY: {
        PutText(pos, buffer, capacity, "{ ");
        RefArray* a = v->pRefArray;
        if (a && a->m_visited < g_visitEpoch) {
            a->m_visited = g_visitCounter;
            g_visitStamped = true;
            for (int32_t r = 0; r < a->m_rowCount; ++r) {
                PutText(pos, buffer, capacity, "{ ");
                // Re-read the row each time: an item's conversion may not
                // change this array, but stay safe against it growing.
                for (int32_t i = 0; i < a->m_rows[r].length; ++i) {
                    if (i > 0) PutText(pos, buffer, capacity, ",");
                    RValue_AppendText(pos, buffer, capacity, &a->m_rows[r].items[i]);
                }
                PutText(pos, buffer, capacity, " }, ");
            }
        }
        PutText(pos, buffer, capacity, " }");
        break;
    }
    case VALUE_PTR: {
        int n = snprintf(scratch, 256, "%p", v->ptr);
        Put(pos, buffer, capacity, scratch, size_t(n));
        break;
    }
    case VALUE_INT32: {
        int n = snprintf(scratch, 256, "%d", v->v32);
        Put(pos, buffer, capacity, scratch, size_t(n));
        break;
    }
    case VALUE_INT64: {
        int n = snprintf(scratch, 256, "%" PRId64, v->v64);
        Put(pos, buffer, capacity, scratch, size_t(n));
        break;
    }
    case VALUE_BOOL:
        PutText(pos, buffer, capacity, v->val != 0.0 ? "1" : "0");
        break;
    case VALUE_UNDEFINED:
        PutText(pos, buffer, capacity, "undefined");
        break;
    case VALUE_OBJECT: {
        if (!v->pObj) {
            PutText(pos, buffer, capacity, "null");
            break;
        }
        // A script object prints through its callable "toString" property
        // (an object without one, or whose call gives no string, adds
        // nothing).  A toString that prints its own object again stops here.
        if (g_visitDepth > kObjectTextDepth) break;
        RValue method = RValue_MakeUndefined();
        JS_GetProperty(v->pObj, &method, "toString");
        if (JS_IsCallable(&method)) {
            RValue text = RValue_MakeUndefined();
            JS_CallFunctionValue(v->pObj, &text, &method, 0, nullptr);
            if ((text.kind & KIND_MASK) == VALUE_STRING && text.pRefString && text.pRefString->m_pString)
                PutText(pos, buffer, capacity, text.pRefString->m_pString);
            RValue_Release(&text);
        }
        RValue_Release(&method);
        break;
    }
    case VALUE_UNSET:
        ScriptError("STRING argument is unset");
        break;
    default:
        break;  // vec3, vec4, matrix, accessor, null, iterator: no text
    }
}

}  // namespace

void RValue_AppendText(char** pos, char** buffer, int32_t* capacity, const RValue* v)
{
    bool outermost = g_visitDepth == 0;
    if (outermost && g_visitCounter >= kVisitCounterLimit) g_visitCounter = 0;
    if (g_visitCounter < INT32_MAX) ++g_visitCounter;  // saturates inside a huge conversion
    if (outermost) {
        g_visitEpoch = g_visitCounter;
        g_visitStamped = false;
    }
    ++g_visitDepth;
    if (!*buffer) Put(pos, buffer, capacity, "", 0);
    AppendTextInner(pos, buffer, capacity, v);
    --g_visitDepth;
    if (outermost && g_visitStamped) ClearStamps(v);
}

char* TextBuilder_Reserve(TextBuilder* b, int32_t n)
{
    if (b->capacity - b->length - 1 < n) {
        int64_t cap = int64_t(b->capacity ? b->capacity : n) * 3 / 2;
        if (cap < int64_t(n) + b->length) cap = (int64_t(n) + b->length) * 3 / 2;
        // The 3/2 growth alone can leave no byte for the NUL (capacity 0 and
        // n of 1 give 1): always keep room for the text and its terminator.
        if (cap < int64_t(n) + b->length + 1) cap = int64_t(n) + b->length + 1;
        char* fresh = static_cast<char*>(Memory_Alloc(size_t(cap)));
        if (b->data) {
            memcpy(fresh, b->data, size_t(b->capacity));
            Memory_Free(b->data);
        } else {
            fresh[0] = '\0';
        }
        b->data = fresh;
        b->capacity = int32_t(cap);
    }
    return b->data + b->length;
}

void TextBuilder_AppendString(TextBuilder* b, const char* text)
{
    if (!text) return;
    size_t len = strlen(text);
    // The text may be the builder's own (appending it to itself): keep its
    // offset across the reallocation.
    ptrdiff_t inside = -1;
    if (b->data && text >= b->data && text < b->data + b->capacity) inside = text - b->data;
    char* end = TextBuilder_Reserve(b, int32_t(len));
    if (inside >= 0) text = b->data + inside;
    memmove(end, text, len);
    end[len] = '\0';
    b->length += int32_t(len);
}

void TextBuilder_AppendValue(TextBuilder* b, const RValue* v)
{
    // Plain numbers and strings need no scratch block; they read the same.
    char scratch[512];
    switch (v->kind & KIND_MASK) {
    case VALUE_STRING:
        TextBuilder_AppendString(b, TextOf(v) ? TextOf(v) : "");
        return;
    case VALUE_REAL:
        FormatReal(scratch, sizeof scratch, v->val);
        TextBuilder_AppendString(b, scratch);
        return;
    case VALUE_INT32:
        snprintf(scratch, sizeof scratch, "%d", v->v32);
        TextBuilder_AppendString(b, scratch);
        return;
    default:
        break;
    }
    int32_t capacity = 256;
    char* buffer = static_cast<char*>(Memory_Alloc(size_t(capacity)));
    buffer[0] = '\0';
    char* pos = buffer;
    RValue_AppendText(&pos, &buffer, &capacity, v);
    int32_t len = int32_t(pos - buffer);
    char* end = TextBuilder_Reserve(b, len + 1);
    memcpy(end, buffer, size_t(len) + 1);
    b->length += len;
    Memory_Free(buffer);
}

void TextBuilder_Free(TextBuilder* b)
{
    if (b->data) Memory_Free(b->data);
    b->data = nullptr;
    b->capacity = 0;
    b->length = 0;
}

// --- Stream form ----------------------------------------------------------------

namespace {

// The arrays being written, innermost first: an array met again on its own
// path (an array that holds itself) is written as an array with no rows,
// where the recursion would otherwise never end.
struct SerialisePath {
    const RefArray* array;
    const SerialisePath* up;
};

void Serialise(const RValue* v, IBuffer* b, const SerialisePath* path)
{
    BufferRecord_WriteS32(b, int32_t(v->kind));
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL:
        BufferRecord_Write(b, eBuffer_F64, v->val);
        break;
    case VALUE_STRING:
        b->WriteString(TextOf(v));
        break;
    case VALUE_ARRAY: {
        const RefArray* a = v->pRefArray;
        bool cyclic = false;
        for (const SerialisePath* p = path; p && a; p = p->up)
            if (p->array == a) cyclic = true;
        if (!a || cyclic) {
            BufferRecord_WriteS32(b, 0);
            break;
        }
        SerialisePath here{a, path};
        BufferRecord_WriteS32(b, a->m_rowCount);
        for (int32_t r = 0; r < a->m_rowCount; ++r) {
            BufferRecord_WriteS32(b, a->m_rows[r].length);
            for (int32_t i = 0; i < a->m_rows[r].length; ++i) Serialise(&a->m_rows[r].items[i], b, &here);
        }
        break;
    }
    default:
        break;
    }
}

// Deeper nesting than this is taken for a corrupt stream (it would otherwise
// be able to exhaust the stack).
constexpr int kMaxNesting = 1024;

// A count read from the stream: each counted thing takes at least 4 bytes.
bool ReadCount(IBuffer* b, int32_t* out)
{
    if (!BufferRecord_ReadS32(b, out)) return false;
    int64_t left = int64_t(b->m_Size) - b->m_Position;
    return *out >= 0 && int64_t(*out) * 4 <= left;
}

bool Deserialise(RValue* v, IBuffer* b, int depth)
{
    int32_t kindWord;
    if (!BufferRecord_ReadS32(b, &kindWord)) return false;
    uint32_t kind = uint32_t(kindWord);
    if (kind & ~KIND_MASK) return false;  // the upper 8 bits are always zero
    v->v64 = 0;
    v->flags = 0;
    v->kind = kind;
    switch (kind) {
    case VALUE_REAL: {
        RValue r = RValue_MakeReal(0.0);
        if (b->Read(eBuffer_F64, &r) != 0) return false;
        v->val = r.val;
        return true;
    }
    case VALUE_STRING: {
        v->pRefString = nullptr;
        RValue r = RValue_MakeReal(0.0);
        // A text cut off before its terminator reads as far as the data goes
        // and leaves the position past the end: a truncated stream.
        if (b->Read(eBuffer_String, &r) != 0 || (r.kind & KIND_MASK) != VALUE_STRING ||
            b->m_Position > b->m_UsedSize) {
            RValue_Release(&r);
            return false;
        }
        RValue_Release(v);
        RValue_Move(v, &r);
        return true;
    }
    case VALUE_ARRAY: {
        v->pRefArray = nullptr;
        if (depth >= kMaxNesting) return false;
        RefArray* a = RefArray_Create(v);
        v->pRefArray = a;
        int32_t rows;
        if (!ReadCount(b, &rows)) return false;
        RefArray_EnsureRows(a, rows);
        for (int32_t r = 0; r < rows; ++r) {
            int32_t length;
            if (!ReadCount(b, &length)) return false;
            RefArray_EnsureRowLength(a, r, length);
            for (int32_t i = 0; i < length; ++i)
                if (!Deserialise(&a->m_rows[r].items[i], b, depth + 1)) return false;
        }
        return true;
    }
    default:
        return true;
    }
}

}  // namespace

void RValue_Serialise(const RValue* v, IBuffer* buffer) { Serialise(v, buffer, nullptr); }

bool RValue_Deserialise(RValue* v, IBuffer* buffer)
{
    if (Deserialise(v, buffer, 0)) return true;
    RValue_Release(v);  // whatever was built so far holds only valid values
    return false;
}
