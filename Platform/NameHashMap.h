#pragma once
// NameHashMap: the name index of a resource table, text -> int32, an
// open-addressing hash map with Robin Hood placement.
//
// An entry's hash is MurmurHash3_String of its key with the top bit cleared
// (hash 0 marks a free entry); its home is hash AND mask and its distance is
// (capacity + position - home) AND mask.  The capacity is a power of two; the
// map grows (doubling) before an insertion finds more than 80 percent of it
// in use.  A lookup stops as soon as its probe distance exceeds the
// resident's.
//
// Keys are not copied: the map holds the caller's text pointers, which must
// stay valid while they are in the map.  Two keys are the same key when
// their texts are equal (hashes alone never decide).  The entry array comes
// from the system's malloc, not the memory manager, so that a map can live
// in static storage from program start to program exit.

#include <cstdint>

// MurmurHash3 x86 32-bit with seed 0 over the text's bytes up to its
// terminating zero.
uint32_t MurmurHash3_String(const char* text);

class NameHashMap {
public:
    struct Entry {
        const char* key;
        int32_t value;
        uint32_t hash;  // 0: free
    };

    explicit NameHashMap(int32_t capacity = 128);
    ~NameHashMap() { Free(); }
    NameHashMap(const NameHashMap&) = delete;
    NameHashMap& operator=(const NameHashMap&) = delete;

    // Adds the key, or gives a key already present (equal text) the new value
    // and the new text pointer.
    void Insert(const char* key, int32_t value);
    // Nothing when the key is absent.
    void Remove(const char* key);
    // The value of the key, or -1.
    int32_t Find(const char* key) const;
    // Every entry free, same capacity.
    void Clear();
    // Doubles the capacity and places every entry again.
    void Grow();
    // Releases the entry array (the map is then empty with capacity 0 until
    // the next insertion, which makes a new array).
    void Free();

    int32_t Capacity() const { return m_capacity; }
    int32_t Count() const { return m_count; }

private:
    // The empty text hashes to 0, which marks a free entry: it takes 1.
    static uint32_t HashOf(const char* key)
    {
        const uint32_t hash = MurmurHash3_String(key) & 0x7FFFFFFFu;
        return hash ? hash : 1;
    }
    int32_t Distance(int32_t position, uint32_t hash) const
    {
        return int32_t((uint32_t(m_capacity) + uint32_t(position) - (hash & uint32_t(m_mask))) &
                       uint32_t(m_mask));
    }
    // The position of the key, or -1.
    int32_t Locate(const char* key, uint32_t hash) const;
    void Allocate(int32_t capacity);
    void Place(Entry carried);

    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_mask = 0;
    int32_t m_growThreshold = 0;
    Entry* m_entries = nullptr;
};
