#include "Files/Buffer/Buffer_Manager.h"

#include "Files/Buffer/Buffer_Async.h"
#include "Files/Code/Code_Error.h"
#include "Platform/MemoryManager.h"

int32_t g_BufferCount = 0;
IBuffer** g_ppBuffers = nullptr;

namespace {

constexpr int32_t kFirstTableSize = 32;

// The lowest empty slot, growing the table when there is none; -1 when the
// table cannot grow any further.
int32_t FreeSlot()
{
    for (int32_t i = 0; i < g_BufferCount; ++i)
        if (!g_ppBuffers[i]) return i;
    int32_t first = g_BufferCount;
    int64_t grown = g_BufferCount > 0 ? int64_t(g_BufferCount) * 2 : kFirstTableSize;
    if (grown > INT32_MAX / int64_t(sizeof(IBuffer*))) return -1;
    // The memory manager zero-fills the new slots.
    MEM_RESIZE(&g_ppBuffers, size_t(grown) * sizeof(IBuffer*));
    g_BufferCount = int32_t(grown);
    return first;
}

}  // namespace

int32_t Buffer_Add(IBuffer* buffer)
{
    if (!buffer) return -1;
    int32_t id = FreeSlot();
    if (id < 0) {
        delete buffer;
        return -1;
    }
    g_ppBuffers[id] = buffer;
    return id;
}

int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment)
{
    IBuffer* buffer;
    switch (kind) {
    case eBuffer_Fixed:
    case eBuffer_Grow:
    case eBuffer_Wrap:
    case eBuffer_Vertex:
        buffer = new Buffer_Standard(size, kind, alignment);
        break;
    case eBuffer_Fast:
        buffer = new Buffer_Fast(size, kind, alignment);
        break;
    default:
        ScriptError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                    "buffer_vbuffer");
        // When errors are ignored the game goes on without a buffer.
        return -1;
    }
    // A size the buffer could not take (negative, past the largest buffer)
    // or a block the memory manager refused leaves no buffer behind rather
    // than one without the bytes asked for.
    if (size < 0 || buffer->m_Size != size || !buffer->m_pData) {
        delete buffer;
        return -1;
    }
    return Buffer_Add(buffer);
}

int32_t Buffer_CreateFromMemory(void* data, int32_t size, bool ownsMemory)
{
    return Buffer_Add(new Buffer_Standard(data, size, eBuffer_Fixed, 1, ownsMemory));
}

IBuffer* Buffer_Get(int32_t id)
{
    if (id < 0 || id >= g_BufferCount) return nullptr;
    return g_ppBuffers[id];
}

void Buffer_Delete(int32_t id)
{
    // The range is checked: a stale or foreign id must not index outside
    // the table.
    if (id < 0 || id >= g_BufferCount) return;
    BufferAsync_ForgetBuffer(g_ppBuffers[id]);
    delete g_ppBuffers[id];
    g_ppBuffers[id] = nullptr;
}

int Buffer_Write(int32_t id, int32_t type, RValue* value)
{
    IBuffer* buffer = Buffer_Get(id);
    if (!buffer) {
        Error_Report("Illegal Buffer Index", false);
        return -1;
    }
    return buffer->Write(type, value);
}

void Buffer_DeleteAll()
{
    for (int32_t i = 0; i < g_BufferCount; ++i) {
        BufferAsync_ForgetBuffer(g_ppBuffers[i]);
        delete g_ppBuffers[i];
    }
    MEM_FREE(g_ppBuffers);
    g_ppBuffers = nullptr;
    g_BufferCount = 0;
}
