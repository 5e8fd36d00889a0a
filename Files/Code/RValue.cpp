/*
 * Reference-counted strings and arrays, released through one kind-driven free routine, plus the
 * string and array record constructors and plain memory helpers. Each string or array record
 * starts with one reference. RValue_Free drops the value's reference; at zero the record and its
 * contents are freed. Freeing an array releases each element, so nested arrays and strings are
 * released in turn.
 */
#include "Files/Code/RValue.h"

#include <cstring>

#include "Platform/MemoryManager.h"

// Null is ignored; the text and record are freed only when the count falls to zero or below.
void RefString_Release(RefString* s)
{
    if (!s) return;
    if (--s->m_refCount <= 0) {
        Memory_Free(s->m_pString);
        s->m_pString = nullptr;
        s->m_size = 0;
        MEM_FREE(s);
    }
}

// Only the first length items of each row are visited, since slots past length hold nothing.
static void RefArray_FreeContents(RefArray* a)
{
    for (int32_t r = 0; r < a->m_rowCount; ++r) {
        RefArrayRow& row = a->m_rows[r];
        for (int32_t i = 0; i < row.length; ++i) {
            RValue* item = &row.items[i];
            if (RValue_IsReleasable(*item)) RValue_Free(item);
            item->flags = 0;
            item->kind = VALUE_UNDEFINED;
            item->v64 = 0;
        }
        MEM_FREE(row.items);
    }
    MEM_FREE(a->m_rows);
    MEM_FREE(a);
}

// Only the payload is dropped here; the kind is left as is, so callers such as RValue_Release
// reset it afterwards.
void RValue_Free(RValue* v)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_STRING:
        if (v->pRefString) RefString_Release(v->pRefString);
        v->pRefString = nullptr;
        break;
    case VALUE_ARRAY: {
        RefArray* a = v->pRefArray;
        if (a) {
            // An owner pointer naming the released holder is cleared, so a later holder can claim
            // the array.
            if (a->m_pOwner == v) a->m_pOwner = nullptr;
            if (--a->m_refCount <= 0) RefArray_FreeContents(a);
            v->pRefArray = nullptr;
        }
        break;
    }
    case VALUE_PTR:
        // A pointer value deletes its object only when flagged as owning it.
        if ((v->flags & RVALUE_FLAG_OWNED) && v->pOwned) {
            delete v->pOwned;
            v->pOwned = nullptr;
        }
        break;
    default:
        break;
    }
}

// The record takes over text without copying it; the length is stored as 32 bits.
RefString* RefString_Taking(char* text, size_t len)
{
    RefString* s = static_cast<RefString*>(MEM_ALLOC(sizeof(RefString), false));
    s->m_pString = text;
    s->m_refCount = 1;
    s->m_size = int32_t(len);
    return s;
}

RefString* RefString_Copy(const char* text)
{
    if (!text) return RefString_Taking(nullptr, 0);
    size_t n = strlen(text);
    char* copy = static_cast<char*>(Memory_Alloc(n + 1));
    memcpy(copy, text, n + 1);
    return RefString_Taking(copy, n);
}

// "ab" with null gives a record of "ab" and size 2.
RefString* RefString_Concat(const char* a, const char* b)
{
    size_t na = a ? strlen(a) : 0, nb = b ? strlen(b) : 0;
    char* joined = static_cast<char*>(Memory_Alloc(na + nb + 1));
    if (na) memcpy(joined, a, na);
    if (nb) memcpy(joined + na, b, nb);
    joined[na + nb] = '\0';
    return RefString_Taking(joined, na + nb);
}

void RValue_SetStringRecord(RValue* v, RefString* s)
{
    RValue_Release(v);
    v->pRefString = s;
    v->kind = VALUE_STRING;
    v->flags = 0;
}

void RValue_SetString(RValue* v, const char* text)
{
    RValue_SetStringRecord(v, RefString_Copy(text));  // made first: text may live in v
}

void RValue_SetStringLength(RValue* v, const char* text, size_t len)
{
    char* copy = static_cast<char*>(Memory_Alloc(len + 1));
    if (len) memcpy(copy, text, len);
    copy[len] = '\0';
    RValue_SetStringRecord(v, RefString_Taking(copy, len));
}

// Only payload and kind are written, with nothing released, so this is only for storage that holds
// nothing.
void RValue_InitString(RValue* v, const char* text)
{
    v->pRefString = RefString_Copy(text);
    v->kind = VALUE_STRING;
}

// Null gives null; the copy comes from Memory_Alloc and is released with Memory_Free.
char* String_Duplicate(const char* text)
{
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* p = static_cast<char*>(Memory_Alloc(n + 1));
    memcpy(p, text, n + 1);
    return p;
}

// One null side yields a copy of the other; both null yields null.
char* String_Concat(const char* a, const char* b)
{
    if (!a) return String_Duplicate(b);
    if (!b) return String_Duplicate(a);
    size_t na = strlen(a), nb = strlen(b);
    char* p = static_cast<char*>(Memory_Alloc(na + nb + 1));
    memcpy(p, a, na);
    memcpy(p + na, b, nb + 1);
    return p;
}

RefArray* RefArray_Create(RValue* owner)
{
    // The record starts with no rows, and the owner is the one value that may write in place.
    RefArray* a = static_cast<RefArray*>(MEM_ALLOC(sizeof(RefArray), true));
    a->m_refCount = 1;
    a->m_rowCapacity = 0;
    a->m_rows = nullptr;
    a->m_pOwner = owner;
    a->m_visited = 0;
    a->m_rowCount = 0;
    return a;
}

void* Memory_Alloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }

void* Memory_Realloc(void* block, size_t size) { return MemoryManager::Realloc(block, size, __FILE__, __LINE__); }

void Memory_Free(void* block) { MemoryManager::Free(block); }
