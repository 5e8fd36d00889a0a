/*
 * Makes, fills and frees the OpenGL array buffer of a GLVertexBuffer and draws from it. Init
 * records the layout, stride, size and flags and, when buffers are usable, keeps a new buffer name
 * in a memory-manager holder. SetData then gives that buffer its bytes. GR_DrawVertexBuffer cuts
 * the count to the bytes held, draws the pending batch first and draws from offset 0 of the bound
 * buffer.
 */
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBuffer.h"

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexFormat.h"
#include "Platform/MemoryManager.h"

namespace {

bool BuffersUsable() { return g_Device.ready && GR_SupportsVertexBufferObjects(); }

}  // namespace

bool GLVertexBuffer::Init(int32_t layoutKey, int32_t byteSize, int32_t usageFlags)
{
    m_layoutKey = layoutKey;
    m_stride = GR_Batch_StrideOfKey(layoutKey);
    m_size = byteSize;
    m_usage = usageFlags;
    m_counters[0] = m_counters[1] = 0;
    // The fields are set before this test, so a buffer left in client memory still reports its
    // layout and size.
    if (!BuffersUsable()) return false;
    // A second Init deletes the earlier buffer rather than keeping both.
    Release();
    m_buffer = static_cast<Holder*>(MEM_ALLOC(sizeof(Holder), true));
    GLuint name = 0;
    glGenBuffers(1, &name);
    m_buffer->name = name;
    return true;
}

void GLVertexBuffer::SetData(const void* data, int32_t bytes)
{
    if (!IsReady() || bytes < 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer->name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, (m_usage & kUsageDynamic) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    // Unbound again so later client-memory draws of the batch are not read as offsets into this
    // buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // What the buffer holds now bounds what a draw may read.
    m_size = bytes;
}

bool GLVertexBuffer::IsReady() const { return BuffersUsable() && m_buffer && m_buffer->name != 0; }

void GLVertexBuffer::Release()
{
    if (!m_buffer) return;
    // Without a device the context (and the buffer with it) is gone already.
    if (g_Device.ready && m_buffer->name != 0) {
        GLuint name = m_buffer->name;
        glDeleteBuffers(1, &name);
    }
    MEM_FREE(m_buffer);
    m_buffer = nullptr;
}

void GR_DrawVertexBuffer(int type, int count, int unused, int32_t layoutKey, GLTexture* texture,
                         GLVertexBuffer* buffer)
{
    (void)unused;
    if (count <= 0 || !buffer || !buffer->IsReady()) return;
    // The GPU must not read past the buffer's bytes.
    int32_t stride = 1;
    if (layoutKey & VERTEX_FORMAT_ID_BIT) {
        if (const VertexFormat* f = GR_VertexFormat_Get(layoutKey)) stride = f->stride;
    } else {
        stride = layoutKey;
    }
    if (stride <= 0) stride = 1;
    // Example: layout 24 and 2400 bytes hold 100 vertices, so a count of 150 draws 100.
    if (count > buffer->ByteSize() / stride) count = buffer->ByteSize() / stride;
    if (count <= 0) return;
    GR_Batch_Flush();
    SetTexture(g_Device.batchStage, texture);
    glBindBuffer(GL_ARRAY_BUFFER, buffer->Name());
    GR_DrawArrays(type, count, nullptr, layoutKey);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
