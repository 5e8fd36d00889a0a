#pragma once
// ds_map: values keyed by values.  A map has a bucket count (4096 unless the
// game asks otherwise) that fixes its iteration order: a pair's bucket is its
// key hash AND (buckets - 1), and the pairs come bucket by bucket and, within
// a bucket, in insertion order (find_first/find_next, write, copy, JSON).
//
// That count is an order, not an allocation: a map holds its pairs in one
// list kept in that order.  An empty map holds nothing else; a map of up to
// 16 pairs an open-addressed block of 16 or 32 slots; a larger one a table
// that doubles as the map grows, up to a slot per bucket (each slot covers a
// run of buckets, a run of the list, which is where a new pair goes), and a
// chained lookup index that doubles with the pairs.
//
// Key hash: a string the CRC-32 of its text (no text hashes like ""); the
// reference kinds (array, pointer, vectors, object, matrix, accessor) the
// CRC-32 of their 8 payload bytes; undefined and unset 0; every other kind
// the CRC-32 of the 8 bytes of the value as a real.  So real 3, int32 3 and
// int64 3 are one key, and bool true is the key 1.
//
// Keys match when their hashes are equal and the keys themselves are equal:
// the reference kinds (and null, iterator and unset) by identity, strings by
// their bytes, everything else with CompareValues at DsPrecision.
//
// The C builders at the end are what the rest of the runner uses to post
// asynchronous results and information maps.

#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue.h"

class CStream;

// A pair: its neighbours in iteration order, the next pair of its lookup
// chain (while the map has a lookup index) and its key hash.
struct CDS_MapNode {
    CDS_MapNode* m_pPrev;
    CDS_MapNode* m_pNext;
    CDS_MapNode* m_pChain;
    uint32_t m_hash;
    uint32_t m_indexHash;  // the hash the lookup index files the pair by
    RValue m_key;
    RValue m_value;
};

// A slot of the table: the first and last pair of its run (null: none).
struct CDS_MapBucket {
    CDS_MapNode* m_pFirst;
    CDS_MapNode* m_pLast;
};

class CDS_Map {
public:
    static constexpr int kDefaultBuckets = 4096;
    // Bucket counts beyond this are taken as this many (the bucket array
    // alone would otherwise take gigabytes).
    static constexpr int kMaxBuckets = 1 << 22;

    explicit CDS_Map(int buckets = kDefaultBuckets);
    // Clear (nested containers destroyed), then the bucket array is freed.
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    static uint32_t KeyHash(const RValue* key);
    static bool KeysMatch(const RValue* stored, const RValue* key);

    // The pair of the key, or null.
    CDS_MapNode* Find(const RValue* key) const;
    // The pair of a string key given as text (null text: the empty text).
    CDS_MapNode* FindText(const char* key) const;
    bool Exists(const RValue* key) const { return Find(key) != nullptr; }

    // False and no change when the key is present; else a new pair of copies.
    bool Add(const RValue* key, const RValue* value);
    // Takes the two values over: moved into a new pair when the key is new
    // (true), released when it is present (false).  The sources end undefined.
    bool AddMove(RValue* key, RValue* value);
    // The same with a string key given as text; the value is taken over.
    bool AddText(const char* key, RValue* value);
    // True after overwriting the value of a present key; false after adding.
    bool Replace(const RValue* key, const RValue* value);
    // A present key gets a copy of the given key and of the value; a new key
    // is added.  oldValue (optional) receives the value before (a present
    // key) or the new value (a new key).
    void Set(const RValue* key, const RValue* value, RValue* oldValue = nullptr);
    // Removes the pair of the key; a container its value marks is kept.
    bool Delete(const RValue* key);

    // Keys in iteration order; null at the ends or for an absent key.
    const RValue* FindFirst() const;
    const RValue* FindLast() const;
    const RValue* FindNext(const RValue* key) const;
    const RValue* FindPrevious(const RValue* key) const;

    // Pairs in iteration order (null at the ends).
    CDS_MapNode* FirstNode() const;
    CDS_MapNode* LastNode() const;
    CDS_MapNode* NextNode(const CDS_MapNode* node) const;
    CDS_MapNode* PreviousNode(const CDS_MapNode* node) const;

    // Destroys the containers that values mark, then removes every pair.
    void Clear();
    // Removes every pair without destroying marked containers.
    void RemoveAll();
    // This map becomes a copy of the other one, its values without marks
    // (the copy owns no nested container; the containers this map's values
    // marked are not destroyed).
    void Copy(const CDS_Map* other);

    int Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // The bucket count of the iteration order (not what the map allocates).
    int BucketCount() const { return m_mask + 1; }
    // What the map allocates: its table's slots and its lookup index's
    // chains (0 while it has none: while it is empty or small).
    int TableSlots() const { return m_pBuckets ? int((uint32_t(m_mask) >> m_shift) + 1) : 0; }
    int IndexChains() const { return m_pIndex ? int(1u << m_indexBits) : 0; }
    // Whether the index has met keys that share their hash by the dozen and
    // files the pairs by a seeded hash of their bytes instead.
    bool IndexSeeded() const { return m_seeded; }

    // The stream form: int32 402, int32 pair count, then key and value of
    // every pair in iteration order (WriteValue).
    void WriteToStream(CStream* stream) const;
    // Empties the map, then reads the stream form (versions 401 and 402) at
    // the stream's position.  False, with the map left empty, for another
    // version or malformed data.
    bool ReadFromStream(CStream* stream);
    // The hex text of the stream form (a new memory-manager block).
    void WriteToString(char** text) const;
    // Empties the map, then reads a hex text or the old entry form.  False,
    // with the map left empty, when the text cannot be used.
    bool ReadFromString(const char* text);

    // Adds the string key with the text as a string when the text is not
    // null, else the real; false when the key is present.
    bool AddEntry(const char* key, double real, const char* text);

    // The collector's walk: every key, then its value.
    void Mark(uint8_t* buffer, int32_t length);

private:
    // The first pair of the hash whose key matches, searched in iteration
    // order; `match` decides whether a pair's key is the one sought.
    template <class Matches>
    CDS_MapNode* FindWith(uint32_t hash, Matches match) const;
    CDS_MapNode* FindHashed(uint32_t hash, const RValue* key) const;
    // Adds a pair at the end of its bucket, taking key and value over.
    CDS_MapNode* AppendMove(uint32_t hash, RValue* key, RValue* value);
    void Unlink(CDS_MapNode* node);
    void UnlinkFromTable(CDS_MapNode* node);
    // The small slots, 2^bits of them, filled from the list.
    void BuildSmall(int bits);
    bool ReadOldEntryForm(const char* text);

    uint32_t Bucket(uint32_t hash) const { return hash & uint32_t(m_mask); }
    uint32_t Slot(uint32_t hash) const { return Bucket(hash) >> m_shift; }
    uint32_t Chain(uint32_t hash) const { return (hash * 0x9E3779B1u) >> (32 - m_indexBits); }
    // The table with `slots` slots (a power of two, at most one per bucket),
    // its runs taken from the list.
    void BuildTable(uint32_t slots);
    // The lookup index with 2^bits chains, filled from the list.
    void BuildIndex(int bits);
    // The last pair of the runs before the slot (null: none).
    CDS_MapNode* LastBefore(uint32_t slot) const;
    // Puts the pair into the list after `after` (null: first).
    void LinkAfter(CDS_MapNode* node, CDS_MapNode* after);
    // Frees the table and the index (the pairs are gone already).
    void FreeTable();

    CDS_MapNode* m_pHead;  // the pairs in iteration order
    CDS_MapNode* m_pTail;
    // A small map's pairs, open-addressed: 2^m_smallBits slots, a pair at
    // the slot its hash picks or the next free one after it (null while the
    // map is empty or large).
    CDS_MapNode** m_pSmall;
    CDS_MapBucket* m_pBuckets;  // a large map's table (null while small)
    uint64_t* m_pOccupied;      // a bit per table slot whose run holds a pair
    CDS_MapNode** m_pIndex;     // a large map's lookup chains
    int32_t m_mask;   // buckets - 1
    int32_t m_shift;  // a table slot covers 2^shift buckets
    int32_t m_count;
    int32_t m_indexBits;
    int32_t m_smallBits;
    bool m_seeded;  // the index files pairs by the seeded hash of their keys
};

// --- Pool access and C builders ----------------------------------------------------

// The live map of an id, or null.
CDS_Map* DsMap_Get(int id);
// The map of an id, or null after "Data structure with index does not exist."
CDS_Map* DsMap_GetChecked(int id);

// A new map (iteration order of 4096 buckets) in the pool; its id.
int DsMap_Create();
// As ds_map_destroy: nested containers first, then the slot is emptied.
void DsMap_Destroy(int id);
void DsMap_Clear(int id);
// Add a string key (an existing key keeps its value); a bad id is reported.
void DsMap_AddInt(int id, const char* key, int32_t value);  // as a real
void DsMap_AddReal(int id, const char* key, double value);
void DsMap_AddInt64(int id, const char* key, int64_t value);
void DsMap_AddString(int id, const char* key, const char* text);  // null: a string without text
void DsMap_AddPointer(int id, const char* key, void* pointer);
// The back end of ds_map_add_list/_map and ds_map_replace_list/_map: the value
// must be a real with a kind word of exactly 0 naming a live list (mark
// DS_MARK_LIST) or map (DS_MARK_MAP).  Its kind word then becomes the mark
// (the caller's value too) and the pair is added, or replaced.  Gives 1 when
// added (replaced), 0 when not, -1 after "Invalid list index for value" or
// "Invalid map index for value".
int DsMap_AddMarked(CDS_Map* map, const RValue* key, RValue* value, uint32_t mark, bool replace);
// As ds_map_add_list: the value marks the list as owned by the map.
void DsMap_AddList(int id, const char* key, int listId);
// Add without reporting (the caller holds a live map); whether it was added.
// A bad id gives false.  Also handed to native libraries as callbacks.
bool DsMap_AddKeyReal(int id, const char* key, double value);
bool DsMap_AddKeyString(int id, const char* key, const char* text);
bool DsMap_AddRealKeyReal(int id, double key, double value);
bool DsMap_AddRealKeyString(int id, double key, const char* text);

// One entry of a result map: the value is the text when it is not null,
// else the real.
struct DsMapEntry {
    const char* key;
    double real;
    const char* text;
};
// A new map (of 4096 buckets) filled in entry order (a repeated key keeps its
// first value); its id.
int DsMap_CreateFromEntryArray(int count, const DsMapEntry* entries);
// The same with the entries as arguments: per entry a const char* key, a
// double and a const char* text (exactly these types).  The native callback
// form handed to extension libraries.
int DsMap_CreateFromEntries(int count, ...);
