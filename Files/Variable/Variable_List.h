#pragma once
// Variable lists: a small hash table of variable records, each pairing a key
// (a name, a variable id or any other value) with a stored value.  A script
// object without slot storage keeps its variables here; in the script object
// model every object keeps its named properties here.
//
// 64 buckets, no rehashing.  Records are never given back to the system: a
// dropped record goes to one runner-wide free pool (with its key and value
// released) and is reused by the next record made.

#include <cstdint>

#include "Files/Code/RValue.h"

class IBuffer;
class tagIConsole;

struct RVariable {
    RVariable* m_pNext;      // next record of the same bucket
    RVariable* m_pPoolNext;  // next record while in the free pool
    RValue m_key;            // string (name), int32 (variable id) or any value
    RValue m_value;
    int32_t m_hash;          // the record lives in bucket m_hash & 63
};

// The unset-variable option of the game's options: reading a variable-list
// entry that was never set gives 12,345,678.9 and false instead of 0 and true.
extern bool g_UnsetVariableOption;
constexpr double VARIABLE_UNSET_SENTINEL = 12345678.9;

class CVariableList {
public:
    static constexpr int kBucketCount = 64;

    CVariableList();
    virtual ~CVariableList();
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    // Links the record at the head of its bucket (no search for an equal key).
    void Add(RVariable* record);
    // The record whose key is the string `name` (text compared), or null.
    RVariable* Find(const char* name) const;
    // The same with the name's CRC-32 already computed.
    RVariable* FindHashed(const char* name, int32_t hash) const;
    // The record whose key compares equal to `key`, or null.
    RVariable* FindByValue(const RValue* key) const;
    // The record whose key holds the variable id (key kind not examined).
    RVariable* FindById(int32_t id) const;
    bool Contains(int32_t id) const { return FindById(id) != nullptr; }

    // Stores `value` (at the packed array index; ARRAY_INDEX_NONE for the whole
    // value) in the record of `id`, made when missing.  Clears the array-index
    // flag first.
    void SetValue(int32_t id, int32_t index, const RValue* value);
    // Reads the record of `id` into `out` (released first).  A missing record
    // gives real 0 and true, or 12,345,678.9 and false under the unset-variable
    // option.  Clears the array-index and no-instance flags first.
    bool GetValue(int32_t id, int32_t index, RValue* out) const;

    // Unlinks the record (when it is in its bucket) and returns it to the pool.
    void Remove(RVariable* record);
    // Every record back to the pool; all buckets empty, count 0.
    void Clear();
    // Becomes a copy of `source` (keys and values by the copy rule; each
    // bucket's chain comes out reversed).
    void Assign(const CVariableList* source);

    // Save form: s32 count, then per record (bucket 0..63, chain order) its
    // instance-variable name (string) and its value (stream form).
    void Serialise(IBuffer* buffer) const;
    // Reads the save form after emptying the list.  An unknown name prints
    // "WARNING: Load game failed to find variable \"%s\"" and skips its value.
    // A count that the bytes left cannot hold, or a value that does not read,
    // empties the list again and gives false.
    bool Load(IBuffer* buffer);
    // Diagnostic listing: "%s(%d) = " name and id, the value, "\n".
    void Dump(tagIConsole* console) const;

    int32_t Count() const { return m_count; }

    RVariable* m_buckets[kBucketCount];
    int32_t m_count;
};

// A record keyed by a copy of `name` (hash CRC-32 of the name), value real 0.
RVariable* Variable_NewByName(const char* name);
// A record keyed by a copy of `key` (hash RValue_HashKey); the caller stores
// the value.
RVariable* Variable_NewByKey(const RValue* key);
// Fills a record that holds nothing with copies of key and value.
void Variable_NewWithValue(RVariable* record, const RValue* key, const RValue* value);
// A record made with the system allocator, holding nothing (for
// Variable_NewWithValue).
RVariable* Variable_Make();

// Records in the free pool / ever made (for tests and diagnostics).
int Variable_PoolFreeCount();
int Variable_PoolMadeCount();

// Writes a value as the variable-list dump prints it (arrays: the first 30
// rows of the first 30 elements, " ... " for more).
void Variable_DumpValue(tagIConsole* console, const RValue* value);
