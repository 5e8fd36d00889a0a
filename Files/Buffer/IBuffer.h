#pragma once
// The runner's binary buffer: a block of bytes with a read/write position, a
// size, an alignment and a kind that decides what happens at the end of the
// block.  Multi-byte values are stored little-endian.  Script buffers live in
// the buffer table (Files/Buffer/Buffer_Manager.h); the network layer, the
// debugger, saves, files and audio use the class directly.
//
// Safety: every operation is bounded by the block.  Offsets, sizes and
// counts from callers are checked in 64-bit arithmetic before any byte moves;
// nothing reads or writes outside [data, data + size).  A buffer holds at
// most BUFFER_MAX_SIZE bytes, so that size plus alignment still fits an
// int32; growth or resizing past it is refused.
//
// Return codes of the typed operations: 0 success; Write -1 for an
// unsupported type or a value without text, -2 for no room; Read -1 (result
// BUFFER_READ_END when there is no room, 0 for an unsupported type); the fast
// kind -4 for a type other than u8 and -2 for no room.

#include <cstddef>
#include <cstdint>

#include "Files/Code/RValue.h"

enum BufferKind : int32_t {
    eBuffer_Fixed = 0,   // writes past the end fail (-2), reads fail (-1)
    eBuffer_Grow = 1,    // a write that does not fit doubles the size until it fits
    eBuffer_Wrap = 2,    // the position wraps to 0; values may straddle the end
    eBuffer_Fast = 3,    // Buffer_Fast: u8 only, no alignment, no growth
    eBuffer_Vertex = 4,  // behaves as fixed; marks buffers meant as vertex data
};

enum BufferDataType : int32_t {
    eBuffer_U8 = 1,
    eBuffer_S8 = 2,
    eBuffer_U16 = 3,
    eBuffer_S16 = 4,
    eBuffer_U32 = 5,
    eBuffer_S32 = 6,
    eBuffer_F16 = 7,  // not supported: writes fail, reads consume 2 bytes and fail
    eBuffer_F32 = 8,
    eBuffer_F64 = 9,
    eBuffer_Bool = 10,
    eBuffer_String = 11,  // UTF-8 text and a zero byte
    eBuffer_U64 = 12,     // read back as an int64 value holding the same 8 bytes
    eBuffer_Text = 13,    // UTF-8 text without terminator
};

// The marker a read at the end leaves in its result (buffer_read reports it).
constexpr double BUFFER_READ_END = -3.0;
// The largest size a buffer can have: size plus the largest alignment must
// stay an int32.
constexpr int32_t BUFFER_MAX_ALIGNMENT = 1024;
constexpr int32_t BUFFER_MAX_SIZE = INT32_MAX - BUFFER_MAX_ALIGNMENT;

class IBuffer {
public:
    // Size 0, alignment 1, kind grow, no block: it gets its bytes from a later
    // load, decode or write.
    IBuffer();
    // `size` zero-filled bytes (a size outside 0..BUFFER_MAX_SIZE gives 0),
    // aligned to `alignment` rounded up to a power of two (1 to 1024).  When
    // the memory cannot be had the buffer has size 0 and no data.
    IBuffer(int32_t size, int32_t kind, int32_t alignment);
    // Over caller memory (unaligned; the alignment only steers typed access);
    // released with the buffer when `owns` (it must then come from the
    // memory manager).
    IBuffer(void* data, int32_t size, int32_t kind, int32_t alignment, bool owns);
    virtual ~IBuffer();

    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // --- Typed access.  Numbers are converted with the built-in argument
    // readers (which report a kind they cannot convert in the runner's
    // style); string and text take only string values, any other value gives
    // -1 without a report.  u64 reads give an int64 value. -------------------
    // At the aligned position, which advances.
    virtual int Write(int32_t type, RValue* value);
    virtual int Read(int32_t type, RValue* result);
    // Base 0 from the start, 1 from the position, 2 back from the end;
    // returns the new position.
    virtual int Seek(int32_t base, int32_t offset);
    // At a byte offset: no alignment, no growth; position and phase stay.
    virtual void Peek(int32_t offset, int32_t type, RValue* result);
    virtual void Poke(int32_t offset, int32_t type, RValue* value);

    // --- Whole-buffer operations (IBuffer_Ops.cpp).  A region is an offset
    // and a size; a negative size means the whole buffer. -------------------
    // Writes the region as the whole file at the name's save-area path.
    virtual bool Save(const char* name, int32_t offset, int32_t size);
    // Copies part of a file (save area first, then the bundle) to destOffset;
    // false for web addresses, missing files and failed reads.
    virtual bool Load(const char* name, int32_t sourceOffset, int32_t size, int32_t destOffset);
    // The result becomes the base64 text of the region.
    virtual void Base64Encode(RValue* result, int32_t offset, int32_t size);
    // Decodes the text (up to the first character outside the alphabet)
    // into the buffer at destOffset, followed by 4 zero bytes; false for null.
    virtual bool Base64Decode(const char* text, int32_t destOffset, int32_t size);
    // The result becomes the 32 (MD5) or 40 (SHA-1) lower-case hex digits of
    // the region's digest; a buffer of size 0 sets nothing.
    virtual void MD5(RValue* result, int32_t offset, int32_t size);
    virtual void SHA1(RValue* result, int32_t offset, int32_t size);
    // A new block of newSize bytes keeping the first bytes, zero beyond.  A
    // negative size or one above BUFFER_MAX_SIZE is refused (as is a block
    // the memory manager cannot give): the buffer stays as it was.  Returns
    // the size the buffer has afterwards.
    virtual int Resize(int32_t newSize);
    // Copies a region of this buffer into another at destOffset.
    virtual void Copy(int32_t offset, int32_t size, IBuffer* dest, int32_t destOffset);
    // Repeats a typed value over a region (stride 0: at aligned starts).
    virtual void Fill(int32_t offset, int32_t size, int32_t type, RValue* value, int32_t stride, bool zeroGaps);
    // Pixel exchange with surfaces (4 bytes per pixel, rows rowGap apart).
    virtual void GetSurface(int32_t surface, int32_t mode, int32_t offset, int32_t rowGap);
    virtual void SetSurface(int32_t surface, int32_t offset, int32_t rowGap);

    // --- Raw access for the runner's own code (no alignment) ---------------
    // Copies itemSize x count bytes at the position and advances it; returns
    // the bytes taken (0 for null, a negative or empty product, or one above
    // BUFFER_MAX_SIZE).  Grow buffers grow to fit exactly; wrap buffers wrap;
    // the others cut the copy at the end.
    int WriteRaw(const void* data, int32_t itemSize, int32_t count);
    // Copies up to itemSize x count bytes from the position and advances it;
    // returns the bytes given.  Bounded by the size, not the used size.
    int ReadRaw(void* dest, int32_t itemSize, int32_t count);
    // Data type 11; a null text is written as the text "\x04".  Returns
    // Write's code.
    int WriteString(const char* text);
    // Data type 11: a copy the caller frees with MEM_FREE, or null.
    char* ReadString();

    // --- Copy routines shared by load, decode, copy and the vertex
    // exchange.  grow: the destination may be resized to fit; destWraps /
    // sourceWraps: that side continues at 0 after its end.  Both return the
    // destination offset after the last byte (modulo the destination size
    // when it wraps), or -1 when nothing could be copied. --------------------
    static int CopyMemoryToBuffer(IBuffer* dest, const void* source, int32_t sourceSize, int32_t sourceOffset,
                                  int32_t size, int32_t destOffset, bool grow, bool destWraps, bool sourceWraps);
    static int CopyMemoryToMemory(void* dest, int32_t destSize, const void* source, int32_t sourceSize,
                                  int32_t sourceOffset, int32_t size, int32_t destOffset, bool destWraps,
                                  bool sourceWraps);

    // Copies h rows of 4w bytes from `pixels` into the buffer, row r at
    // offset + r x (4w + rowGap); gap bytes stay.  Nothing when a row would
    // leave the buffer.  GetSurface uses it once the pixels are read.
    void CopyPixelRows(const uint8_t* pixels, int32_t width, int32_t height, int32_t offset, int32_t rowGap);

    // Audio buffer sounds play the bytes in place.  While a sound uses the
    // buffer (AddUse), a resize keeps the old block alive instead of freeing
    // it; ReleaseUse frees the kept blocks once no sound uses the buffer.
    void AddUse() { ++m_InUseCount; }
    void ReleaseUse();

    // True when a write that does not fit may resize it (grow kind, or
    // size 0): the rule load, decode and copy use for their destination.
    bool CanGrow() const { return m_Kind == eBuffer_Grow || m_Size <= 0; }

    void* m_pRawBlock;    // the allocation that holds the bytes (or caller memory)
    int32_t m_BlockSize;  // bytes requested for the raw block: size plus alignment
    uint8_t* m_pData;     // first byte: the raw block's address rounded up to the alignment
    int32_t m_Size;       // usable bytes
    int32_t m_Alignment;  // power of two, 1 to 1024
    int32_t m_Kind;       // BufferKind
    int32_t m_Position;   // offset of the next typed or raw access (never negative)
    int32_t m_UsedSize;   // end of the bytes that hold data, at most m_Size
    int32_t m_WrapPhase;  // wrap kind: logical stream offset of the block start, mod alignment
    int32_t m_InUseCount; // audio buffer sounds playing from this buffer
    RValue m_Scratch;     // work value of ReadString (and WriteString on fast buffers)
    bool m_OwnsMemory;    // the raw block is released with the buffer
    void** m_pRetiredBlocks;  // blocks replaced by a resize while in use (memory manager)
    int32_t m_RetiredCount;

protected:
    // The used size after bytes up to `end` were written.
    void UpdateUsed(int64_t end)
    {
        if (end > m_UsedSize) m_UsedSize = end < m_Size ? int32_t(end) : m_Size;
    }

private:
    void AlignAndWrap();
    void StepPhase();
    // Resizes to newSize; gives where `bytes` are afterwards (moved along
    // when they lay in this buffer's block), or null when the resize failed.
    const uint8_t* RebaseAfterResize(const uint8_t* bytes, int32_t newSize);
    // Typed bytes at the position (after the room checks of Write/Read).
    int WriteBytes(const uint8_t* bytes, int64_t n);
    int ReadStringValue(RValue* result);
    // Bytes at an offset of the block, wrapping for the wrap kind (the
    // caller has checked that they fit otherwise).
    void PokeBytes(int64_t offset, const uint8_t* bytes, int64_t n);
    void ZeroBytes(int64_t offset, int64_t n);
    // A region clamped into the block and cut at its end (save, base64);
    // false when there are bytes to take but no block.
    bool StraightRegion(int32_t offset, int32_t size, int64_t* start, int64_t* length) const;
    // Feeds a digest region in pieces; false when there is nothing to digest.
    template <class Feed>
    bool ForDigestRegion(int32_t offset, int32_t size, Feed feed) const;
    // The one copy routine behind CopyMemoryToBuffer (destBuffer set) and
    // CopyMemoryToMemory (destMemory set).
    static int CopyRegion(IBuffer* destBuffer, uint8_t* destMemory, int32_t destMemorySize, const uint8_t* source,
                          int32_t sourceSize, int32_t sourceOffset, int32_t size, int32_t destOffset, bool grow,
                          bool destWraps, bool sourceWraps);
};

// The buffer of the fixed, grow, wrap and vertex kinds.
class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Standard() override = default;
};

// The fast kind: one-byte values only, no alignment, no growth, no used size.
class Buffer_Fast : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Fast() override = default;

    int Write(int32_t type, RValue* value) override;
    int Read(int32_t type, RValue* result) override;
    void Peek(int32_t offset, int32_t type, RValue* result) override;
    void Poke(int32_t offset, int32_t type, RValue* value) override;
};

// The byte size of a data type as buffer_sizeof reports it: 1, 1, 2, 2, 4, 4,
// 2, 4, 8, 1, 0, 8 for types 1 to 12; 0 for anything else (strings, text).
int32_t Buffer_SizeOf(int32_t type);
