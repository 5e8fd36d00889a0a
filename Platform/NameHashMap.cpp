/*
 * Maps text keys to int32 values in one calloc'd slot array, probing linearly from a home slot
 * taken from a 31-bit MurmurHash3 of the key. Insert, Remove and Find all go through Locate. A new
 * key then goes to Place, which may swap it with residents, and Remove closes the hole by shifting
 * later entries back. Grow places every entry again in a doubled array; positions wrap by masking,
 * so the capacity must be a power of two.
 */
#include "Platform/NameHashMap.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// r must stay within 1..31, because a shift by 32 is undefined.
inline uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

constexpr int32_t kDefaultCapacity = 128;

}  // namespace

uint32_t MurmurHash3_String(const char* text)
{
    if (!text) return 0;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(text);
    const size_t length = strlen(text);
    const uint32_t c1 = 0xCC9E2D51u, c2 = 0x1B873593u;
    uint32_t h = 0;
    const size_t blocks = length / 4;
    for (size_t i = 0; i < blocks; ++i) {
        uint32_t k;
        memcpy(&k, data + 4 * i, 4);  // little-endian target
        k *= c1;
        k = Rotl(k, 15);
        k *= c2;
        h ^= k;
        h = Rotl(h, 13);
        h = h * 5 + 0xE6546B64u;
    }
    const uint8_t* tail = data + 4 * blocks;
    uint32_t k = 0;
    // The one to three bytes after the last whole block: for a length of 7, bytes 4, 5 and 6 fall
    // through into k.
    switch (length & 3) {
        case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
        case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = Rotl(k, 15);
            k *= c2;
            h ^= k;
    }
    h ^= uint32_t(length);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

NameHashMap::NameHashMap(int32_t capacity) { Allocate(capacity); }

void NameHashMap::Allocate(int32_t capacity)
{
    m_capacity = capacity;
    m_mask = capacity - 1;
    m_count = 0;
    // With 128 slots the threshold is 102, so Insert grows when it finds 103 entries.
    m_growThreshold = int32_t(float(capacity) * 0.8f);
    m_entries = static_cast<Entry*>(calloc(size_t(capacity), sizeof(Entry)));
}

void NameHashMap::Free()
{
    free(m_entries);
    m_entries = nullptr;
    m_capacity = m_count = m_mask = m_growThreshold = 0;
}

void NameHashMap::Clear()
{
    if (!m_entries) return;
    memset(static_cast<void*>(m_entries), 0, size_t(m_capacity) * sizeof(Entry));
    m_count = 0;
    m_growThreshold = int32_t(float(m_capacity) * 0.8f);
}

// Robin Hood placement of an entry known not to be in the map: a resident
// nearer its home than the carried entry is to its own gives up its place and
// is carried on.
void NameHashMap::Place(Entry carried)
{
    int32_t pos = int32_t(carried.hash & uint32_t(m_mask));
    int32_t d = 0;
    for (;;) {
        Entry& e = m_entries[pos];
        if (e.hash == 0) {
            e = carried;
            ++m_count;
            return;
        }
        const int32_t resident = Distance(pos, e.hash);
        // A carried entry at distance 3 that meets a resident at distance 1 takes its slot, and
        // the resident travels on from distance 1.
        if (resident < d) {
            std::swap(e, carried);
            d = resident;
        }
        pos = (pos + 1) & m_mask;
        ++d;
    }
}

int32_t NameHashMap::Locate(const char* key, uint32_t hash) const
{
    if (!m_entries || !key) return -1;
    int32_t pos = int32_t(hash & uint32_t(m_mask));
    for (int32_t d = 0; d < m_capacity; ++d) {
        const Entry& e = m_entries[pos];
        // Had the key been here, Place would have put it ahead of any resident nearer its home, so
        // meeting such a resident proves the key absent.
        if (e.hash == 0 || d > Distance(pos, e.hash)) return -1;
        if (e.hash == hash && strcmp(e.key, key) == 0) return pos;
        pos = (pos + 1) & m_mask;
    }
    return -1;
}

void NameHashMap::Insert(const char* key, int32_t value)
{
    if (!key) return;
    if (!m_entries) Allocate(kDefaultCapacity);
    const uint32_t hash = HashOf(key);
    // The same text again only changes the entry (the new pointer replaces a
    // text its owner may free next).
    const int32_t at = Locate(key, hash);
    if (at >= 0) {
        m_entries[at].key = key;
        m_entries[at].value = value;
        return;
    }
    // Grows only for a new key and before placing it, so Place always finds a free slot.
    if (m_count > m_growThreshold) Grow();
    Place(Entry{key, value, hash});
}

void NameHashMap::Remove(const char* key)
{
    if (!key) return;
    const uint32_t hash = HashOf(key);
    int32_t pos = Locate(key, hash);
    if (pos < 0) return;
    // Backward shift: the entries after it move back while they are away
    // from their home.
    for (;;) {
        const int32_t next = (pos + 1) & m_mask;
        const Entry& e = m_entries[next];
        // An entry at its home slot must not move, so the shift stops there or at a free slot:
        // removing at 5, with a distance-1 entry at 6 and a home entry at 7, moves the entry at 6
        // to 5 and frees 6.
        if (e.hash == 0 || Distance(next, e.hash) == 0) break;
        m_entries[pos] = e;
        pos = next;
    }
    m_entries[pos] = Entry{nullptr, 0, 0};
    --m_count;
}

int32_t NameHashMap::Find(const char* key) const
{
    if (!key) return -1;
    const uint32_t hash = HashOf(key);
    const int32_t at = Locate(key, hash);
    return at >= 0 ? m_entries[at].value : -1;
}

void NameHashMap::Grow()
{
    Entry* old = m_entries;
    const int32_t oldCapacity = m_capacity;
    Allocate(oldCapacity > 0 ? oldCapacity * 2 : kDefaultCapacity);
    for (int32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash > 0) Place(old[i]);
    free(old);
}
