#pragma once
// Drawing helpers of the renderer tests: quads and triangles through the
// vertex batch in room coordinates (the device's start-up view maps them to
// window pixels, origin at the top left).

#include <cstdint>
#include <vector>

#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"

namespace GLTest {

// A textured quad (two triangles, 24-byte layout) covering [x, x + w) x
// [y, y + h); false when the batch refused the vertices.
inline bool Quad(GLTexture* texture, float x, float y, float w, float h, uint32_t colour)
{
    auto* v = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_STRIDE_TEXTURED, 6));
    if (!v) return false;
    const float xs[6] = {x, x + w, x + w, x + w, x, x};
    const float ys[6] = {y, y, y + h, y + h, y + h, y};
    const float us[6] = {0, 1, 1, 1, 0, 0};
    const float vs[6] = {0, 0, 1, 1, 1, 0};
    for (int i = 0; i < 6; ++i) v[i] = SVertexTextured{xs[i], ys[i], 0.0f, colour, us[i], vs[i]};
    return true;
}

// The same quad with the 16-byte untextured layout.
inline bool ColourQuad(float x, float y, float w, float h, uint32_t colour)
{
    auto* v = static_cast<SVertexColour*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_STRIDE_COLOUR, 6));
    if (!v) return false;
    const float xs[6] = {x, x + w, x + w, x + w, x, x};
    const float ys[6] = {y, y, y + h, y + h, y + h, y};
    for (int i = 0; i < 6; ++i) v[i] = SVertexColour{xs[i], ys[i], 0.0f, colour};
    return true;
}

// A batch as the vertex batch flushed it: primitive type, texture, vertex
// key and the vertices' bytes.
struct FlushedBatch {
    int type;
    GLTexture* texture;
    int key;
    std::vector<uint8_t> bytes;
    bool operator==(const FlushedBatch&) const = default;
};

inline std::vector<FlushedBatch>*& FlushedBatchesTarget()
{
    static std::vector<FlushedBatch>* target = nullptr;
    return target;
}

inline void RecordFlushedBatch(int type, GLTexture* texture, int key, const void* vertices, int count)
{
    const auto* b = static_cast<const uint8_t*>(vertices);
    FlushedBatchesTarget()->push_back(
        FlushedBatch{type, texture, key, std::vector<uint8_t>(b, b + size_t(count) * size_t(GR_Batch_StrideOfKey(key)))});
}

// Every batch flushed from now on is appended to `into`; null stops it.
inline void RecordFlushedBatches(std::vector<FlushedBatch>* into)
{
    FlushedBatchesTarget() = into;
    GR_Batch_SetObserver(into ? RecordFlushedBatch : nullptr);
}

}  // namespace GLTest
