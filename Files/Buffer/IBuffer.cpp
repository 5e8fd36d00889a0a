#include "Files/Buffer/IBuffer.h"

#include <cstring>

#include "Files/Code/Code_Arguments.h"
#include "Platform/MemoryManager.h"

namespace {

int32_t RoundAlignment(int32_t alignment)
{
    int32_t p = 1;
    while (p < alignment && p < 1024) p <<= 1;
    return p;
}

uint8_t* AlignedData(void* raw, int32_t alignment)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(raw);
    p = (p + uintptr_t(alignment) - 1) & ~uintptr_t(alignment - 1);
    return reinterpret_cast<uint8_t*>(p);
}

void SetReal(RValue* v, double d)
{
    RValue_Release(v);
    v->kind = VALUE_REAL;
    v->val = d;
}

}  // namespace

int32_t Buffer_SizeOf(int32_t type)
{
    switch (type) {
    case eBuffer_U8:
    case eBuffer_S8:
    case eBuffer_Bool:
        return 1;
    case eBuffer_U16:
    case eBuffer_S16:
    case eBuffer_F16:
        return 2;
    case eBuffer_U32:
    case eBuffer_S32:
    case eBuffer_F32:
        return 4;
    case eBuffer_F64:
    case eBuffer_U64:
        return 8;
    default:
        return 0;
    }
}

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
      m_OwnsMemory(true)
{
}

IBuffer::IBuffer(int32_t size, int32_t kind, int32_t alignment) : IBuffer()
{
    if (size < 0) size = 0;
    m_Alignment = RoundAlignment(alignment);
    m_Kind = kind;
    m_BlockSize = size + m_Alignment;
    m_pRawBlock = MEM_ALLOC(size_t(m_BlockSize), true);
    m_pData = AlignedData(m_pRawBlock, m_Alignment);
    m_Size = size;
    m_UsedSize = size;
}

IBuffer::IBuffer(void* data, int32_t size, int32_t kind, int32_t alignment, bool owns) : IBuffer()
{
    if (size < 0) size = 0;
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
    if (m_OwnsMemory && m_pRawBlock) MEM_FREE(m_pRawBlock);
    m_pRawBlock = nullptr;
    RValue_Release(&m_Scratch);
}

void IBuffer::StepPhase()
{
    if (m_Alignment > 1) m_WrapPhase = int32_t((int64_t(m_WrapPhase) + m_Size) % m_Alignment);
}

void IBuffer::AlignAndWrap()
{
    int64_t a = m_Alignment;
    int64_t p = ((int64_t(m_Position) + m_WrapPhase + a - 1) & ~(a - 1)) - m_WrapPhase;
    m_Position = int32_t(p);
    if (m_Kind == eBuffer_Wrap && m_Size > 0) {
        while (m_Position >= m_Size) {
            m_Position -= m_Size;
            StepPhase();
        }
    }
}

void IBuffer::UpdateUsed(int32_t end)
{
    if (end > m_UsedSize) m_UsedSize = end;
    if (m_UsedSize > m_Size) m_UsedSize = m_Size;
}

void IBuffer::CopyIn(const uint8_t* bytes, int32_t n)
{
    if (m_Kind == eBuffer_Wrap) {
        for (int32_t i = 0; i < n; ++i) {
            m_pData[m_Position++] = bytes[i];
            if (m_Position >= m_Size) {
                m_Position = 0;
                StepPhase();
            }
        }
        return;
    }
    memcpy(m_pData + m_Position, bytes, size_t(n));
    m_Position += n;
}

void IBuffer::CopyOut(uint8_t* bytes, int32_t n)
{
    if (m_Kind == eBuffer_Wrap) {
        for (int32_t i = 0; i < n; ++i) {
            bytes[i] = m_pData[m_Position++];
            if (m_Position >= m_Size) {
                m_Position = 0;
                StepPhase();
            }
        }
        return;
    }
    memcpy(bytes, m_pData + m_Position, size_t(n));
    m_Position += n;
}

int IBuffer::Write(int32_t type, RValue* value)
{
    AlignAndWrap();
    if (m_Position >= m_Size && m_Kind != eBuffer_Grow) return -2;

    uint8_t scratch[8];
    const uint8_t* bytes = scratch;
    int64_t n = 0;
    switch (type) {
    case eBuffer_U32: {
        uint32_t u = Argument_GetUint32(value, 0);
        memcpy(scratch, &u, 4);  // little-endian host
        n = 4;
        break;
    }
    case eBuffer_S32: {
        int32_t i = Argument_GetInt32(value, 0);
        memcpy(scratch, &i, 4);
        n = 4;
        break;
    }
    case eBuffer_F64: {
        double d = Argument_GetReal(value, 0);
        memcpy(scratch, &d, 8);
        n = 8;
        break;
    }
    case eBuffer_String:
    case eBuffer_Text: {
        if ((value->kind & KIND_MASK) != VALUE_STRING || !value->pRefString || !value->pRefString->m_pString)
            return -1;
        const char* text = value->pRefString->m_pString;
        bytes = reinterpret_cast<const uint8_t*>(text);
        n = int64_t(strlen(text)) + (type == eBuffer_String ? 1 : 0);
        break;
    }
    default:
        // f16 is never supported; the other types come with the full buffer.
        return -1;
    }

    if (int64_t(m_Position) + n > m_Size) {
        if (m_Kind == eBuffer_Grow) {
            int64_t need = int64_t(m_Position) + n;
            int64_t size = m_Size > 0 ? m_Size : 1;  // doubling from 0 never fits
            while (size < need) size *= 2;
            if (size > INT32_MAX - 1024) return -2;
            Resize(int32_t(size));
        } else if (m_Kind != eBuffer_Wrap) {
            return -2;
        }
    }
    CopyIn(bytes, int32_t(n));
    UpdateUsed(m_Position);
    return 0;
}

int IBuffer::Read(int32_t type, RValue* result)
{
    SetReal(result, 0.0);
    AlignAndWrap();
    if (m_Position >= m_Size) {
        result->val = BUFFER_READ_END;
        return -1;
    }
    if (type == eBuffer_String || type == eBuffer_Text) {
        int32_t end = m_Position;
        while (end < m_UsedSize && m_pData[end] != 0) ++end;
        int32_t len = end > m_Position ? end - m_Position : 0;
        RValue_SetStringLength(result, reinterpret_cast<const char*>(m_pData + m_Position), size_t(len));
        m_Position += len + 1;
        return 0;
    }
    int32_t n = Buffer_SizeOf(type);
    if (int64_t(m_Position) + n > m_Size && m_Kind != eBuffer_Wrap) {
        result->val = BUFFER_READ_END;
        return -1;
    }
    uint8_t bytes[8] = {};
    CopyOut(bytes, n);
    switch (type) {
    case eBuffer_U32: {
        uint32_t u;
        memcpy(&u, bytes, 4);
        result->val = double(u);
        return 0;
    }
    case eBuffer_S32: {
        int32_t i;
        memcpy(&i, bytes, 4);
        result->val = double(i);
        return 0;
    }
    case eBuffer_F64:
        memcpy(&result->val, bytes, 8);
        return 0;
    default:
        // f16, unknown codes, and the types of the full buffer: consumed, 0.
        return -1;
    }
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
                p = 0;
            } else {
                // Every size added to a negative position moves the phase back
                // by the size; every size taken off moves it forward.
                int64_t k = p >= 0 ? p / m_Size : -((-p + m_Size - 1) / m_Size);
                p -= k * m_Size;
                int64_t a = m_Alignment;
                int64_t phase = (int64_t(m_WrapPhase) + (k % a) * (m_Size % a)) % a;
                if (phase < 0) phase += a;
                m_WrapPhase = int32_t(phase);
            }
        } else if (p < 0) {
            p = 0;
        } else if (p > INT32_MAX) {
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

void IBuffer::Resize(int32_t newSize)
{
    if (newSize < 0) newSize = 0;
    int32_t block = newSize + m_Alignment;
    void* raw = MEM_ALLOC(size_t(block), true);
    uint8_t* data = AlignedData(raw, m_Alignment);
    int32_t keep = m_Size < newSize ? m_Size : newSize;
    if (keep > 0 && m_pData) memcpy(data, m_pData, size_t(keep));
    if (m_OwnsMemory && m_pRawBlock) MEM_FREE(m_pRawBlock);
    m_pRawBlock = raw;
    m_BlockSize = block;
    m_pData = data;
    m_Size = newSize;
    m_OwnsMemory = true;
    if (m_Position >= newSize) {
        m_Position = 0;
        m_WrapPhase = 0;
    }
    if (m_Position > m_UsedSize) m_UsedSize = m_Position;
    if (m_UsedSize > newSize) m_UsedSize = newSize;
}

int IBuffer::WriteString(const char* text)
{
    RValue_SetString(&m_Scratch, text ? text : "\x04");
    int rc = Write(eBuffer_String, &m_Scratch);
    RValue_Release(&m_Scratch);
    return rc;
}

char* IBuffer::ReadString()
{
    char* copy = nullptr;
    if (Read(eBuffer_String, &m_Scratch) == 0 && (m_Scratch.kind & KIND_MASK) == VALUE_STRING)
        copy = String_Duplicate(m_Scratch.pRefString && m_Scratch.pRefString->m_pString
                                    ? m_Scratch.pRefString->m_pString
                                    : "");
    RValue_Release(&m_Scratch);
    return copy;
}
