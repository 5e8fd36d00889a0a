#pragma once
// The GPU copy of a frozen vertex buffer: one OpenGL array buffer holding
// vertices of one layout (a fixed stride or a vertex-format id), and the draw
// call for it.
//
//     GLVertexBuffer* gpu = new GLVertexBuffer;
//     if (gpu->Init(formatId, bytes, 0)) gpu->SetData(data, bytes);
//     ...
//     GR_DrawVertexBuffer(PR_TRIANGLELIST, vertices, 0, formatId, texture, gpu);
//     gpu->Release();
//
// Nothing reaches OpenGL while the graphics device is not ready: Init then
// answers false and the vertex buffer stays in client memory.

#include <cstdint>

struct GLTexture;

class GLVertexBuffer {
public:
    // Usage flag: the data changes often (streamed rather than static).
    static constexpr int32_t kUsageDynamic = 2;

    GLVertexBuffer() = default;
    ~GLVertexBuffer() { Release(); }
    GLVertexBuffer(const GLVertexBuffer&) = delete;
    GLVertexBuffer& operator=(const GLVertexBuffer&) = delete;

    // Stores the layout, its stride (an unknown format id is reported on the
    // main console and taken as stride 1), the size and the flags, and zeroes
    // the counters; then, when buffer objects can be made, replaces any
    // previous OpenGL buffer by a new one and answers true.
    bool Init(int32_t layoutKey, int32_t byteSize, int32_t usageFlags);
    // Uploads the bytes (static or streamed by the usage flags) when the
    // buffer exists.
    void SetData(const void* data, int32_t bytes);
    // Buffer objects can be used and the OpenGL buffer exists.
    bool IsReady() const;
    // Deletes the OpenGL buffer and its holder, if any.
    void Release();

    int32_t LayoutKey() const { return m_layoutKey; }
    int32_t Stride() const { return m_stride; }
    int32_t ByteSize() const { return m_size; }
    int32_t UsageFlags() const { return m_usage; }
    // The OpenGL name, 0 when there is none.
    uint32_t Name() const { return m_buffer ? m_buffer->name : 0; }

private:
    struct Holder {
        uint32_t name;
    };
    int32_t m_usage = 0;
    Holder* m_buffer = nullptr;  // memory-manager block; null until created
    int32_t m_layoutKey = 0;
    int32_t m_stride = 1;
    int32_t m_size = 0;
    int32_t m_counters[2] = {};
};

// Draws `count` vertices of the buffer with the texture on the batch stage;
// nothing when the count is not positive, the buffer or its OpenGL buffer is
// missing or the device is not ready.  The pending batch is drawn first.  A
// count beyond the vertices the buffer's bytes hold is cut to them.
void GR_DrawVertexBuffer(int type, int count, int unused, int32_t layoutKey, GLTexture* texture,
                         GLVertexBuffer* buffer);
