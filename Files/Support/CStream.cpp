/*
 * Keeps a growable byte block with a read/write position and stores integers, doubles, booleans,
 * length-prefixed strings and nested blocks in it lowest byte first, so the bytes read the same on
 * any host. Every write goes through Grow, which enlarges the block by doubling and copies a
 * shared view before changing it. Reads check the bytes left and return zero or nothing rather
 * than run past the end. A stream either owns its block or, after a sharing CopyFrom, views
 * another stream's bytes, and that stream must outlive it. File load and save, table scrambling,
 * zlib packing behind a 4-byte count, and hexadecimal text are built on these calls.
 */
#include "Files/Support/CStream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

// Size of each of the two stack buffers ZInflate and ZDeflate use per pass; larger data is worked
// through in several passes.
constexpr int kZChunk = 16384;

// Size and position arithmetic is 32-bit signed: results wrap like the
// stored low words (well defined in C++20).
inline int32_t Wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// Writes the low `bytes` bytes of v lowest first, so 0x01020304 over 4 bytes becomes 04 03 02 01
// on any host.
inline void StoreLE(uint8_t* p, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Rebuilds a value from lowest-first bytes; bits above the bytes read stay zero.
inline uint64_t LoadLE(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

}  // namespace

// ---- construction and state -------------------------------------------------

CStream::CStream(int32_t capacity)
    : m_sharesMemory(false), m_size(0), m_position(0), m_data(nullptr)
{
    // A new stream is capacity bytes long, not empty: size equals capacity and position is 0. A
    // failed allocation leaves size 0.
    if (capacity > 0) {
        m_data = static_cast<uint8_t*>(MEM_ALLOC(size_t(capacity), true));
        if (m_data) m_size = capacity;
    }
}

// Frees the block only if owned; a view leaves its owner's bytes alone.
CStream::~CStream()
{
    ReleaseBlock();
}

void CStream_Delete(CStream* stream)
{
    delete stream;
}

// Leaves the sharing flag as it is; callers that reuse the stream set it themselves, as CopyFrom
// and LoadFromFile do.
void CStream::ReleaseBlock()
{
    if (!m_sharesMemory) MEM_FREE(m_data);
    m_data = nullptr;
    m_size = 0;
}

// Origin 0 sets the position, 1 moves it by offset, 2 counts from the size; any other origin keeps
// it. No bounds check: size 10 and Seek(5, 2) gives 15.
int32_t CStream::Seek(int32_t offset, int origin)
{
    switch (origin) {
    case 0: m_position = offset; break;
    case 1: m_position = Wrap32(m_position + offset); break;
    case 2: m_position = Wrap32(m_size + offset); break;
    default: break;
    }
    return int32_t(m_position);
}

// The old owned block is freed unless it is the one attached. The sharing flag is kept, so a
// stream that owned its block will later free the attached one. A null block or non-positive size
// gives size 0.
void CStream::Attach(void* block, int32_t size)
{
    if (!m_sharesMemory && m_data != block) MEM_FREE(m_data);
    m_data = static_cast<uint8_t*>(block);
    m_size = (block && size > 0) ? size : 0;
    m_position = 0;
}

// Makes room for n bytes at the position without moving it; returns n, or 0 on failure or
// non-positive n.
int32_t CStream::Reserve(int32_t n)
{
    if (n <= 0) return 0;
    return Grow(n) ? n : 0;
}

// On allocation failure it returns false and the stream stays a view; an empty view becomes an
// empty owned stream.
bool CStream::MakeOwned()
{
    if (!m_sharesMemory) return true;
    uint8_t* copy = nullptr;
    if (m_data && m_size > 0) {
        copy = static_cast<uint8_t*>(MEM_ALLOC(size_t(m_size), false));
        if (!copy) return false;
        memcpy(copy, m_data, size_t(m_size));
    }
    m_data = copy;
    if (!copy) m_size = 0;
    m_sharesMemory = false;
    return true;
}

// Makes n bytes fit from the position on, refusing sizes past INT32_MAX. Example: size 10,
// position 8, n 4 needs 12 and grows to max(2 * 10, 12) = 20, with bytes 10 to 19 zeroed.
bool CStream::Grow(int32_t n)
{
    if (m_position < 0) return false;
    const int64_t need = m_position + int64_t(n);
    if (need > INT32_MAX) return false;
    if (m_data && m_size - m_position >= n && !m_sharesMemory) return true;
    if (m_data && m_size - m_position >= n && m_sharesMemory) {
        // Writing into a view would change its owner's bytes: take a copy first.
        return MakeOwned();
    }

    const int64_t newSize = std::min<int64_t>(std::max<int64_t>(2 * m_size, need), INT32_MAX);
    const int64_t keep = m_data ? m_size : 0;
    if (!m_sharesMemory && m_data && MemoryManager::BlockSize(m_data) >= size_t(newSize)) {
        // The block already has room (it may hold stale bytes past the size).
        memset(m_data + keep, 0, size_t(newSize - keep));
    } else {
        // A failed allocation returns before anything changes, and old bytes are copied before the
        // old block is freed, so the stream keeps its data.
        uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(size_t(newSize), false));
        if (!block) {
            if (gMainConsole)
                gMainConsole->Output("CStream: cannot grow to %lld bytes\n", static_cast<long long>(newSize));
            return false;
        }
        if (keep > 0) memcpy(block, m_data, size_t(keep));
        memset(block + keep, 0, size_t(newSize - keep));
        if (!m_sharesMemory) MEM_FREE(m_data);
        m_data = block;
        m_sharesMemory = false;
    }
    // The size becomes the grown size, not the length written, so after writes it can exceed the
    // bytes actually stored.
    m_size = newSize;
    return true;
}

// ---- writes -------------------------------------------------------------------

void CStream::WriteInteger(int32_t value)
{
    // Each write fits entirely or stores nothing and leaves the position; the failure is not
    // reported.
    if (!Grow(4)) return;
    StoreLE(m_data + m_position, uint32_t(value), 4);
    m_position += 4;
}

void CStream::WriteLong(int64_t value)
{
    if (!Grow(8)) return;
    StoreLE(m_data + m_position, uint64_t(value), 8);
    m_position += 8;
}

void CStream::WriteReal(double value)
{
    uint64_t bits;
    // The double's bit pattern is stored, so it round-trips exactly through ReadReal.
    memcpy(&bits, &value, sizeof bits);
    if (!Grow(8)) return;
    StoreLE(m_data + m_position, bits, 8);
    m_position += 8;
}

void CStream::WriteBoolean(bool value)
{
    WriteInteger(value ? 1 : 0);
}

void CStream::WriteString(const char* text)
{
    // A null text writes a zero length and no bytes.
    const size_t length = text ? strlen(text) : 0;
    // The length and the bytes go in together or not at all, so a reader
    // never finds a count without its bytes.  (The block still grows in two
    // steps, as two writes.)
    if (m_position < 0 || int64_t(m_position) + 4 + int64_t(std::min<size_t>(length, INT32_MAX)) > INT32_MAX)
        return;
    WriteInteger(int32_t(length));
    if (length > 0) WriteBuffer(text, int32_t(length));
}

int32_t CStream::WriteBuffer(const void* bytes, int32_t n)
{
    // Returns n or 0, never a partial count.
    if (!bytes || n <= 0) return 0;
    if (!Grow(n)) return 0;
    memmove(m_data + m_position, bytes, size_t(n));
    m_position += n;
    return n;
}

// ---- reads ----------------------------------------------------------------------

int32_t CStream::ReadInteger()
{
    // With fewer than 4 bytes left it returns 0 and leaves the position, so a failed read looks
    // like a stored zero.
    if (Available() < 4) return 0;
    // Going through unsigned keeps the sign: bytes FF FF FF FF read as -1.
    const int32_t v = int32_t(uint32_t(LoadLE(m_data + m_position, 4)));
    m_position += 4;
    return v;
}

int64_t CStream::ReadLong()
{
    if (Available() < 8) return 0;
    const int64_t v = int64_t(LoadLE(m_data + m_position, 8));
    m_position += 8;
    return v;
}

double CStream::ReadReal()
{
    if (Available() < 8) return 0.0;
    const uint64_t bits = LoadLE(m_data + m_position, 8);
    m_position += 8;
    double v;
    memcpy(&v, &bits, sizeof v);
    return v;
}

bool CStream::ReadBoolean()
{
    // Any non-zero integer reads as true.
    return ReadInteger() != 0;
}

char* CStream::ReadStringAlloc()
{
    // A zero or negative count returns null after consuming only the 4 count bytes. The caller
    // owns the returned text.
    const int32_t length = ReadInteger();
    if (length <= 0) return nullptr;
    // Only the bytes actually present are copied (and allocated for): a
    // damaged length cannot make us read or reserve beyond the data.
    const int64_t take = std::min<int64_t>(length, Available());
    char* text = static_cast<char*>(MEM_ALLOC(size_t(take) + 1, true));
    if (!text) return nullptr;
    if (take > 0) memcpy(text, m_data + m_position, size_t(take));
    m_position += take;
    return text;
}

void CStream::ReadString(char** text)
{
    *text = ReadStringAlloc();
}

int32_t CStream::ReadBuffer(void* bytes, int32_t n)
{
    if (!bytes || n <= 0) return 0;
    // Copies whatever remains up to n and returns that count; a short read is not treated as an
    // error.
    const int32_t take = int32_t(std::min<int64_t>(n, Available()));
    if (take <= 0) return 0;
    memmove(bytes, m_data + m_position, size_t(take));
    m_position += take;
    return take;
}

CStream* CStream::ReadStream()
{
    // The new stream is positioned at 0 and owned by the caller. If its allocation fails, the
    // source stays just after the count.
    const int32_t length = ReadInteger();
    const int32_t take = length > 0 ? int32_t(std::min<int64_t>(length, Available())) : 0;
    CStream* stream = new CStream(take);
    if (take > 0 && stream->m_data) {
        memcpy(stream->m_data, m_data + m_position, size_t(take));
        m_position += take;
    }
    return stream;
}

void CStream::SkipBlock()
{
    // A large count can leave the position beyond the size.
    const int32_t length = ReadInteger();
    if (length > 0) m_position = Wrap32(m_position + length);
}

// ---- copies and files -------------------------------------------------------------

int64_t CStream::CopyFrom(CStream* source, int64_t count, bool share)
{
    // Count 0 appends the whole source from its start; share turns this stream into a view;
    // otherwise the bytes are appended as an owned copy.
    if (!source || source == this) return 0;

    if (count == 0) {
        if (!MakeOwned()) return 0;
        // The source's own position is ignored, and it is left at its end even if the write
        // failed.
        source->m_position = 0;
        int64_t copied = 0;
        if (source->m_data && source->m_size > 0)
            copied = WriteBuffer(source->m_data, int32_t(source->m_size));
        source->m_position = source->m_size;
        return copied;
    }

    // A negative count takes nothing (and never moves the source backwards).
    const int64_t take = std::clamp<int64_t>(count, 0, source->Available());

    // Example: source size 100, position 20, count 50 gives a 50-byte view of bytes 20 to 69, left
    // at its end, and moves the source to 70. The source block must stay alive and in place while
    // the view exists.
    if (share) {
        ReleaseBlock();
        m_sharesMemory = true;
        m_data = take > 0 ? source->m_data + source->m_position : nullptr;
        m_size = take;
        m_position = take;
        source->m_position += take;
        return take;
    }

    if (!MakeOwned()) return 0;
    int64_t copied = 0;
    if (take > 0) copied = WriteBuffer(source->m_data + source->m_position, int32_t(take));
    // The source advances by the amount taken even if the write failed.
    source->m_position += take;
    return copied;
}

// A save file of that name is preferred over a bundle file. A missing file, or an offset outside
// it, leaves size 0.
void CStream::LoadFromFile(const char* name, int32_t offset)
{
    ReleaseBlock();
    m_sharesMemory = false;

    int32_t length = 0;
    uint8_t* bytes = nullptr;
    if (LoadSave_SaveFileExists(name))
        bytes = static_cast<uint8_t*>(LoadSave_ReadSaveFile(name, &length));
    else if (LoadSave_BundleFileExists(name))
        bytes = static_cast<uint8_t*>(LoadSave_ReadBundleFile(name, &length));
    if (!bytes) return;

    if (offset >= 0 && offset < length) {
        const int32_t size = length - offset;
        m_data = static_cast<uint8_t*>(MEM_ALLOC(size_t(size), false));
        if (m_data) {
            memcpy(m_data, bytes + offset, size_t(size));
            m_size = size;
        }
    }
    MEM_FREE(bytes);
}

bool CStream::SaveToFile(const char* path) const
{
    // Writes size bytes, not bytes up to the position. True only if every byte was written and the
    // file closed without error.
    if (!m_data || !path) return false;
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    const bool ok = m_size <= 0 || fwrite(m_data, 1, size_t(m_size), f) == size_t(m_size);
    return fclose(f) == 0 && ok;
}

// ---- scrambled script text -----------------------------------------------------------

void CStream_ScrambleTable(int32_t seed, uint8_t table[256])
{
    // Shuffles the identity table with a 32-bit linear congruential state, so a given seed always
    // yields the same permutation, holding each value 0 to 255 once.
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
    uint32_t state = uint32_t(seed);
    for (int i = 255; i >= 1; --i) {
        state = state * 1664525u + 1013904223u;
        // j lies in 0..i, taken from the state without its low 8 bits.
        const int j = int((state >> 8) % uint32_t(i + 1));
        std::swap(table[i], table[j]);
    }
}

namespace {

// Maps the bytes of [start, start + count) (count < 1: to the end) that lie in
// the block through `map`.
void MapBytes(uint8_t* data, int64_t size, int32_t start, int32_t count, const uint8_t map[256])
{
    // A negative start is clamped to 0 but still shortens the range: start -2 with count 5 maps
    // bytes 0 to 2.
    if (!data || size <= 0) return;
    int64_t end;
    if (count < 1) {
        if (start >= size) return;
        end = size;
    } else {
        end = std::min<int64_t>(int64_t(start) + count, size);
    }
    for (int64_t i = std::max<int64_t>(start, 0); i < end; ++i) data[i] = map[data[i]];
}

}  // namespace

// The table is a permutation, so its inverse undoes Scramble with the same seed, start and count.
void CStream::Unscramble(int32_t seed, int32_t start, int32_t count)
{
    uint8_t forward[256], inverse[256];
    CStream_ScrambleTable(seed, forward);
    for (int i = 0; i < 256; ++i) inverse[forward[i]] = uint8_t(i);
    MapBytes(m_data, m_size, start, count, inverse);
}

void CStream::Scramble(int32_t seed, int32_t start, int32_t count)
{
    uint8_t forward[256];
    CStream_ScrambleTable(seed, forward);
    MapBytes(m_data, m_size, start, count, forward);
}

// ---- zlib ---------------------------------------------------------------------------

namespace {

// Sizes are multiplied in size_t before allocation.
voidpf ZAlloc(voidpf, uInt items, uInt size)
{
    return MEM_ALLOC(size_t(items) * size_t(size), true);
}

void ZFree(voidpf, voidpf block)
{
    MEM_FREE(block);
}

}  // namespace

// Inflates source from its position into dest and returns Z_OK, a zlib error code, or -1 when dest
// cannot take the output. Bytes after the zlib stream that were already read into the buffer stay
// consumed from source.
int ZInflate(CStream* source, CStream* dest)
{
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    zs.zalloc = ZAlloc;
    zs.zfree = ZFree;
    int status = inflateInit(&zs);
    if (status != Z_OK) return status;

    unsigned char in[kZChunk];
    unsigned char out[kZChunk];
    do {
        const int32_t got = source->ReadBuffer(in, kZChunk);
        if (got <= 0) {
            // The data ended before the zlib stream did.
            inflateEnd(&zs);
            return Z_DATA_ERROR;
        }
        zs.next_in = in;
        zs.avail_in = uInt(got);
        // Each input chunk is drained pass by pass until a pass leaves output room, meaning
        // inflate has nothing more for this input.
        do {
            zs.next_out = out;
            zs.avail_out = kZChunk;
            status = inflate(&zs, Z_NO_FLUSH);
            // No dictionary is ever supplied, so needing one counts as bad data.
            if (status == Z_NEED_DICT) status = Z_DATA_ERROR;
            if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_STREAM_ERROR) {
                inflateEnd(&zs);
                return status;
            }
            const int32_t produced = int32_t(kZChunk - zs.avail_out);
            if (produced > 0 && dest->WriteBuffer(out, produced) != produced) {
                inflateEnd(&zs);
                return -1;
            }
        } while (zs.avail_out == 0 && status != Z_STREAM_END);
    } while (status != Z_STREAM_END);

    inflateEnd(&zs);
    return Z_OK;
}

int ZDeflate(CStream* source, CStream* dest, int level)
{
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    int status = deflateInit(&zs, level);
    if (status != Z_OK) return status;

    unsigned char in[kZChunk];
    unsigned char out[kZChunk];
    int flush;
    do {
        const int32_t got = source->ReadBuffer(in, kZChunk);
        // Finishing is requested on the chunk that reaches the source's end, so the last deflate
        // call both takes the final input and flushes; an empty source finishes at once.
        flush = source->GetPosition() >= source->GetSize() || got <= 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = in;
        zs.avail_in = uInt(std::max(got, 0));
        do {
            zs.next_out = out;
            zs.avail_out = kZChunk;
            status = deflate(&zs, flush);
            if (status == Z_STREAM_ERROR) {
                deflateEnd(&zs);
                return status;
            }
            const int32_t produced = int32_t(kZChunk - zs.avail_out);
            if (produced > 0 && dest->WriteBuffer(out, produced) != produced) {
                deflateEnd(&zs);
                return -1;
            }
        } while (zs.avail_out == 0);
    } while (flush != Z_FINISH);

    deflateEnd(&zs);
    return Z_OK;
}

void ZCompressStream(CStream* dest, CStream* source)
{
    // The whole source is packed from byte 0 and its position restored afterwards. dest receives a
    // 4-byte count and that many bytes, the form ZDecompressStream reads.
    const int32_t saved = source->GetPosition();
    source->SetPosition(0);

    CStream* packed = new CStream(0);
    ZDeflate(source, packed, Z_DEFAULT_COMPRESSION);
    packed->SetPosition(0);

    // The block counts the packed stream's whole size: growth by doubling
    // leaves zero bytes after the zlib stream, which inflation never reads.
    dest->WriteInteger(packed->GetSize());
    dest->CopyFrom(packed, packed->GetSize(), false);

    CStream_Delete(packed);
    source->SetPosition(saved);
}

CStream* ZDecompressStream(CStream* source)
{
    // A view avoids copying the packed bytes. The result is a new stream at position 0 owned by
    // the caller, or null when inflation fails.
    const int32_t length = source->ReadInteger();
    CStream* view = new CStream(0);
    if (length != 0) view->CopyFrom(source, length, true);
    if (gMainConsole) gMainConsole->Output("ZDecompressStream %d\n", length);

    // A view is left at its end; inflation reads it from the start.
    view->SetPosition(0);
    CStream* result = new CStream(0);
    if (ZInflate(view, result) != Z_OK) {
        CStream_Delete(view);
        CStream_Delete(result);
        return nullptr;
    }
    if (gMainConsole) gMainConsole->Output("Done ZDecompressStream\n");
    CStream_Delete(view);
    result->SetPosition(0);
    return result;
}

// ---- hexadecimal text -------------------------------------------------------------

void Stream_ToHex(CStream* stream, char** text)
{
    // Codes bytes up to the position, not the size, two uppercase digits each: byte 0x3C becomes
    // "3C". The caller owns the text; it stays null when nothing is coded.
    static const char kDigits[] = "0123456789ABCDEF";
    *text = nullptr;
    if (!stream || stream->GetPosition() <= 0) return;
    // Only bytes that exist are coded: a position set past the size does not
    // make us read beyond the block.
    const int32_t count = std::min(stream->GetPosition(), stream->GetMemory() ? stream->GetSize() : 0);
    if (count <= 0) return;
    char* out = static_cast<char*>(MEM_ALLOC(size_t(count) * 2 + 1, true));
    if (!out) return;
    const uint8_t* data = stream->GetMemory();
    for (int32_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 15];
    }
    *text = out;
}

namespace {

inline bool IsHexDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

inline int Nibble(unsigned char c)
{
    // For digits the low four bits are the value; letters have bit 0x40 set and add 9: 'A' (0x41)
    // gives 1 + 9 = 10, 'f' (0x66) gives 6 + 9 = 15.
    return (c & 15) + ((c & 0x40) ? 9 : 0);
}

}  // namespace

void Stream_FromHex(CStream* stream, const char* text)
{
    if (!stream || !text || !*text) return;
    const size_t length = strlen(text);
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);

    // Counts digit pairs at even offsets; the first n pairs are then decoded in order.
    size_t pairs = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        if (IsHexDigit(t[i]) && IsHexDigit(t[i + 1])) ++pairs;
    const int32_t n = int32_t(std::min<size_t>(pairs, INT32_MAX));

    // The block becomes n bytes long: an owned block that is large enough is
    // kept (like a reallocation), otherwise a new cleared one replaces it.
    uint8_t* block = stream->m_data;
    if (stream->m_sharesMemory || !block || MemoryManager::BlockSize(block) < size_t(n)) {
        uint8_t* fresh = n > 0 ? static_cast<uint8_t*>(MEM_ALLOC(size_t(n), true)) : nullptr;
        // On allocation failure the stream is left unchanged.
        if (n > 0 && !fresh) return;
        stream->ReleaseBlock();
        stream->m_sharesMemory = false;
        block = fresh;
    }
    stream->m_data = block;
    stream->m_size = n;
    stream->m_position = 0;
    // The position is already 0, so the decoded bytes can be read straight away.
    for (int32_t k = 0; k < n; ++k)
        block[k] = uint8_t(Nibble(t[2 * k]) * 16 + Nibble(t[2 * k + 1]));
}
