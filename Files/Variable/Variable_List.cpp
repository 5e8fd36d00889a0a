/*
 * Keeps variable records (a key, a value and a hash) in a fixed array of buckets chained through
 * m_pNext, where the bucket is the hash masked by kBucketCount - 1. Records are never deleted:
 * removal and Clear hand them to a runner-wide free pool linked through m_pPoolNext, and Take
 * reuses them before allocating. Records can be keyed by an instance-variable id, a name string or
 * any value, and each lookup matches its own key form. Serialise writes each id as its name, and
 * Load maps names back to ids.
 */
#include "Files/Variable/Variable_List.h"

#include <cinttypes>
#include <cmath>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Buffer/Buffer_Record.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

// When true, GetValue on an absent id gives the unset sentinel and returns false instead of a real
// 0 and true.
bool g_UnsetVariableOption = false;

namespace {

// The runner-wide free pool.  Main thread only.
RVariable* g_poolHead = nullptr;
// g_poolFree counts the records waiting in the pool; g_poolMade counts every record Variable_Make
// has allocated, and nothing shown decreases it.
int g_poolFree = 0;
int g_poolMade = 0;

void SetUndefined(RValue* v)
{
    v->v64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNDEFINED;
}

// The pool's head is reused first. Its key and value are already undefined because GiveBack or
// Variable_Make left them so; only the links need clearing.
RVariable* Take()
{
    RVariable* r = g_poolHead;
    if (r) {
        g_poolHead = r->m_pPoolNext;
        --g_poolFree;
    } else {
        r = Variable_Make();
    }
    r->m_pNext = nullptr;
    r->m_pPoolNext = nullptr;
    return r;
}

// The caller must already have unlinked the record, because GiveBack overwrites m_pNext. Releasing
// and then setting undefined leaves a pooled record holding no references.
void GiveBack(RVariable* r)
{
    RValue_Release(&r->m_key);
    RValue_Release(&r->m_value);
    SetUndefined(&r->m_key);
    SetUndefined(&r->m_value);
    r->m_pNext = nullptr;
    r->m_pPoolNext = g_poolHead;
    g_poolHead = r;
    ++g_poolFree;
}

// The hash is the caller's choice: SetValue passes id masked and Load passes id itself. Add masks
// again, so both land in the same bucket, and FindById ignores m_hash.
RVariable* NewById(int32_t id, int32_t hash)
{
    RVariable* r = Take();
    r->m_key = RValue_MakeInt32(id);
    r->m_value = RValue_MakeReal(0.0);
    r->m_hash = hash;
    return r;
}

const char* InstanceName(int32_t id) { return Code_Variable_GetName(nullptr, VARIABLE_SCOPE_SELF, id); }

// The id of an instance-variable name: its slot in the instance-name table
// (scoped game data) or in the one user-name table, plus 100000; -1 unknown.
int32_t InstanceIdOfName(const char* name)
{
    if (Code_Variable_IsScoped()) {
        int slot = Code_Variable_FindInstance(name);
        return slot < 0 ? -1 : VARIABLE_ID_USER + slot;
    }
    return Code_Variable_FindExisting(name);
}

constexpr int kDumpLimit = 30;

}  // namespace

RVariable* Variable_Make()
{
    RVariable* r = new RVariable;
    r->m_pNext = nullptr;
    r->m_pPoolNext = nullptr;
    SetUndefined(&r->m_key);
    SetUndefined(&r->m_value);
    r->m_hash = 0;
    ++g_poolMade;
    return r;
}

int Variable_PoolFreeCount() { return g_poolFree; }
int Variable_PoolMadeCount() { return g_poolMade; }

RVariable* Variable_NewByName(const char* name)
{
    RVariable* r = Take();
    SetUndefined(&r->m_key);
    RValue_InitString(&r->m_key, name);
    // The name's CRC32, taken as int32_t, is the same hash Find computes, so FindHashed can reject
    // records by hash before comparing strings.
    r->m_hash = int32_t(CRC32_String(name));
    r->m_value = RValue_MakeReal(0.0);
    return r;
}

RVariable* Variable_NewByKey(const RValue* key)
{
    RVariable* r = Take();
    // The value is left as the pool or Variable_Make left it: undefined.
    RValue_Copy(&r->m_key, key);
    r->m_hash = RValue_HashKey(&r->m_key);
    return r;
}

// Fills an existing record; it neither takes one from the pool nor adds it to any list.
void Variable_NewWithValue(RVariable* record, const RValue* key, const RValue* value)
{
    RValue_Copy(&record->m_key, key);
    RValue_Copy(&record->m_value, value);
    record->m_hash = RValue_HashKey(&record->m_key);
}

// --- CVariableList ----------------------------------------------------------

CVariableList::CVariableList() : m_count(0)
{
    for (RVariable*& b : m_buckets) b = nullptr;
}

CVariableList::~CVariableList() { Clear(); }

void CVariableList::Add(RVariable* record)
{
    // Pushes at the bucket head with no duplicate check, so a newer record with an equal key is
    // found before the older one.
    RVariable*& head = m_buckets[record->m_hash & (kBucketCount - 1)];
    record->m_pNext = head;
    head = record;
    ++m_count;
}

RVariable* CVariableList::Find(const char* name) const
{
    if (!name) return nullptr;
    return FindHashed(name, int32_t(CRC32_String(name)));
}

RVariable* CVariableList::FindHashed(const char* name, int32_t hash) const
{
    for (RVariable* r = m_buckets[hash & (kBucketCount - 1)]; r; r = r->m_pNext) {
        // Buckets also hold id- and value-keyed records, so only string keys with a matching hash
        // reach strcmp.
        if (r->m_hash != hash || r->m_key.kind != VALUE_STRING) continue;
        const RefString* s = r->m_key.pRefString;
        if (s && s->m_pString && strcmp(s->m_pString, name) == 0) return r;
    }
    return nullptr;
}

RVariable* CVariableList::FindByValue(const RValue* key) const
{
    int32_t hash = RValue_HashKey(key);
    for (RVariable* r = m_buckets[hash & (kBucketCount - 1)]; r; r = r->m_pNext)
        if (r->m_hash == hash && CompareValues(&r->m_key, key, DsPrecision) == 0) return r;
    return nullptr;
}

RVariable* CVariableList::FindById(int32_t id) const
{
    // Matches on the key's v32 alone, with no hash or kind check.
    for (RVariable* r = m_buckets[id & (kBucketCount - 1)]; r; r = r->m_pNext)
        if (r->m_key.v32 == id) return r;
    return nullptr;
}

void CVariableList::SetValue(int32_t id, int32_t index, const RValue* value)
{
    g_ArrayIndexFlag = false;
    RVariable* r = FindById(id);
    if (!r) {
        // A new record starts as real 0, and the indexed write then goes into that value.
        r = NewById(id, id & (kBucketCount - 1));
        Add(r);
    }
    RValue_SetWithIndex(&r->m_value, value, index);
}

bool CVariableList::GetValue(int32_t id, int32_t index, RValue* out) const
{
    g_ArrayIndexFlag = false;
    g_NoInstanceFlag = false;
    if (RVariable* r = FindById(id)) return RValue_GetWithIndex(out, &r->m_value, index);
    // An absent id is not an error: out becomes real 0 and true, or the unset sentinel and false
    // when g_UnsetVariableOption is on.
    RValue_Release(out);
    out->kind = VALUE_REAL;
    if (g_UnsetVariableOption) {
        out->val = VARIABLE_UNSET_SENTINEL;
        return false;
    }
    out->val = 0.0;
    return true;
}

void CVariableList::Remove(RVariable* record)
{
    if (!record) return;
    // Walks the link pointers so that a head record and a middle record unlink alike. A record not
    // found in its bucket still goes to the pool, and m_count is left unchanged.
    for (RVariable** link = &m_buckets[record->m_hash & (kBucketCount - 1)]; *link; link = &(*link)->m_pNext) {
        if (*link == record) {
            *link = record->m_pNext;
            --m_count;
            break;
        }
    }
    GiveBack(record);
}

void CVariableList::Clear()
{
    for (RVariable*& head : m_buckets) {
        RVariable* r = head;
        while (r) {
            // next is saved first because GiveBack clears m_pNext.
            RVariable* next = r->m_pNext;
            GiveBack(r);
            r = next;
        }
        head = nullptr;
    }
    m_count = 0;
}

void CVariableList::Assign(const CVariableList* source)
{
    Clear();
    // The list is cleared before this check, so a null source, or this list itself, leaves it
    // empty.
    if (!source || source == this) return;
    for (RVariable* const head : source->m_buckets) {
        for (const RVariable* s = head; s; s = s->m_pNext) {
            RVariable* r = Take();
            // Copies keep the source hash, so each lands in the same bucket, but Add's head
            // insertion reverses the order within each bucket.
            RValue_Copy(&r->m_key, &s->m_key);
            RValue_Copy(&r->m_value, &s->m_value);
            r->m_hash = s->m_hash;
            Add(r);
        }
    }
}

void CVariableList::Serialise(IBuffer* buffer) const
{
    // Layout: an s32 count, then for each record its name from the self-scope table followed by
    // its serialised value.
    BufferRecord_WriteS32(buffer, m_count);
    for (RVariable* const head : m_buckets) {
        for (const RVariable* r = head; r; r = r->m_pNext) {
            buffer->WriteString(InstanceName(r->m_key.v32));
            RValue_Serialise(&r->m_value, buffer);
        }
    }
}

bool CVariableList::Load(IBuffer* buffer)
{
    Clear();
    int32_t count;
    if (!BufferRecord_ReadS32(buffer, &count)) return false;
    // A zero or negative count loads as an empty list with success.
    if (count < 1) return true;
    // Mended: the count came from the save and was looped on unchecked.  Each
    // record takes at least a name terminator and a kind word.
    int64_t left = int64_t(buffer->m_Size) - buffer->m_Position;
    // For example, a count of 1000 needs at least 5000 unread bytes.
    if (int64_t(count) * 5 > left) {
        gMainConsole->Output("Load game: variable list of %d records does not fit the save\n", count);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        char* name = buffer->ReadString();
        if (!name) {
            Clear();
            return false;
        }
        int32_t id = InstanceIdOfName(name);
        bool ok;
        // The value of an unknown name is still deserialised into scratch, so the buffer position
        // stays on the next record.
        if (id < 0) {
            gMainConsole->Output("WARNING: Load game failed to find variable \"%s\"\n", name);
            RValue scratch = RValue_MakeUndefined();
            ok = RValue_Deserialise(&scratch, buffer);
            RValue_Release(&scratch);
        } else {
            RVariable* r = NewById(id, id);
            // NewById set a real 0; it is made undefined so RValue_Deserialise starts from an
            // empty value.
            SetUndefined(&r->m_value);
            ok = RValue_Deserialise(&r->m_value, buffer);
            if (ok)
                Add(r);
            else
                GiveBack(r);
        }
        MEM_FREE(name);
        if (!ok) {
            // Any failed read empties the list, so a failed load never leaves part of the records
            // behind.
            Clear();
            return false;
        }
    }
    return true;
}

void Variable_DumpValue(tagIConsole* console, const RValue* v)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_REAL: {
        double d = v->val;
        // Whole reals within int32 range print as integers: 3.0 prints "3", while 2.5 and 3e9
        // print with "%f".
        double r = std::nearbyint(d);
        if (d == r && std::fabs(r) < 2147483648.0)
            console->Output("%d", int32_t(r));
        else
            console->Output("%f", d);
        break;
    }
    case VALUE_STRING:
        console->Output("\"%s\"", v->pRefString && v->pRefString->m_pString ? v->pRefString->m_pString : "");
        break;
    case VALUE_ARRAY: {
        console->Output("{ ");
        const RefArray* a = v->pRefArray;
        int32_t rows = a ? a->m_rowCount : 0;
        // Nested arrays recurse. At most 30 rows, and 30 items per row, are printed, with " ... "
        // marking a cut.
        for (int32_t row = 0; row < rows && row < kDumpLimit; ++row) {
            console->Output("{ ");
            const RefArrayRow& r = a->m_rows[row];
            for (int32_t i = 0; i < r.length && i < kDumpLimit; ++i) {
                if (i > 0) console->Output(" ,");
                Variable_DumpValue(console, &r.items[i]);
            }
            if (r.length > kDumpLimit) console->Output(" ... ");
            console->Output("},  ");
        }
        if (rows > kDumpLimit) console->Output(" ... ");
        console->Output(" }");
        break;
    }
    case VALUE_PTR:
        console->Output("%p", v->ptr);
        break;
    case VALUE_UNDEFINED:
        console->Output("undefined");
        break;
    case VALUE_INT32:
        console->Output("%d", v->v32);
        break;
    case VALUE_INT64:
        console->Output("%" PRId64, v->v64);
        break;
    case VALUE_BOOL:
        console->Output("%s", v->val != 0.0 ? "true" : "false");
        break;
    case VALUE_UNSET:
        console->Output("unset");
        break;
    // Any other kind prints nothing, leaving only the "name(id) = " prefix on the line.
    default:
        break;
    }
}

void CVariableList::Dump(tagIConsole* console) const
{
    for (RVariable* const head : m_buckets) {
        for (const RVariable* r = head; r; r = r->m_pNext) {
            // Each line reads name(id) = value, with the name looked up from the key's v32 in the
            // self scope.
            console->Output("%s(%d) = ", InstanceName(r->m_key.v32), r->m_key.v32);
            Variable_DumpValue(console, &r->m_value);
            console->Output("\n");
        }
    }
}
