#pragma once
// The runner's binary buffer: a block of bytes with a read/write position, a
// size, an alignment and a kind that decides what happens at the end of the
// block.  Multi-byte values are stored little-endian.
//
// This is the minimal subset that the value stream form and the debugger
// message writer need: construction and release, Seek, Resize, and the typed
// Write and Read of u32, s32, f64 and string (data types 5, 6, 9 and 11) with
// the full alignment, grow and wrap rules.  The other data types answer -1
// for now; Peek, Poke, the raw copies, the fast kind and the whole-buffer
// operations join this class when the buffer subsystem is built.

#include <cstdint>

#include "Files/Code/RValue.h"

enum BufferKind : int32_t {
    eBuffer_Fixed = 0,
    eBuffer_Grow = 1,
    eBuffer_Wrap = 2,
    eBuffer_Fast = 3,
    eBuffer_Vertex = 4,
};

enum BufferDataType : int32_t {
    eBuffer_U8 = 1,
    eBuffer_S8 = 2,
    eBuffer_U16 = 3,
    eBuffer_S16 = 4,
    eBuffer_U32 = 5,
    eBuffer_S32 = 6,
    eBuffer_F16 = 7,
    eBuffer_F32 = 8,
    eBuffer_F64 = 9,
    eBuffer_Bool = 10,
    eBuffer_String = 11,
    eBuffer_U64 = 12,
    eBuffer_Text = 13,
};

// The marker a read at the end leaves in its result.
constexpr double BUFFER_READ_END = -3.0;

class IBuffer {
public:
    // Empty buffer of kind grow: it gets its bytes from a later write or load.
    IBuffer();
    // `size` zero-filled bytes, aligned to `alignment` rounded up to a power of
    // two (1 to 1024).
    IBuffer(int32_t size, int32_t kind, int32_t alignment);
    // Over caller memory (unaligned); released with the buffer when `owns`.
    IBuffer(void* data, int32_t size, int32_t kind, int32_t alignment, bool owns);
    virtual ~IBuffer();

    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Typed access at the (aligned) position, which advances.  Write: 0, -1 for
    // an unsupported type or a missing string, -2 for no room.  Read: 0, or -1
    // (result -3.0 at the end, 0 for an unsupported type).
    virtual int Write(int32_t type, RValue* value);
    virtual int Read(int32_t type, RValue* result);
    // Base 0 from the start, 1 from the position, 2 back from the end; returns
    // the new position.
    virtual int Seek(int32_t base, int32_t offset);
    // A new block of `newSize` bytes keeping the first bytes, zero beyond.
    virtual void Resize(int32_t newSize);

    // Data type 11 through Write; a null text is written as the text "\x04".
    int WriteString(const char* text);
    // Data type 11 through Read: a copy the caller frees (MEM_FREE), or null.
    char* ReadString();

    void* m_pRawBlock;    // the allocation that holds the bytes (or caller memory)
    int32_t m_BlockSize;  // bytes requested for the raw block: size plus alignment
    uint8_t* m_pData;     // first byte: the raw block's address rounded up to the alignment
    int32_t m_Size;       // usable bytes
    int32_t m_Alignment;  // power of two, 1 to 1024
    int32_t m_Kind;       // BufferKind
    int32_t m_Position;   // offset of the next typed or raw access
    int32_t m_UsedSize;   // end of the bytes that hold data, at most m_Size
    int32_t m_WrapPhase;  // wrap kind: logical stream offset of the block start, mod alignment
    int32_t m_InUseCount; // audio sounds playing from this buffer
    RValue m_Scratch;     // work value of WriteString and ReadString
    bool m_OwnsMemory;    // the raw block is released with the buffer

private:
    void AlignAndWrap();
    void StepPhase();
    void UpdateUsed(int32_t end);
    void CopyIn(const uint8_t* bytes, int32_t n);
    void CopyOut(uint8_t* bytes, int32_t n);
};

// The buffer of the fixed, grow, wrap and vertex kinds.
class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
    ~Buffer_Standard() override = default;
};

// The byte size of a data type as buffer_sizeof reports it (0 for strings,
// text and unknown codes).
int32_t Buffer_SizeOf(int32_t type);
