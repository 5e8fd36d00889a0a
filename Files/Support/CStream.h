#pragma once
// CStream: the runner's in-memory byte stream.  One growable block with one
// position shared by reads and writes; every integer is little-endian, a real
// is an IEEE double, a boolean an int32 0 or 1, a string an int32 byte count
// and the bytes without terminator.  It carries every record the runner
// writes and reads back as a unit (data-structure texts through their
// hexadecimal form, font, sprite and script records, compressed blocks).
//
// Size and position are kept as 64-bit numbers that always hold 32-bit signed
// values: a stream holds at most 2^31 - 1 bytes.  The size is the length of
// the block, not the bytes written: writes grow the block by doubling, so
// after writing it can run on past the last byte written (those bytes are
// zero) and the number of bytes written is the position.
//
// Outside data is never trusted: every read is bounded by the block (a read
// past the data gives 0, null or what is left, and keeps the position inside
// the rules below), and a write that cannot be placed (a negative position,
// more than 2^31 - 1 bytes) writes nothing.

#include <cstdint>

class CStream {
public:
    // An owning stream whose size is the capacity (a cleared block; no block
    // for 0 or less), at position 0.
    explicit CStream(int32_t capacity = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    int32_t GetSize() const { return int32_t(m_size); }
    int32_t GetPosition() const { return int32_t(m_position); }
    // Unchecked: a position outside the block only makes reads give 0 and
    // writes do nothing (negative) or grow the block (past the size).
    void SetPosition(int32_t position) { m_position = position; }
    uint8_t* GetMemory() const { return m_data; }
    // Set while the block belongs to someone else (a view made by CopyFrom
    // with sharing); such a block is never freed or written in place by growth.
    bool SharesMemory() const { return m_sharesMemory; }

    // Origin 0: offset from the start, 1: from the position, 2: from the size;
    // any other origin changes nothing.  Gives the position; no clamping.
    int32_t Seek(int32_t offset, int origin);
    // Makes `block` (from the memory manager) the stream's data with that size,
    // at position 0; the sharing flag is unchanged, so an owning stream takes
    // the block over.  A block the stream owned before is freed.
    void Attach(void* block, int32_t size);
    // Grows the block so that n bytes fit after the position; gives n, or 0
    // for n of 0 or less (or when the block cannot grow).
    int32_t Reserve(int32_t n);

    void WriteInteger(int32_t value);
    void WriteLong(int64_t value);
    void WriteReal(double value);
    void WriteBoolean(bool value);
    // Null writes the length 0.
    void WriteString(const char* text);
    // n raw bytes; gives n, or 0 (nothing written) for a null pointer, n of 0
    // or less, or a write that cannot be placed.
    int32_t WriteBuffer(const void* bytes, int32_t n);
    int32_t WriteBytes(const void* bytes, int32_t n) { return WriteBuffer(bytes, n); }

    // Fixed-width reads: when fewer bytes than the width are left (or the
    // position is negative) they give 0 and keep the position.
    int32_t ReadInteger();
    int64_t ReadLong();
    double ReadReal();
    bool ReadBoolean();
    // An int32 length, then a new NUL-terminated memory-manager block with the
    // next length bytes (fewer when the data ends first); the caller frees it.
    // A length of 0 or less, or no length left to read, gives null.
    // ReadString stores the text through its argument (the old text is not
    // freed).
    void ReadString(char** text);
    char* ReadStringAlloc();
    // Copies min(n, bytes left) bytes and advances by that count; gives it.
    int32_t ReadBuffer(void* bytes, int32_t n);
    int32_t ReadBytes(void* bytes, int32_t n) { return ReadBuffer(bytes, n); }
    // An int32 length n, then a new owning stream (at position 0, size exact)
    // with a copy of the next n bytes, or what is left; empty for n <= 0.
    CStream* ReadStream();
    // An int32 length n, then moves forward by n (a negative n is ignored).
    void SkipBlock();

    // count 0: appends the whole source (source ends at its size).
    // count != 0 with share: this stream becomes a view of the next count
    //   bytes of the source (limited to what is left), at its end position.
    // count != 0 without share: appends the next count bytes of the source
    //   (limited to what is left).
    // The source advances past the bytes taken.  Gives the bytes taken.
    int64_t CopyFrom(CStream* source, int64_t count, bool share);

    // Replaces the block with the file's bytes from `offset` on, read from the
    // save area when the file is there, else from the bundle; a missing file
    // (or an offset outside it) leaves an empty stream.  Position unchanged.
    void LoadFromFile(const char* name, int32_t offset);
    // Writes the whole block (size bytes) to that path; false on failure or
    // when the stream has no block.
    bool SaveToFile(const char* path) const;

    // Restores in place the bytes stored with Scramble and the same seed, from
    // offset start for count bytes (count < 1: to the end).  Bytes outside the
    // block are never touched.
    void Unscramble(int32_t seed, int32_t start, int32_t count);
    // The reverse of Unscramble: what the game data writer stores.
    void Scramble(int32_t seed, int32_t start, int32_t count);

private:
    friend void Stream_FromHex(CStream* stream, const char* text);

    // Makes n more bytes fit at the position (growth by doubling, new bytes
    // zero).  False when they cannot be placed.
    bool Grow(int32_t n);
    // Bytes readable at the position (0 when it lies outside the block).
    int64_t Available() const
    {
        return (m_position >= 0 && m_position < m_size && m_data) ? m_size - m_position : 0;
    }
    // Turns a view into an owned copy of the viewed bytes.
    bool MakeOwned();
    void ReleaseBlock();

    bool m_sharesMemory;
    int64_t m_size;
    int64_t m_position;
    uint8_t* m_data;
};

// Destroys and deletes a stream; null is allowed.
void CStream_Delete(CStream* stream);

// The scrambling permutation of a seed: table[plain] = stored.  Derived by a
// Fisher-Yates shuffle of 0..255 driven by the linear congruential generator
// state = state * 1664525 + 1013904223 (mod 2^32) started at the seed: for i
// from 255 down to 1, step the generator and swap entries i and
// (state >> 8) % (i + 1).
void CStream_ScrambleTable(int32_t seed, uint8_t table[256]);

// A compressed block: an int32 byte count n, then n bytes that begin with one
// zlib stream.  ZDecompressStream reads one at the source's position and gives
// a new stream (position 0) with the inflated bytes, or null on any failure;
// the source moves past the block in any case.
CStream* ZDecompressStream(CStream* source);
// Deflates the whole source (0 to its size, default level) and writes it to
// dest as a compressed block; the source's position is kept.
void ZCompressStream(CStream* dest, CStream* source);
// zlib status: 0, or the failure (-3 damaged or truncated data, a preset
// dictionary included; -4 memory; -1 the destination cannot grow).
int ZInflate(CStream* source, CStream* dest);
int ZDeflate(CStream* source, CStream* dest, int level);

// The bytes before the position as upper-case hexadecimal digits in a new
// memory-manager block (the caller frees it); null when there are none.
void Stream_ToHex(CStream* stream, char** text);
// Replaces the stream's bytes with those coded by the text (position 0).  The
// byte count is the number of hexadecimal pairs at even offsets; byte k is
// decoded from the pair at offset 2k, so a pair holding another character
// shortens the result at its end.  An empty text changes nothing.
void Stream_FromHex(CStream* stream, const char* text);
