#pragma once
// The debugger link's wire items: writers that append little-endian items to
// a reply buffer, the reader of a request, and the handles by which replies
// name runner objects.
//
// Replies are written into a growable buffer that doubles when an item does
// not fit.  Strings go out as a u32 byte count that includes the terminating
// NUL, then the bytes and the NUL; a missing text as "<null>".
//
// Handles are tokens of the current connection, not addresses: the same
// object gets the same token in every reply of a connection, and a token the
// runner never handed out (or whose object is gone) resolves to nothing.  A
// code entry's bytecode gets a range of tokens, one per byte, so that the
// debugger can name an instruction word by the base token plus its offset.

#include <cstdint>
#include <cstring>
#include <string>

class CCode;
class IBuffer;
class QKObjectBase;
struct RefArray;
class VMBuffer;

// --- Writing ---------------------------------------------------------------------------------

// Appends n bytes at the buffer's position (growing it by doubling).
void Debug_PutBytes(IBuffer* buffer, const void* data, int32_t n);
inline void Debug_PutU32(IBuffer* b, uint32_t v) { Debug_PutBytes(b, &v, 4); }
inline void Debug_PutS32(IBuffer* b, int32_t v) { Debug_PutBytes(b, &v, 4); }
inline void Debug_PutU64(IBuffer* b, uint64_t v) { Debug_PutBytes(b, &v, 8); }
inline void Debug_PutF32(IBuffer* b, float v) { Debug_PutBytes(b, &v, 4); }
inline void Debug_PutF64(IBuffer* b, double v) { Debug_PutBytes(b, &v, 8); }
void Debug_PutString(IBuffer* buffer, const char* text);
// Writes the text into a debugger message buffer: its length plus 1 as a u32,
// then the text as a string; null is written as "<null>" (Debug_PutString).
void Debug_WriteString(IBuffer* buffer, const char* text);
// Zero bytes up to the next multiple of 4 of a run of n bytes.
void Debug_PutPadding(IBuffer* buffer, int32_t n);
// A counted list: Debug_BeginCount writes u32 0 and gives its position;
// Debug_EndCount stores the count there and leaves the position at the end.
int32_t Debug_BeginCount(IBuffer* buffer);
void Debug_EndCount(IBuffer* buffer, int32_t at, uint32_t count);

// --- Reading ---------------------------------------------------------------------------------

// A request's bytes, read front to back.  A read past the end gives zeros and
// sets the short flag; nothing is read outside the bytes.
class DebugRequest {
public:
    DebugRequest(const uint8_t* data, int32_t length) : m_data(data), m_length(length > 0 ? length : 0) {}

    uint32_t U32();
    int32_t S32() { return int32_t(U32()); }
    uint64_t U64();
    double F64();
    // Counted bytes: u32 count, then the bytes (a count beyond the request
    // takes what is there and sets the short flag).  The text ends at its
    // first NUL.
    std::string Counted();
    // Counted bytes as they are (NULs kept).
    std::string CountedBytes();
    void Skip(int32_t n);
    // A count read from the request, cut to the items of at least `unit`
    // bytes that the rest of the request can still hold (negative: 0).
    int32_t Count(int32_t unit);

    int32_t Position() const { return m_pos; }
    int32_t Left() const { return m_length - m_pos; }
    bool Short() const { return m_short; }

private:
    bool Take(void* out, int32_t n);

    const uint8_t* m_data;
    int32_t m_length;
    int32_t m_pos = 0;
    bool m_short = false;
};

// --- Handles ---------------------------------------------------------------------------------

enum DebugHandleKind : int {
    DEBUG_HANDLE_CODE = 0,     // bytecode: a range of tokens
    DEBUG_HANDLE_ARRAY = 1,    // RefArray
    DEBUG_HANDLE_OBJECT = 2,   // QKObjectBase (script objects, instances, locals)
    DEBUG_HANDLE_POINTER = 3,  // a pointer value (identity only)
    DEBUG_HANDLE_TABLE = 4,    // a runner table (identity only)
};

// The token of a runner object (0 for null).  Code tokens cover `size` bytes.
uint64_t Debug_Handle(int kind, const void* object, int32_t size = 0);
// The token of a code buffer's bytecode, and of a code entry's (0 when it
// has none).
uint64_t Debug_BufferHandle(const VMBuffer* buffer);
uint64_t Debug_CodeEntryHandle(const CCode* code);
// An array token of this connection whose array is still held by a value the
// runner can reach; null otherwise.
RefArray* Debug_ResolveArray(uint64_t token);
// An object token of this connection whose object is still in the object
// table; null otherwise.
QKObjectBase* Debug_ResolveObject(uint64_t token);
// The instruction word a breakpoint address names: inside the bytecode of a
// live code entry, at the start of an instruction; null otherwise.
uint8_t* Debug_ResolveCodeAddress(uint64_t address);
// Forgets every token (a new connection starts afresh).
void Debug_ResetHandles();
