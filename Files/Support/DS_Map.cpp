#include "Files/Support/DS_Map.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Object/Object_Base.h"
#include "Files/Support/CStream.h"
#include "Files/Support/DS_Values.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kMapVersion = 402;
constexpr int32_t kMapVersionOld = 401;

inline const char* StringText(const RValue* v)
{
    return v->pRefString ? v->pRefString->m_pString : nullptr;
}

// Kinds whose keys match only the same kind with the same payload.
inline bool IsIdentityKind(uint32_t k)
{
    switch (k) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_UNDEFINED:
        return false;
    default:
        return true;
    }
}

// The real a numeric key hashes as (kinds without a number hash as 0).
inline double KeyReal(const RValue* key)
{
    switch (key->kind & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
        return key->val;
    case VALUE_INT32:
        return double(key->v32);
    case VALUE_INT64:
        return double(key->v64);
    default:
        return 0.0;
    }
}

int64_t BytesLeft(const CStream* s)
{
    int64_t size = s->GetSize(), pos = s->GetPosition();
    return (pos >= 0 && pos < size) ? size - pos : 0;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A field of the old entry form: hex digit pairs, high nibble first.  False
// for an odd number of digits or a character that is not a digit.
bool DecodeHexField(const char* field, size_t length, std::string* bytes)
{
    if (length % 2 != 0) return false;
    bytes->clear();
    bytes->reserve(length / 2);
    for (size_t i = 0; i < length; i += 2) {
        int hi = HexDigit(field[i]), lo = HexDigit(field[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes->push_back(char(hi * 16 + lo));
    }
    return true;
}

// A field into a value: a string of its bytes, or a real whose 8 bytes it
// holds from the most significant down (a shorter field leaves the low bytes
// zero; more than 8 bytes is malformed).
bool DecodeOldField(const char* field, size_t length, bool isString, RValue* out)
{
    std::string bytes;
    if (!DecodeHexField(field, length, &bytes)) return false;
    if (isString) {
        RValue_SetStringLength(out, bytes.data(), bytes.size());
        return true;
    }
    if (bytes.size() > 8) return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < bytes.size(); ++i) bits |= uint64_t(uint8_t(bytes[i])) << (56 - 8 * i);
    double d;
    memcpy(&d, &bits, sizeof d);
    RValue_SetReal(out, d);
    return true;
}

}  // namespace

// --- Hashing and matching ----------------------------------------------------------------

namespace {

// The bytes a key is hashed by, given to one of two hashes: a string's
// text, a reference's pointer, a number's real value; no bytes (0) for
// undefined.
template <class TextHash, class BytesHash>
uint32_t HashKeyBytes(const RValue* key, TextHash text, BytesHash bytes)
{
    switch (key->kind & KIND_MASK) {
    case VALUE_STRING:
        return text(StringText(key));
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_MATRIX:
    case VALUE_ACCESSOR:
        return bytes(&key->v64, 8);
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return 0;
    default: {
        double d = KeyReal(key);
        return bytes(&d, 8);
    }
    }
}

}  // namespace

uint32_t CDS_Map::KeyHash(const RValue* key)
{
    return HashKeyBytes(
        key, [](const char* text) { return CRC32_String(text); },
        [](const void* bytes, size_t n) { return CRC32_Buffer(bytes, n); });
}

// The key itself is compared, not only its hash: two keys whose hashes
// collide are two pairs.  Reference kinds compare by identity, so the same
// array, pointer or object finds its pair again (CompareValues never calls
// two of them equal); strings by their bytes, a string without text as "".
namespace {
inline bool Match(const RValue* stored, const RValue* key)
{
    uint32_t ks = stored->kind & KIND_MASK, kk = key->kind & KIND_MASK;
    if (ks == VALUE_STRING && kk == VALUE_STRING) {
        const char* a = StringText(stored);
        const char* b = StringText(key);
        return strcmp(a ? a : "", b ? b : "") == 0;
    }
    if (IsIdentityKind(ks) || IsIdentityKind(kk)) return ks == kk && stored->v64 == key->v64;
    return CompareValues(stored, key, DsPrecision) == 0;
}
}  // namespace

bool CDS_Map::KeysMatch(const RValue* stored, const RValue* key) { return Match(stored, key); }

// --- The table ------------------------------------------------------------------------

namespace {

// Up to this many pairs a map keeps them in one small open-addressed block;
// past them it has a table (which starts with this many slots, or one per
// bucket when fewer, and doubles while the pairs outnumber twice its slots)
// and looks keys up through a chained index.
constexpr int32_t kSmallPairs = 16;
// A small map's slots: 16 for up to 8 pairs, then 32.
constexpr int kSmallBits = 4;

// The low bits of the key hash: a handful of pairs need no more mixing.
inline uint32_t SmallSlot(uint32_t hash, int bits) { return hash & ((uint32_t(1) << bits) - 1); }
// The index files pairs by their key hash, until a chain grows this long,
// which pairs of different hashes do not do at the index's load: then by a
// seeded hash of their bytes.
constexpr int kLongChain = 32;

int BitLength(uint32_t v)
{
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// The lookup index's own hash of the bytes that the key hash covers, mixed
// with a seed of the process: keys made to share a CRC-32 (which is linear,
// so such keys are easily made) still spread over the chains of a map that
// has met them.
uint64_t g_indexSeed = 0;

uint64_t IndexSeed()
{
    if (g_indexSeed == 0) {
        uint64_t seed = uint64_t(reinterpret_cast<uintptr_t>(&g_indexSeed)) ^ 0x2545F4914F6CDD1Dull;
        seed ^= uint64_t(time(nullptr)) * 0x9E3779B97F4A7C15ull;
        g_indexSeed = seed | 1;
    }
    return g_indexSeed;
}

inline uint64_t Mix(uint64_t h)
{
    h ^= h >> 31;
    h *= 0x7FB5D329728EA185ull;
    h ^= h >> 27;
    h *= 0x81DADEF4BC2DD44Dull;
    h ^= h >> 33;
    return h;
}

uint32_t IndexHashBytes(const void* bytes, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    uint64_t h = IndexSeed() ^ (uint64_t(n) * 0x9E3779B97F4A7C15ull);
    while (n >= 8) {
        uint64_t w;
        memcpy(&w, p, 8);
        h = Mix(h ^ w);
        p += 8;
        n -= 8;
    }
    uint64_t w = 0;
    memcpy(&w, p, n);
    h = Mix(h ^ w ^ (uint64_t(n) << 56));
    return uint32_t(h ^ (h >> 32));
}

uint32_t IndexHashText(const char* text) { return text ? IndexHashBytes(text, strlen(text)) : IndexHashBytes("", 0); }

// The same bytes as CDS_Map::KeyHash.
uint32_t IndexHash(const RValue* key) { return HashKeyBytes(key, IndexHashText, IndexHashBytes); }

}  // namespace

CDS_Map::CDS_Map(int buckets)
    : m_pHead(nullptr), m_pTail(nullptr), m_pSmall(nullptr), m_pBuckets(nullptr), m_pOccupied(nullptr),
      m_pIndex(nullptr), m_mask(0), m_shift(0), m_count(0), m_indexBits(0), m_smallBits(0), m_seeded(false)
{
    // A count below 1 would make the mask negative: such a map gets the
    // default bucket count.
    if (buckets < 1) buckets = kDefaultBuckets;
    if (buckets > kMaxBuckets) buckets = kMaxBuckets;
    m_mask = buckets - 1;
}

CDS_Map::~CDS_Map()
{
    Clear();
    FreeTable();
}

void CDS_Map::FreeTable()
{
    MEM_FREE(m_pSmall);
    m_pSmall = nullptr;
    m_smallBits = 0;
    MEM_FREE(m_pBuckets);
    MEM_FREE(m_pIndex);
    m_pBuckets = nullptr;
    m_pOccupied = nullptr;
    m_pIndex = nullptr;
    m_indexBits = 0;
    m_shift = 0;
    m_seeded = false;
}

void CDS_Map::BuildTable(uint32_t slots)
{
    int shift = BitLength(uint32_t(m_mask)) - BitLength(slots - 1);
    if (shift < 0) shift = 0;
    uint32_t count = (uint32_t(m_mask) >> shift) + 1;
    size_t words = (size_t(count) + 63) / 64;
    // One block: the slots, then the occupancy bits.
    MEM_FREE(m_pBuckets);
    m_pBuckets = static_cast<CDS_MapBucket*>(
        MEM_ALLOC(size_t(count) * sizeof(CDS_MapBucket) + words * sizeof(uint64_t), true));
    m_pOccupied = reinterpret_cast<uint64_t*>(m_pBuckets + count);
    m_shift = shift;
    for (CDS_MapNode* n = m_pHead; n; n = n->m_pNext) {
        uint32_t s = Slot(n->m_hash);
        CDS_MapBucket& b = m_pBuckets[s];
        if (!b.m_pFirst) {
            b.m_pFirst = n;
            m_pOccupied[s >> 6] |= uint64_t(1) << (s & 63);
        }
        b.m_pLast = n;
    }
}

void CDS_Map::BuildIndex(int bits)
{
    MEM_FREE(m_pIndex);
    m_pIndex = static_cast<CDS_MapNode**>(MEM_ALLOC(sizeof(CDS_MapNode*) << bits, true));
    m_indexBits = bits;
    // Filled from the last pair to the first, each put at the head of its
    // chain, so a chain keeps the pairs of one hash in iteration order.
    for (CDS_MapNode* n = m_pTail; n; n = n->m_pPrev) {
        CDS_MapNode*& head = m_pIndex[Chain(n->m_indexHash)];
        n->m_pChain = head;
        head = n;
    }
}

CDS_MapNode* CDS_Map::LastBefore(uint32_t slot) const
{
    // The nearest occupied slot below, a word of bits at a time.
    int64_t word = int64_t(slot >> 6);
    uint64_t bits = m_pOccupied[word] & ((uint64_t(1) << (slot & 63)) - 1);
    for (;;) {
        if (bits) {
            uint32_t s = uint32_t(word * 64 + 63 - __builtin_clzll(bits));
            return m_pBuckets[s].m_pLast;
        }
        if (--word < 0) return nullptr;
        bits = m_pOccupied[word];
    }
}

template <class Matches>
inline CDS_MapNode* CDS_Map::FindWith(uint32_t hash, Matches match) const
{
    // Pairs of one hash sit in insertion order along the probe, which
    // within one hash is the iteration order.
    const uint32_t last = (uint32_t(1) << m_smallBits) - 1;
    for (uint32_t at = SmallSlot(hash, m_smallBits);; at = (at + 1) & last) {
        CDS_MapNode* n = m_pSmall[at];
        if (!n) return nullptr;
        if (n->m_hash == hash && match(n)) return n;
    }
}

void CDS_Map::BuildSmall(int bits)
{
    MEM_FREE(m_pSmall);
    m_pSmall = static_cast<CDS_MapNode**>(MEM_ALLOC(sizeof(CDS_MapNode*) << bits, true));
    m_smallBits = bits;
    // Filed in iteration order, so that the pairs of one hash come along
    // their probe in that order.
    const uint32_t last = (uint32_t(1) << bits) - 1;
    for (CDS_MapNode* n = m_pHead; n; n = n->m_pNext) {
        uint32_t at = SmallSlot(n->m_hash, bits);
        while (m_pSmall[at]) at = (at + 1) & last;
        m_pSmall[at] = n;
    }
}

inline CDS_MapNode* CDS_Map::FindHashed(uint32_t hash, const RValue* key) const
{
    if (m_pSmall) return FindWith(hash, [key](const CDS_MapNode* n) { return Match(&n->m_key, key); });
    if (m_pIndex) {
        for (CDS_MapNode* n = m_pIndex[Chain(m_seeded ? IndexHash(key) : hash)]; n; n = n->m_pChain)
            if (n->m_hash == hash && Match(&n->m_key, key)) return n;
    }
    return nullptr;
}

CDS_MapNode* CDS_Map::Find(const RValue* key) const { return FindHashed(KeyHash(key), key); }

CDS_MapNode* CDS_Map::FindText(const char* key) const
{
    uint32_t hash = CRC32_String(key);
    if (!key) key = "";
    auto match = [key](const CDS_MapNode* n) {
        if ((n->m_key.kind & KIND_MASK) != VALUE_STRING) return false;
        const char* t = StringText(&n->m_key);
        return strcmp(t ? t : "", key) == 0;
    };
    if (m_pSmall) return FindWith(hash, match);
    if (m_pIndex) {
        for (CDS_MapNode* n = m_pIndex[Chain(m_seeded ? IndexHashText(key) : hash)]; n; n = n->m_pChain)
            if (n->m_hash == hash && match(n)) return n;
    }
    return nullptr;
}

void CDS_Map::LinkAfter(CDS_MapNode* node, CDS_MapNode* after)
{
    node->m_pPrev = after;
    node->m_pNext = after ? after->m_pNext : m_pHead;
    if (node->m_pNext)
        node->m_pNext->m_pPrev = node;
    else
        m_pTail = node;
    if (after)
        after->m_pNext = node;
    else
        m_pHead = node;
}

CDS_MapNode* CDS_Map::AppendMove(uint32_t hash, RValue* key, RValue* value)
{
    CDS_MapNode* node = static_cast<CDS_MapNode*>(MEM_ALLOC(sizeof(CDS_MapNode), false));
    node->m_hash = hash;
    RValue_Move(&node->m_key, key);
    RValue_Move(&node->m_value, value);
    node->m_indexHash = m_seeded ? IndexHash(&node->m_key) : hash;
    node->m_pChain = nullptr;
    const uint32_t bucket = Bucket(hash);

    if (!m_pBuckets && m_count == kSmallPairs) {
        // The small block is full: the table and the index take over.
        MEM_FREE(m_pSmall);
        m_pSmall = nullptr;
        m_smallBits = 0;
        BuildTable(uint32_t(kSmallPairs));
        BuildIndex(BitLength(uint32_t(kSmallPairs + 1)));
    }
    if (!m_pBuckets) {
        if (!m_pSmall) BuildSmall(kSmallBits);
        // After the last pair of its bucket or of a bucket before it.
        CDS_MapNode* after = m_pTail;
        while (after && Bucket(after->m_hash) > bucket) after = after->m_pPrev;
        LinkAfter(node, after);
        ++m_count;
        // At most half the slots are taken.
        if (m_count > (1 << m_smallBits) / 2) {
            BuildSmall(m_smallBits + 1);
        } else {
            const uint32_t last = (uint32_t(1) << m_smallBits) - 1;
            uint32_t at = SmallSlot(hash, m_smallBits);
            while (m_pSmall[at]) at = (at + 1) & last;
            m_pSmall[at] = node;
        }
        return node;
    }

    // The new pair goes after the last pair of its bucket or of a bucket
    // before it: the last pair of its slot's run that is not of a later
    // bucket, else the last pair of the runs before.
    const uint32_t slot = bucket >> m_shift;
    CDS_MapBucket& b = m_pBuckets[slot];
    CDS_MapNode* after;
    if (b.m_pLast) {
        after = b.m_pLast;
        while (after && Slot(after->m_hash) == slot && Bucket(after->m_hash) > bucket) after = after->m_pPrev;
    } else {
        after = LastBefore(slot);
    }
    LinkAfter(node, after);
    if (!b.m_pFirst) {
        b.m_pFirst = b.m_pLast = node;
        m_pOccupied[slot >> 6] |= uint64_t(1) << (slot & 63);
    } else {
        if (!after || Slot(after->m_hash) != slot) b.m_pFirst = node;
        if (after == b.m_pLast) b.m_pLast = node;
    }
    ++m_count;

    if (m_pIndex) {
        CDS_MapNode** link = &m_pIndex[Chain(node->m_indexHash)];
        int length = 0;
        for (; *link; ++length) link = &(*link)->m_pChain;
        *link = node;
        if (length >= kLongChain && !m_seeded) {
            m_seeded = true;
            for (CDS_MapNode* n = m_pHead; n; n = n->m_pNext) n->m_indexHash = IndexHash(&n->m_key);
            BuildIndex(m_indexBits);
        }
    }
    // Growth: the table doubles while it has fewer slots than buckets and
    // than half the pairs; the index keeps at least a chain per pair.
    const uint32_t slots = (uint32_t(m_mask) >> m_shift) + 1;
    if (m_shift > 0 && uint32_t(m_count) > 2 * slots) BuildTable(slots * 2);
    if (m_count > (1 << m_indexBits) && m_indexBits < 30) BuildIndex(m_indexBits + 1);
    return node;
}

void CDS_Map::Unlink(CDS_MapNode* node)
{
    if (!m_pBuckets) {
        // The slots are filed again without it (a handful of pairs).
        memset(m_pSmall, 0, sizeof(CDS_MapNode*) << m_smallBits);
    } else {
        UnlinkFromTable(node);
    }
    if (node->m_pPrev)
        node->m_pPrev->m_pNext = node->m_pNext;
    else
        m_pHead = node->m_pNext;
    if (node->m_pNext)
        node->m_pNext->m_pPrev = node->m_pPrev;
    else
        m_pTail = node->m_pPrev;
    --m_count;
    if (!m_pBuckets) {
        const uint32_t last = (uint32_t(1) << m_smallBits) - 1;
        for (CDS_MapNode* n = m_pHead; n; n = n->m_pNext) {
            uint32_t at = SmallSlot(n->m_hash, m_smallBits);
            while (m_pSmall[at]) at = (at + 1) & last;
            m_pSmall[at] = n;
        }
    }
}

void CDS_Map::UnlinkFromTable(CDS_MapNode* node)
{
    const uint32_t slot = Slot(node->m_hash);
    CDS_MapBucket& b = m_pBuckets[slot];
    if (b.m_pFirst == node && b.m_pLast == node) {
        b.m_pFirst = b.m_pLast = nullptr;
        m_pOccupied[slot >> 6] &= ~(uint64_t(1) << (slot & 63));
    } else if (b.m_pFirst == node) {
        b.m_pFirst = node->m_pNext;
    } else if (b.m_pLast == node) {
        b.m_pLast = node->m_pPrev;
    }
    CDS_MapNode** link = &m_pIndex[Chain(node->m_indexHash)];
    while (*link && *link != node) link = &(*link)->m_pChain;
    if (*link) *link = node->m_pChain;
}
bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    uint32_t hash = KeyHash(key);
    if (FindHashed(hash, key)) return false;
    RValue k, v;
    RValue_Copy(&k, key);
    RValue_Copy(&v, value);
    AppendMove(hash, &k, &v);
    return true;
}

bool CDS_Map::AddMove(RValue* key, RValue* value)
{
    uint32_t hash = KeyHash(key);
    if (FindHashed(hash, key)) {
        RValue_Release(key);
        RValue_Release(value);
        return false;
    }
    AppendMove(hash, key, value);
    return true;
}

bool CDS_Map::AddText(const char* key, RValue* value)
{
    if (FindText(key)) {
        RValue_Release(value);
        return false;
    }
    RValue k = RValue_MakeUndefined();
    RValue_SetString(&k, key);
    AppendMove(CRC32_String(key), &k, value);
    return true;
}

bool CDS_Map::Replace(const RValue* key, const RValue* value)
{
    if (CDS_MapNode* n = Find(key)) {
        RValue_Assign(&n->m_value, value);
        return true;
    }
    Add(key, value);
    return false;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* oldValue)
{
    uint32_t hash = KeyHash(key);
    // The pair of the same key, not merely of the same hash: a key whose hash
    // collides with another's gets its own pair instead of overwriting it.
    if (CDS_MapNode* n = FindHashed(hash, key)) {
        if (oldValue) RValue_Assign(oldValue, &n->m_value);
        RValue_Assign(&n->m_key, key);
        RValue_Assign(&n->m_value, value);
        return;
    }
    if (oldValue) RValue_Assign(oldValue, value);
    RValue k, v;
    RValue_Copy(&k, key);
    RValue_Copy(&v, value);
    AppendMove(hash, &k, &v);
}

bool CDS_Map::Delete(const RValue* key)
{
    // As Set: only the pair of this very key is removed.
    CDS_MapNode* n = Find(key);
    if (!n) return false;
    Unlink(n);
    RValue_Release(&n->m_key);
    RValue_Release(&n->m_value);
    MEM_FREE(n);
    return true;
}

// --- Iteration ---------------------------------------------------------------------------

CDS_MapNode* CDS_Map::FirstNode() const { return m_pHead; }

CDS_MapNode* CDS_Map::LastNode() const { return m_pTail; }

CDS_MapNode* CDS_Map::NextNode(const CDS_MapNode* node) const { return node->m_pNext; }

CDS_MapNode* CDS_Map::PreviousNode(const CDS_MapNode* node) const { return node->m_pPrev; }

const RValue* CDS_Map::FindFirst() const
{
    CDS_MapNode* n = FirstNode();
    return n ? &n->m_key : nullptr;
}

const RValue* CDS_Map::FindLast() const
{
    CDS_MapNode* n = LastNode();
    return n ? &n->m_key : nullptr;
}

namespace {

// The pair from which find_next and find_previous step: the key's own pair.
// Walking from the first pair and taking the first key that merely compares
// equal (within the precision) would, for two keys that compare equal but
// hash apart (1 and 1.000000001), step from the wrong one and revisit keys
// for ever, and would never find an array key; it remains the answer only
// for a key that is not in the map.
CDS_MapNode* StepOrigin(const CDS_Map* map, const RValue* key)
{
    if (CDS_MapNode* n = map->Find(key)) return n;
    for (CDS_MapNode* n = map->FirstNode(); n; n = map->NextNode(n))
        if (CompareValues(key, &n->m_key, DsPrecision) == 0) return n;
    return nullptr;
}

}  // namespace

const RValue* CDS_Map::FindNext(const RValue* key) const
{
    CDS_MapNode* origin = StepOrigin(this, key);
    if (!origin) return nullptr;
    CDS_MapNode* n = NextNode(origin);
    return n ? &n->m_key : nullptr;
}

const RValue* CDS_Map::FindPrevious(const RValue* key) const
{
    CDS_MapNode* origin = StepOrigin(this, key);
    if (!origin) return nullptr;
    CDS_MapNode* n = PreviousNode(origin);
    return n ? &n->m_key : nullptr;
}

// --- Whole-map operations ---------------------------------------------------------------

void CDS_Map::Clear()
{
    if (m_count > 0) {
        DsClearGuard guard(this);
        for (CDS_MapNode* n = m_pHead; n; n = n->m_pNext) DsValue_DestroyNested(&n->m_value);
    }
    RemoveAll();
}

void CDS_Map::RemoveAll()
{
    // An emptied map gives its table back and starts small again.
    CDS_MapNode* n = m_pHead;
    m_pHead = m_pTail = nullptr;
    while (n) {
        CDS_MapNode* next = n->m_pNext;
        RValue_Release(&n->m_key);
        RValue_Release(&n->m_value);
        MEM_FREE(n);
        n = next;
    }
    m_count = 0;
    FreeTable();
}

void CDS_Map::Copy(const CDS_Map* other)
{
    // Copying a map onto itself keeps it as it is (emptying the target first
    // would have emptied the source as well and lost every pair).
    if (other == this) return;
    RemoveAll();
    if (!other) return;
    // Values are copied without their marks: copied marks would make two
    // maps own one nested container, and clearing the second would destroy
    // it again (or a newer container that took its id).  The copy holds the
    // plain real ids.
    for (CDS_MapNode* n = other->FirstNode(); n; n = other->NextNode(n)) {
        RValue k, v = RValue_MakeUndefined();
        RValue_Copy(&k, &n->m_key);
        DsValue_CopyUnmarked(&v, &n->m_value);
        AppendMove(n->m_hash, &k, &v);
    }
}

bool CDS_Map::AddEntry(const char* key, double real, const char* text)
{
    RValue v = RValue_MakeReal(real);
    if (text) RValue_SetString(&v, text);
    return AddText(key, &v);
}

void CDS_Map::Mark(uint8_t* buffer, int32_t length)
{
    // The objects are gathered first and marked together: in iteration order
    // they lie all over memory, and marking them one by one along the chains
    // would wait on every one in turn.
    static std::vector<QKObjectBase*> objects;
    objects.clear();
    for (CDS_MapNode* n = m_pHead; n; n = n->m_pNext) {
        __builtin_prefetch(n->m_pNext);
        if (QKObjectBase* o = RValue_GetObject(&n->m_key)) objects.push_back(o);
        if (QKObjectBase* o = RValue_GetObject(&n->m_value)) objects.push_back(o);
    }
    QKObjectBase::MarkAll(objects.data(), objects.size(), buffer, length);
}

// --- Text forms --------------------------------------------------------------------------

void CDS_Map::WriteToStream(CStream* stream) const
{
    stream->WriteInteger(kMapVersion);
    stream->WriteInteger(m_count);
    for (CDS_MapNode* n = m_pHead; n; n = n->m_pNext) {
        WriteValue(stream, &n->m_key);
        WriteValue(stream, &n->m_value);
    }
}

bool CDS_Map::ReadFromStream(CStream* stream)
{
    RemoveAll();
    if (BytesLeft(stream) < 4) return false;
    int32_t version = stream->ReadInteger();
    if (version != kMapVersion && version != kMapVersionOld) return false;
    if (BytesLeft(stream) < 4) return false;
    int32_t pairs = stream->ReadInteger();
    // Every pair takes at least two kind words: a count the data cannot hold
    // is refused before it drives the loop.
    if (pairs < 0 || int64_t(pairs) * 8 > BytesLeft(stream)) return false;
    for (int32_t i = 0; i < pairs; ++i) {
        RValue key = RValue_MakeUndefined(), value = RValue_MakeUndefined();
        if (!ReadValue(&key, stream, DS_READ_CURRENT) || !ReadValue(&value, stream, DS_READ_CURRENT)) {
            // Malformed data leaves the map empty, not half read.
            RValue_Release(&key);
            RValue_Release(&value);
            RemoveAll();
            return false;
        }
        AddMove(&key, &value);  // a repeated key keeps its first value
    }
    return true;
}

void CDS_Map::WriteToString(char** text) const
{
    CStream s(0);
    WriteToStream(&s);
    Stream_ToHex(&s, text);
}

bool CDS_Map::ReadFromString(const char* text)
{
    RemoveAll();
    if (!text || !text[0] || !text[1]) return false;
    if (text[1] == ':') return ReadOldEntryForm(text);
    CStream s(0);
    Stream_FromHex(&s, text);
    return ReadFromStream(&s);
}

// The old entry form: entries "flag:key:value" each followed by one separator
// (normally ","); flag bit 0 marks a string key, bit 1 a string value.  A
// text that breaks the form (a flag that is not a digit, a missing ":", a
// field of an odd number of digits or of other characters, a real of more
// than 16 digits) is refused as a whole and leaves the map empty.  A repeated
// key keeps its first value: two pairs of one key would make find_next visit
// that key for ever.
bool CDS_Map::ReadOldEntryForm(const char* text)
{
    const char* p = text;
    while (*p) {
        char flagChar = *p++;
        if (flagChar < '0' || flagChar > '9' || *p != ':') {
            RemoveAll();
            return false;
        }
        int flag = flagChar - '0';
        ++p;
        const char* keyField = p;
        while (*p && *p != ',' && *p != ':') ++p;
        size_t keyLength = size_t(p - keyField);
        if (*p != ':') {
            RemoveAll();
            return false;
        }
        ++p;
        const char* valueField = p;
        while (*p && *p != ',' && *p != ':') ++p;
        size_t valueLength = size_t(p - valueField);
        if (*p) ++p;  // the separator

        RValue key = RValue_MakeUndefined(), value = RValue_MakeUndefined();
        if (!DecodeOldField(keyField, keyLength, (flag & 1) != 0, &key) ||
            !DecodeOldField(valueField, valueLength, (flag & 2) != 0, &value)) {
            RValue_Release(&key);
            RValue_Release(&value);
            RemoveAll();
            return false;
        }
        AddMove(&key, &value);
    }
    return true;
}

// --- Pool access and C builders -----------------------------------------------------------

CDS_Map* DsMap_Get(int id) { return g_DsMapPool.Get(id); }

CDS_Map* DsMap_GetChecked(int id) { return Ds_Checked(g_DsMapPool, id); }

int DsMap_Create() { return g_DsMapPool.Add(new CDS_Map()); }

void DsMap_Destroy(int id)
{
    if (g_DsMapPool.InRange(id) && !g_DsMapPool.slots[id]) return;  // already destroyed: quietly nothing
    CDS_Map* map = g_DsMapPool.Take(id);
    if (!map) {
        Ds_ReportBadIndex();
        return;
    }
    delete map;
}

void DsMap_Clear(int id)
{
    if (CDS_Map* map = DsMap_GetChecked(id)) map->Clear();
}

namespace {

void AddTextChecked(int id, const char* key, RValue* value)
{
    CDS_Map* map = DsMap_GetChecked(id);
    if (!map) {
        RValue_Release(value);
        return;
    }
    map->AddText(key, value);
}

}  // namespace

void DsMap_AddInt(int id, const char* key, int32_t value)
{
    RValue v = RValue_MakeReal(double(value));
    AddTextChecked(id, key, &v);
}

void DsMap_AddReal(int id, const char* key, double value)
{
    RValue v = RValue_MakeReal(value);
    AddTextChecked(id, key, &v);
}

void DsMap_AddInt64(int id, const char* key, int64_t value)
{
    RValue v = RValue_MakeInt64(value);
    AddTextChecked(id, key, &v);
}

void DsMap_AddString(int id, const char* key, const char* text)
{
    CDS_Map* map = DsMap_GetChecked(id);
    if (!map || map->FindText(key)) return;  // no string made for a key that stays
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    map->AddText(key, &v);
}

void DsMap_AddPointer(int id, const char* key, void* pointer)
{
    RValue v = RValue_MakePtr(pointer);
    AddTextChecked(id, key, &v);
}

int DsMap_AddMarked(CDS_Map* map, const RValue* key, RValue* value, uint32_t mark, bool replace)
{
    bool isMap = mark == DS_MARK_MAP;
    bool valid = value->kind == VALUE_REAL;
    if (valid) {
        int32_t id = Real_TruncInt32(value->val);
        valid = isMap ? g_DsMapPool.Get(id) != nullptr : g_DsListPool.Get(id) != nullptr;
    }
    if (!valid) {
        Error_Report(isMap ? "Invalid map index for value" : "Invalid list index for value", false);
        return -1;
    }
    value->kind = mark;  // the caller's value carries the mark as well
    RValue stored = RValue_MakeReal(value->val);
    DsValue_SetMark(&stored, mark);
    if (replace) return map->Replace(key, &stored) ? 1 : 0;
    return map->Add(key, &stored) ? 1 : 0;
}

void DsMap_AddList(int id, const char* key, int listId)
{
    CDS_Map* map = DsMap_GetChecked(id);
    if (!map) return;
    RValue k = RValue_MakeUndefined();
    RValue_SetString(&k, key);
    RValue v = RValue_MakeReal(double(listId));
    DsMap_AddMarked(map, &k, &v, DS_MARK_LIST, false);
    RValue_Release(&k);
}

bool DsMap_AddKeyReal(int id, const char* key, double value)
{
    CDS_Map* map = g_DsMapPool.Get(id);
    if (!map) return false;
    RValue v = RValue_MakeReal(value);
    return map->AddText(key, &v);
}

bool DsMap_AddKeyString(int id, const char* key, const char* text)
{
    CDS_Map* map = g_DsMapPool.Get(id);
    if (!map || map->FindText(key)) return false;
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    return map->AddText(key, &v);
}

bool DsMap_AddRealKeyReal(int id, double key, double value)
{
    CDS_Map* map = g_DsMapPool.Get(id);
    if (!map) return false;
    RValue k = RValue_MakeReal(key), v = RValue_MakeReal(value);
    return map->AddMove(&k, &v);
}

bool DsMap_AddRealKeyString(int id, double key, const char* text)
{
    CDS_Map* map = g_DsMapPool.Get(id);
    if (!map) return false;
    RValue k = RValue_MakeReal(key);
    if (map->Find(&k)) return false;
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    return map->AddMove(&k, &v);
}

int DsMap_CreateFromEntryArray(int count, const DsMapEntry* entries)
{
    CDS_Map* map = new CDS_Map();
    for (int i = 0; entries && i < count; ++i) map->AddEntry(entries[i].key, entries[i].real, entries[i].text);
    return g_DsMapPool.Add(map);
}

int DsMap_CreateFromEntries(int count, ...)
{
    CDS_Map* map = new CDS_Map();
    va_list ap;
    va_start(ap, count);
    for (int i = 0; i < count; ++i) {
        const char* key = va_arg(ap, const char*);
        double real = va_arg(ap, double);
        const char* text = va_arg(ap, const char*);
        map->AddEntry(key, real, text);
    }
    va_end(ap);
    return g_DsMapPool.Add(map);
}

void DsMap_FreeAll()
{
    for (int32_t id = 0; id < g_DsMapPool.count; ++id) delete g_DsMapPool.Take(id);
    g_DsMapPool.FreeSlots();
}
