#include "Files/Buffer/IBuffer.h"

#include <cstring>

#include "Files/Buffer/IBuffer_Internal.h"
#include "Files/Code/Code_Arguments.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------------------
// Value <-> bytes, shared by the typed operations and Fill.

namespace BufferDetail {

int32_t RoundAlignment(int32_t alignment)
{
    int32_t p = 1;
    while (p < alignment && p < BUFFER_MAX_ALIGNMENT) p <<= 1;
    return p;
}

uint8_t* AlignedData(void* raw, int32_t alignment)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(raw);
    p = (p + uintptr_t(alignment) - 1) & ~uintptr_t(alignment - 1);
    return reinterpret_cast<uint8_t*>(p);
}

int64_t PositiveMod(int64_t value, int64_t modulus)
{
    int64_t r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// The text of a string or text value: a string value without a record (or a
// record without text) is the empty text; any other kind has none, which
// makes the write fail with -1 (no report: the return code says it).
static const char* ValueText(const RValue* value)
{
    if ((value->kind & KIND_MASK) != VALUE_STRING) return nullptr;
    const RefString* s = value->pRefString;
    return s && s->m_pString ? s->m_pString : "";
}

// The bytes of a fixed-width value, little-endian as stored.
template <class T>
inline bool PutBytes(EncodedValue& out, T v)
{
    memcpy(out.scratch, &v, sizeof v);
    out.n = sizeof v;
    return true;
}

bool EncodeValue(int32_t type, RValue* value, EncodedValue& out)
{
    out.bytes = out.scratch;
    out.n = 0;
    switch (type) {
    case eBuffer_U8:
    case eBuffer_S8:
        return PutBytes(out, uint8_t(Argument_GetInt32(value, 0)));
    case eBuffer_U16:
    case eBuffer_S16:
        return PutBytes(out, uint16_t(Argument_GetInt32(value, 0)));
    case eBuffer_U32:
        return PutBytes(out, Argument_GetUint32(value, 0));
    case eBuffer_S32:
        return PutBytes(out, Argument_GetInt32(value, 0));
    case eBuffer_F32:
        return PutBytes(out, Argument_GetFloat(value, 0));
    case eBuffer_F64:
        return PutBytes(out, Argument_GetReal(value, 0));
    case eBuffer_Bool:
        return PutBytes(out, uint8_t(Argument_GetBool(value, 0) ? 1 : 0));
    case eBuffer_U64:
        return PutBytes(out, Argument_GetInt64(value, 0));
    case eBuffer_String:
    case eBuffer_Text: {
        const char* text = ValueText(value);
        if (!text) return false;
        out.bytes = reinterpret_cast<const uint8_t*>(text);
        out.n = int64_t(strlen(text)) + (type == eBuffer_String ? 1 : 0);
        return true;
    }
    default:  // f16 and unknown codes
        return false;
    }
}

int32_t ValueSize(int32_t type)
{
    // As buffer_sizeof, except that f16 is consumed by Read as 2 bytes too.
    return Buffer_SizeOf(type);
}

// A fixed-width value from its stored bytes.
template <class T>
inline T GetBytes(const uint8_t* bytes)
{
    T v;
    memcpy(&v, bytes, sizeof v);
    return v;
}

void DecodeValue(int32_t type, const uint8_t* bytes, RValue* result)
{
    switch (type) {
    case eBuffer_U8:
    case eBuffer_Bool:
        RValue_SetReal(result, double(GetBytes<uint8_t>(bytes)));
        return;
    case eBuffer_S8:
        RValue_SetReal(result, double(GetBytes<int8_t>(bytes)));
        return;
    case eBuffer_U16:
        RValue_SetReal(result, double(GetBytes<uint16_t>(bytes)));
        return;
    case eBuffer_S16:
        RValue_SetReal(result, double(GetBytes<int16_t>(bytes)));
        return;
    case eBuffer_U32:
        RValue_SetReal(result, double(GetBytes<uint32_t>(bytes)));
        return;
    case eBuffer_S32:
        RValue_SetReal(result, double(GetBytes<int32_t>(bytes)));
        return;
    case eBuffer_F32:
        RValue_SetReal(result, double(GetBytes<float>(bytes)));
        return;
    case eBuffer_F64:
        RValue_SetReal(result, GetBytes<double>(bytes));
        return;
    case eBuffer_U64:
        // A value of kind int64 with the same eight bytes as its payload: the
        // debugger still reads the payload bit for bit, and game code gets a
        // number instead of the denormal real that a kind-real value with
        // these bytes would be.
        RValue_SetInt64(result, GetBytes<int64_t>(bytes));
        return;
    default:  // f16, strings and unknown codes give 0
        RValue_SetReal(result, 0.0);
        return;
    }
}

}  // namespace BufferDetail

using namespace BufferDetail;

int32_t Buffer_SizeOf(int32_t type)
{
    static const int8_t kSizes[13] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8};
    return type >= 1 && type <= 12 ? kSizes[type] : 0;
}

// ---------------------------------------------------------------------------
// Construction and release.

IBuffer::IBuffer()
    : m_pRawBlock(nullptr),
      m_BlockSize(0),
      m_pData(nullptr),
      m_Size(0),
      m_Alignment(1),
      m_Kind(eBuffer_Grow),
      m_Position(0),
      m_UsedSize(0),
      m_WrapPhase(0),
      m_InUseCount(0),
      m_Scratch(RValue_MakeReal(0.0)),
      m_OwnsMemory(true),
      m_pRetiredBlocks(nullptr),
      m_RetiredCount(0)
{
}

IBuffer::IBuffer(int32_t size, int32_t kind, int32_t alignment) : IBuffer()
{
    // Callers check size and alignment; anything else still gives a sound
    // buffer (no bytes, or the nearest alignment) rather than a bad block.
    if (size < 0 || size > BUFFER_MAX_SIZE) size = 0;
    m_Alignment = RoundAlignment(alignment);
    m_Kind = kind;
    int32_t block = size + m_Alignment;
    void* raw = MEM_ALLOC(size_t(block), true);
    if (!raw) return;
    m_pRawBlock = raw;
    m_BlockSize = block;
    m_pData = AlignedData(raw, m_Alignment);
    m_Size = size;
    m_UsedSize = size;
}

IBuffer::IBuffer(void* data, int32_t size, int32_t kind, int32_t alignment, bool owns) : IBuffer()
{
    if (size < 0 || !data) size = 0;
    m_Alignment = RoundAlignment(alignment);
    m_Kind = kind;
    m_pRawBlock = data;
    m_BlockSize = size;
    m_pData = static_cast<uint8_t*>(data);
    m_Size = size;
    m_UsedSize = size;
    m_OwnsMemory = owns;
}

IBuffer::~IBuffer()
{
    m_InUseCount = 0;
    ReleaseUse();
    if (m_OwnsMemory && m_pRawBlock) MEM_FREE(m_pRawBlock);
    m_pRawBlock = nullptr;
    m_pData = nullptr;
    RValue_Release(&m_Scratch);
}

void IBuffer::ReleaseUse()
{
    if (m_InUseCount > 0) --m_InUseCount;
    if (m_InUseCount > 0) return;
    for (int32_t i = 0; i < m_RetiredCount; ++i) MEM_FREE(m_pRetiredBlocks[i]);
    MEM_FREE(m_pRetiredBlocks);
    m_pRetiredBlocks = nullptr;
    m_RetiredCount = 0;
}

// ---------------------------------------------------------------------------
// Position.

void IBuffer::StepPhase()
{
    if (m_Alignment > 1) m_WrapPhase = int32_t((int64_t(m_WrapPhase) + m_Size) % m_Alignment);
}

void IBuffer::AlignAndWrap()
{
    int64_t pos = m_Position;
    if (m_Alignment > 1) {
        // The alignment is a power of two and the phase is below it.
        int64_t a = m_Alignment;
        pos = ((pos + m_WrapPhase + a - 1) & ~(a - 1)) - m_WrapPhase;
    }
    if (m_Kind == eBuffer_Wrap && m_Size > 0 && pos >= m_Size) {
        // Every turn round the block moves the phase on by the size.
        int64_t turns = pos / m_Size;
        pos -= turns * m_Size;
        if (m_Alignment > 1) {
            int64_t a = m_Alignment;
            m_WrapPhase = int32_t((m_WrapPhase + (turns % a) * (m_Size % a)) % a);
        }
    }
    // A position pushed past the int32 range by rounding fails every access
    // anyway; keep it representable.
    m_Position = pos > INT32_MAX ? INT32_MAX : int32_t(pos);
}

int IBuffer::Seek(int32_t base, int32_t offset)
{
    switch (base) {
    case 0:
        m_Position = offset > 0 ? offset : 0;
        m_WrapPhase = 0;
        break;
    case 1: {
        int64_t p = int64_t(m_Position) + offset;
        if (m_Kind == eBuffer_Wrap) {
            if (m_Size <= 0) {
                // No block to wrap round: the position stays at the start.
                p = 0;
            } else {
                // Each size added to a negative position moves the phase back
                // by the size, each size taken off moves it on.
                int64_t turns = p >= 0 ? p / m_Size : -((-p + m_Size - 1) / m_Size);
                p -= turns * m_Size;
                int64_t a = m_Alignment;
                m_WrapPhase = int32_t(PositiveMod(m_WrapPhase + (turns % a) * (m_Size % a), a));
            }
        } else if (p < 0) {
            p = 0;
        } else if (p > INT32_MAX) {
            // The sum of two int32s can pass the int32 range; the position
            // stops at its end (where every access fails) instead of turning
            // negative.
            p = INT32_MAX;
        }
        m_Position = int32_t(p);
        break;
    }
    case 2: {
        int32_t back = offset > 0 ? offset : 0;
        if (back > m_Size) back = m_Size;
        m_Position = m_Size - back;
        m_WrapPhase = 0;
        break;
    }
    default:
        break;
    }
    return m_Position;
}

// ---------------------------------------------------------------------------
// Typed access.

const uint8_t* IBuffer::RebaseAfterResize(const uint8_t* bytes, int32_t newSize)
{
    // Bytes taken from this buffer's own block would be left behind by the
    // new block: they are found again at the same offset in the new one.
    bool inside = m_pData && bytes >= m_pData && bytes < m_pData + m_Size;
    size_t at = inside ? size_t(bytes - m_pData) : 0;
    if (Resize(newSize) != newSize) return nullptr;
    return inside ? m_pData + at : bytes;
}

namespace {
// Copies of the value sizes with a fixed length, so that they compile to
// plain moves; other lengths (texts) use memmove.
inline void CopySmall(uint8_t* dest, const uint8_t* src, int64_t n)
{
    switch (n) {
    case 1: *dest = *src; return;
    case 2: memcpy(dest, src, 2); return;
    case 4: memcpy(dest, src, 4); return;
    case 8: memcpy(dest, src, 8); return;
    default: memmove(dest, src, size_t(n)); return;
    }
}
}  // namespace

int IBuffer::WriteBytes(const uint8_t* bytes, int64_t n)
{
    int64_t pos = m_Position;
    if (pos + n > m_Size) {
        if (m_Kind == eBuffer_Grow) {
            // Doubling from 0 never fits; a buffer without bytes starts from
            // 1.  Growth past the largest buffer is refused.
            int64_t need = pos + n;
            int64_t size = m_Size > 0 ? m_Size : 1;
            while (size < need) size *= 2;
            if (size > BUFFER_MAX_SIZE) return -2;
            bytes = RebaseAfterResize(bytes, int32_t(size));
            if (!bytes) return -2;
        } else if (m_Kind != eBuffer_Wrap) {
            return -2;
        }
    }
    if (m_Kind == eBuffer_Wrap) {
        // Copied in pieces that stop at the end of the block; every restart at
        // 0 takes the phase step, exactly as a byte-by-byte copy would.
        bool reachedEnd = false;
        while (n > 0) {
            int64_t piece = m_Size - pos;
            if (piece > n) piece = n;
            memmove(m_pData + pos, bytes, size_t(piece));
            bytes += piece;
            n -= piece;
            pos += piece;
            if (pos >= m_Size) {
                pos = 0;
                StepPhase();
                reachedEnd = true;
            }
        }
        m_Position = int32_t(pos);
        UpdateUsed(reachedEnd ? m_Size : pos);
        return 0;
    }
    CopySmall(m_pData + pos, bytes, n);
    m_Position = int32_t(pos + n);
    UpdateUsed(m_Position);
    return 0;
}

int IBuffer::Write(int32_t type, RValue* value)
{
    AlignAndWrap();
    if (m_Position >= m_Size && m_Kind != eBuffer_Grow) return -2;
    EncodedValue v;
    if (!value || !EncodeValue(type, value, v)) return -1;
    return WriteBytes(v.bytes, v.n);
}

int IBuffer::ReadStringValue(RValue* result)
{
    // The text runs to the first zero byte before the used size; strings
    // never wrap.
    int32_t pos = m_Position;
    int32_t len = 0;
    if (pos < m_UsedSize) {
        const void* zero = memchr(m_pData + pos, 0, size_t(m_UsedSize - pos));
        len = zero ? int32_t(static_cast<const uint8_t*>(zero) - (m_pData + pos)) : m_UsedSize - pos;
    }
    RValue_SetStringLength(result, reinterpret_cast<const char*>(m_pData + pos), size_t(len));
    m_Position = int32_t(int64_t(pos) + len + 1 > INT32_MAX ? INT32_MAX : pos + len + 1);
    return 0;
}

int IBuffer::Read(int32_t type, RValue* result)
{
    RValue_SetReal(result, 0.0);
    AlignAndWrap();
    if (m_Position >= m_Size) {
        result->val = BUFFER_READ_END;
        return -1;
    }
    if (type == eBuffer_String || type == eBuffer_Text) return ReadStringValue(result);

    int64_t n = ValueSize(type);
    int64_t pos = m_Position;
    if (pos + n > m_Size && m_Kind != eBuffer_Wrap) {
        result->val = BUFFER_READ_END;
        return -1;
    }
    if (m_Kind != eBuffer_Wrap) {
        // Decoded straight from the block.
        const uint8_t* at = m_pData + pos;
        m_Position = int32_t(pos + n);
        if (type == eBuffer_F16 || n == 0) return -1;  // consumed, result 0
        DecodeValue(type, at, result);
        return 0;
    }
    uint8_t bytes[8] = {};
    for (int64_t i = 0; i < n; ++i) {
        bytes[i] = m_pData[pos++];
        if (pos >= m_Size) {
            pos = 0;
            StepPhase();
        }
    }
    m_Position = int32_t(pos);
    if (type == eBuffer_F16 || n == 0) return -1;  // consumed, result 0
    DecodeValue(type, bytes, result);
    return 0;
}

void IBuffer::Peek(int32_t offset, int32_t type, RValue* result)
{
    RValue_SetReal(result, 0.0);
    if (offset < 0 || m_Size <= 0) return;
    if (type == eBuffer_String || type == eBuffer_Text) {
        // The same text Read gives at that offset: a peek answers as a read
        // would, without moving.
        if (m_Kind == eBuffer_Wrap) offset %= m_Size;
        if (offset >= m_Size) return;
        int32_t len = 0;
        if (offset < m_UsedSize) {
            const void* zero = memchr(m_pData + offset, 0, size_t(m_UsedSize - offset));
            len = zero ? int32_t(static_cast<const uint8_t*>(zero) - (m_pData + offset)) : m_UsedSize - offset;
        }
        RValue_SetStringLength(result, reinterpret_cast<const char*>(m_pData + offset), size_t(len));
        return;
    }
    int64_t n = ValueSize(type);
    if (n == 0 || type == eBuffer_F16) return;
    uint8_t bytes[8];
    if (m_Kind == eBuffer_Wrap) {
        int64_t p = offset % m_Size;
        for (int64_t i = 0; i < n; ++i) {
            bytes[i] = m_pData[p];
            if (++p >= m_Size) p = 0;
        }
    } else {
        if (int64_t(offset) > int64_t(m_Size) - n) return;
        memcpy(bytes, m_pData + offset, size_t(n));
    }
    // u64 gives the same int64 value as Read.
    DecodeValue(type, bytes, result);
}

void IBuffer::PokeBytes(int64_t offset, const uint8_t* bytes, int64_t n)
{
    if (n <= 0) return;
    if (m_Kind == eBuffer_Wrap) {
        int64_t p = offset % m_Size;
        // Only the last turn round the block survives a value longer than
        // the block; skip the bytes it would overwrite.
        if (n > m_Size) {
            int64_t skip = n - m_Size;
            bytes += skip;
            p = (p + skip) % m_Size;
            n = m_Size;
        }
        bool reachedEnd = false;
        while (n > 0) {
            int64_t piece = m_Size - p;
            if (piece > n) piece = n;
            memmove(m_pData + p, bytes, size_t(piece));
            bytes += piece;
            n -= piece;
            p += piece;
            if (p >= m_Size) {
                p = 0;
                reachedEnd = true;
            }
        }
        UpdateUsed(reachedEnd ? m_Size : p);
        return;
    }
    memmove(m_pData + offset, bytes, size_t(n));
    UpdateUsed(offset + n);
}

void IBuffer::Poke(int32_t offset, int32_t type, RValue* value)
{
    if (offset < 0 || type < 1 || type > 13 || !value || m_Size <= 0) return;
    // u32 goes through the same unsigned reader as Write, so values of 2^31
    // and up are stored as they are, not as a signed int32's 0x80000000.
    EncodedValue v;
    if (!EncodeValue(type, value, v)) return;  // f16, or a value without text
    if (m_Kind != eBuffer_Wrap && int64_t(offset) > int64_t(m_Size) - v.n) return;
    PokeBytes(offset, v.bytes, v.n);
}

// ---------------------------------------------------------------------------
// Raw access.

int IBuffer::WriteRaw(const void* data, int32_t itemSize, int32_t count)
{
    // The product is taken in 64 bits: an int32 product could wrap to a
    // small or negative count.  Negative factors are refused rather than
    // multiplied into a positive count.
    if (!data || itemSize <= 0 || count <= 0) return 0;
    int64_t n = int64_t(itemSize) * count;
    if (n > BUFFER_MAX_SIZE) return 0;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    int64_t pos = m_Position > 0 ? m_Position : 0;

    if (m_Kind == eBuffer_Grow) {
        if (pos + n > m_Size) {
            if (pos + n > BUFFER_MAX_SIZE) return 0;
            src = RebaseAfterResize(src, int32_t(pos + n));
            if (!src) return 0;
        }
        memmove(m_pData + pos, src, size_t(n));
        m_Position = int32_t(pos + n);
        UpdateUsed(m_Position);
        return int32_t(n);
    }
    if (m_Kind == eBuffer_Wrap) {
        if (m_Size <= 0) return 0;
        pos %= m_Size;
        if (pos + n <= m_Size) {
            memmove(m_pData + pos, src, size_t(n));
            m_Position = int32_t(pos + n);
            UpdateUsed(m_Position);
            return int32_t(n);
        }
        int64_t end = (pos + n) % m_Size;
        PokeBytes(pos, src, n);
        m_Position = int32_t(end);
        return int32_t(n);
    }
    if (m_Size <= 0 || pos >= m_Size) return 0;
    if (n > m_Size - pos) n = m_Size - pos;
    memmove(m_pData + pos, src, size_t(n));
    m_Position = int32_t(pos + n);
    UpdateUsed(m_Position);
    return int32_t(n);
}

int IBuffer::ReadRaw(void* dest, int32_t itemSize, int32_t count)
{
    if (!dest || itemSize <= 0 || count <= 0) return 0;
    int64_t n = int64_t(itemSize) * count;
    if (n > BUFFER_MAX_SIZE) return 0;
    uint8_t* out = static_cast<uint8_t*>(dest);
    int64_t pos = m_Position > 0 ? m_Position : 0;

    if (m_Kind == eBuffer_Wrap) {
        if (m_Size <= 0) return 0;
        pos %= m_Size;
        if (pos + n <= m_Size) {
            memmove(out, m_pData + pos, size_t(n));
            m_Position = int32_t(pos + n);
            return int32_t(n);
        }
        // Round the block as often as the count needs.
        int64_t left = n;
        while (left > 0) {
            int64_t piece = m_Size - pos;
            if (piece > left) piece = left;
            memmove(out, m_pData + pos, size_t(piece));
            out += piece;
            left -= piece;
            pos += piece;
            if (pos >= m_Size) pos = 0;
        }
        m_Position = int32_t(pos);
        return int32_t(n);
    }
    if (pos >= m_Size) return 0;
    if (n > m_Size - pos) n = m_Size - pos;
    memmove(out, m_pData + pos, size_t(n));
    m_Position = int32_t(pos + n);
    return int32_t(n);
}

int IBuffer::WriteString(const char* text)
{
    if (!text) text = "\x04";
    if (m_Kind == eBuffer_Fast) {
        // Through the fast buffer's own Write (which refuses the type).
        RValue_SetString(&m_Scratch, text);
        int rc = Write(eBuffer_String, &m_Scratch);
        RValue_Release(&m_Scratch);
        return rc;
    }
    // The same steps as Write of data type 11, without making a string value
    // for the text first.  The scratch value is left undefined either way.
    RValue_Release(&m_Scratch);
    AlignAndWrap();
    if (m_Position >= m_Size && m_Kind != eBuffer_Grow) return -2;
    return WriteBytes(reinterpret_cast<const uint8_t*>(text), int64_t(strlen(text)) + 1);
}

char* IBuffer::ReadString()
{
    char* copy = nullptr;
    if (Read(eBuffer_String, &m_Scratch) == 0 && (m_Scratch.kind & KIND_MASK) == VALUE_STRING) {
        const RefString* s = m_Scratch.pRefString;
        copy = String_Duplicate(s && s->m_pString ? s->m_pString : "");
    }
    RValue_Release(&m_Scratch);
    return copy;
}

// ---------------------------------------------------------------------------
// The fast kind.

int Buffer_Fast::Write(int32_t type, RValue* value)
{
    if (type != eBuffer_U8) return -4;
    if (m_Position < 0 || m_Position >= m_Size) return -2;
    m_pData[m_Position++] = uint8_t(Argument_GetInt32(value, 0));
    return 0;
}

int Buffer_Fast::Read(int32_t type, RValue* result)
{
    RValue_SetReal(result, 0.0);
    if (type != eBuffer_U8) return -4;
    if (m_Position < 0 || m_Position >= m_Size) return -2;
    result->val = double(m_pData[m_Position++]);
    return 0;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* result)
{
    RValue_SetReal(result, 0.0);
    if (type == eBuffer_U8 && offset >= 0 && offset < m_Size) result->val = double(m_pData[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, RValue* value)
{
    if (type == eBuffer_U8 && offset >= 0 && offset < m_Size)
        m_pData[offset] = uint8_t(Argument_GetInt32(value, 0));
}
