#pragma once
// The record pools and id maps of the layer code.
//
// LayerElementPool<T>: a free list of records of one kind, linked through the
// records' own m_pNext / m_pPrev fields.  Taking from an empty pool first
// makes a batch of new records (memory manager, zero-filled, constructed with
// their pooled values) and doubles the batch size for next time; records are
// never given back to the system while the program runs, only pushed back
// onto their pool.  FromHead selects the end records are taken from (the
// layer pool takes from the head, element pools from the tail: the most
// recently pushed record in both cases, since records are pushed at that
// end).
//
// LayerList<T>: {head, tail, count} of records linked the same way, with the
// delete mode that Clear applies to every node.
//
// LayerIdMap<V>: int id -> V*, open addressing with Robin Hood linear
// probing, a power-of-two capacity (128 when made), grown to twice the size
// when an insertion finds more entries than 0.8 of the capacity.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Platform/MemoryManager.h"

// What LayerList::Clear does with each node.
enum LayerDeleteMode : int32_t {
    LAYER_DELETE_NONE = 0,     // nodes are left alone (someone else owns them)
    LAYER_DELETE_OBJECT = 1,   // destroyed and freed as objects of the pool's heap
    LAYER_DELETE_FREE = 2,     // destroyed and freed through the memory manager
    LAYER_DELETE_DESTROY = 3,  // the same, after their content was released
};

template <class T>
struct LayerList {
    T* m_pFirst = nullptr;
    T* m_pLast = nullptr;
    int32_t m_Count = 0;
    int32_t m_DeleteMode = LAYER_DELETE_OBJECT;

    // Appends at the tail.
    void Append(T* node)
    {
        node->m_pNext = nullptr;
        node->m_pPrev = m_pLast;
        if (m_pLast)
            m_pLast->m_pNext = node;
        else
            m_pFirst = node;
        m_pLast = node;
        ++m_Count;
    }
    // Inserts before `before` (at the tail when null).
    void InsertBefore(T* node, T* before)
    {
        if (!before) {
            Append(node);
            return;
        }
        node->m_pNext = before;
        node->m_pPrev = before->m_pPrev;
        if (before->m_pPrev)
            before->m_pPrev->m_pNext = node;
        else
            m_pFirst = node;
        before->m_pPrev = node;
        ++m_Count;
    }
    void Unlink(T* node)
    {
        if (node->m_pPrev)
            node->m_pPrev->m_pNext = node->m_pNext;
        else
            m_pFirst = static_cast<T*>(node->m_pNext);
        if (node->m_pNext)
            node->m_pNext->m_pPrev = node->m_pPrev;
        else
            m_pLast = static_cast<T*>(node->m_pPrev);
        node->m_pNext = node->m_pPrev = nullptr;
        --m_Count;
    }
    T* TakeFirst()
    {
        T* node = m_pFirst;
        if (node) Unlink(node);
        return node;
    }
    T* TakeLast()
    {
        T* node = m_pLast;
        if (node) Unlink(node);
        return node;
    }
    // Releases every node by the delete mode (`destroyContent` runs first on
    // each node in mode 3) and empties the list.
    template <class Fn>
    void Clear(Fn destroyContent)
    {
        T* node = m_pFirst;
        m_pFirst = m_pLast = nullptr;
        m_Count = 0;
        while (node) {
            T* next = static_cast<T*>(node->m_pNext);
            if (m_DeleteMode == LAYER_DELETE_DESTROY) destroyContent(node);
            if (m_DeleteMode != LAYER_DELETE_NONE) {
                node->~T();
                MEM_FREE(node);
            }
            node = next;
        }
    }
    void Clear()
    {
        Clear([](T*) {});
    }
};

template <class T, bool FromHead = false>
struct LayerElementPool {
    LayerList<T> m_Free;
    int32_t m_BatchSize = 0;  // records made by the next refill
    int32_t m_Made = 0;       // records made so far (tests, diagnostics)

    // `first` records are made by the first refill.
    void Init(int32_t first)
    {
        m_BatchSize = first > 0 ? first : 1;
        m_Free.m_DeleteMode = LAYER_DELETE_FREE;
    }
    bool Made() const { return m_BatchSize > 0; }

    T* Take()
    {
        if (m_BatchSize <= 0) Init(1);
        if (m_Free.m_Count == 0) {
            for (int32_t i = 0; i < m_BatchSize; ++i) {
                void* block = MEM_ALLOC(sizeof(T), true);
                T* record = new (block) T();
                Push(record);
            }
            m_Made += m_BatchSize;
            m_BatchSize *= 2;
        }
        return FromHead ? m_Free.TakeFirst() : m_Free.TakeLast();
    }
    // Gives a record back (the caller has reset it to its pooled values).
    void Push(T* record)
    {
        if (FromHead) {
            m_Free.InsertBefore(record, m_Free.m_pFirst);
        } else {
            m_Free.Append(record);
        }
    }
    // Frees every free record and marks the pool unmade.
    void FreeAll()
    {
        m_Free.Clear();
        m_BatchSize = 0;
        m_Made = 0;
    }
};

// --- Id map ----------------------------------------------------------------------------

// The integer hash the id maps mask (the slot maps of script objects use it
// too).
inline uint32_t IntKey_Hash(int32_t key) { return uint32_t(key) + 1u; }

template <class V>
class LayerIdMap {
public:
    struct Entry {
        int32_t key;
        V* value;
        uint32_t hash;  // 0: empty slot
    };

    static constexpr int32_t kInitialCapacity = 128;

    explicit LayerIdMap(int32_t capacity = kInitialCapacity) { Allocate(capacity); }
    ~LayerIdMap() { free(m_pEntries); }
    LayerIdMap(const LayerIdMap&) = delete;
    LayerIdMap& operator=(const LayerIdMap&) = delete;

    int32_t Capacity() const { return m_Capacity; }
    int32_t Count() const { return m_Count; }
    int32_t GrowLimit() const { return m_GrowLimit; }

    // The stored hash of a key.  Mended: the plain hash (key + 1) & 0x7FFFFFFF
    // is 0 -- the empty-slot mark -- for key -1 (and 0x7FFFFFFF), so such a
    // key was stored as an empty slot and lost; those keys get the top bit
    // instead, which leaves their home slot unchanged.
    static uint32_t HashOf(int32_t key)
    {
        uint32_t h = IntKey_Hash(key) & 0x7FFFFFFFu;
        return h ? h : 0x80000000u;
    }

    V* Find(int32_t key) const
    {
        uint32_t hash = HashOf(key);
        uint32_t slot = hash & m_Mask;
        for (int32_t dist = 0; dist <= m_Capacity; ++dist) {
            const Entry& e = m_pEntries[slot];
            if (e.hash == 0 || Distance(e.hash, slot) < uint32_t(dist)) return nullptr;
            if (e.hash == hash && e.key == key) return e.value;
            slot = (slot + 1) & m_Mask;
        }
        return nullptr;
    }

    // Robin Hood insertion; an existing key gets the new value.
    void Insert(int32_t key, V* value)
    {
        if (m_Count > m_GrowLimit) Grow();
        if (Place(key, value, HashOf(key))) ++m_Count;
    }

    // Backward-shift deletion; nothing for an absent key.
    void Remove(int32_t key)
    {
        uint32_t hash = HashOf(key);
        uint32_t slot = hash & m_Mask;
        for (uint32_t walked = 0; walked <= uint32_t(m_Capacity); ++walked) {
            Entry& e = m_pEntries[slot];
            if (e.hash == 0 || Distance(e.hash, slot) < walked) return;
            // Mended: the entry was matched on its hash alone, so removing one
            // key could remove another whose hash collides with it.
            if (e.hash == hash && e.key == key) {
                uint32_t hole = slot;
                for (;;) {
                    uint32_t next = (hole + 1) & m_Mask;
                    Entry& n = m_pEntries[next];
                    if (n.hash == 0 || Distance(n.hash, next) == 0) break;
                    m_pEntries[hole] = n;
                    hole = next;
                }
                m_pEntries[hole] = Entry{0, nullptr, 0};
                --m_Count;
                return;
            }
            slot = (slot + 1) & m_Mask;
        }
    }

    // Doubles the capacity and re-inserts every entry in old slot order.
    void Grow()
    {
        Entry* old = m_pEntries;
        int32_t oldCapacity = m_Capacity;
        Allocate(oldCapacity * 2);
        for (int32_t i = 0; i < oldCapacity; ++i)
            if (old[i].hash != 0) Place(old[i].key, old[i].value, old[i].hash);
        free(old);
    }

    // Empties the map; the capacity is kept.
    void Clear()
    {
        memset(m_pEntries, 0, size_t(m_Capacity) * sizeof(Entry));
        m_Count = 0;
    }

    // Calls fn(key, value) for every entry in slot order.
    template <class Fn>
    void ForEach(Fn fn) const
    {
        for (int32_t i = 0; i < m_Capacity; ++i)
            if (m_pEntries[i].hash != 0) fn(m_pEntries[i].key, m_pEntries[i].value);
    }

    // The slot a key sits in, or -1 (tests of the probing).
    int32_t SlotOf(int32_t key) const
    {
        for (int32_t i = 0; i < m_Capacity; ++i)
            if (m_pEntries[i].hash != 0 && m_pEntries[i].key == key) return i;
        return -1;
    }

private:
    uint32_t Distance(uint32_t hash, uint32_t slot) const
    {
        return (uint32_t(m_Capacity) + slot - (hash & m_Mask)) & m_Mask;
    }

    void Allocate(int32_t capacity)
    {
        // The entry arrays are private bookkeeping: system heap.
        m_pEntries = static_cast<Entry*>(calloc(size_t(capacity), sizeof(Entry)));
        if (!m_pEntries) abort();
        m_Capacity = capacity;
        m_Mask = uint32_t(capacity - 1);
        m_GrowLimit = int32_t(double(capacity) * 0.8);
    }

    // Places an entry; true when it is new, false when its key was there
    // (the value is replaced).  Mended: a key already present was counted
    // again, so the map grew early and its count drifted from its content.
    bool Place(int32_t key, V* value, uint32_t hash)
    {
        Entry cur{key, value, hash};
        uint32_t slot = hash & m_Mask;
        uint32_t dist = 0;
        bool placingOriginal = true;
        for (;;) {
            Entry& e = m_pEntries[slot];
            if (e.hash == 0) {
                e = cur;
                return true;
            }
            if (placingOriginal && e.hash == cur.hash && e.key == cur.key) {
                e.value = cur.value;
                return false;
            }
            uint32_t existing = Distance(e.hash, slot);
            if (existing < dist) {
                Entry displaced = e;
                e = cur;
                cur = displaced;
                dist = existing;
                // The entry being added is placed; what follows is an entry that
                // was already in the map, so no key match can come up for it.
                placingOriginal = false;
            }
            slot = (slot + 1) & m_Mask;
            ++dist;
        }
    }

    Entry* m_pEntries = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
    uint32_t m_Mask = 0;
    int32_t m_GrowLimit = 0;
};
