#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"

#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_DepthStencil.h"
#include "Files/Graphics_API/CommonOpenGL/GL_FixedFunction.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Shader.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexFormat.h"

namespace {

struct Batch {
    int type = -1;
    GLTexture* texture = nullptr;
    int key = 0;
    int stride = 1;
    int count = 0;
    int join = 0;  // first filler vertex of a pending strip join; 0 none
    int batchesDrawn = 0;
    uint64_t drawCalls = 0;
};
Batch g_batch;
alignas(16) uint8_t g_memory[GR_BATCH_MAX_BYTES];
GRBatchObserver g_observer = nullptr;

void CopyVertex(int to, int from)
{
    size_t stride = size_t(g_batch.stride);
    memmove(g_memory + stride * size_t(to), g_memory + stride * size_t(from), stride);
}

// Writes the filler vertices of the last strip join now that the strip after
// them exists: the last vertex of the earlier strips once, then the first
// vertex of the new strip once or twice so that it starts at an even index.
void FillStripJoin()
{
    int j = g_batch.join;
    CopyVertex(j, j - 1);
    if ((j & 1) == 0) {
        CopyVertex(j + 1, j + 2);
    } else {
        CopyVertex(j + 1, j + 3);
        CopyVertex(j + 2, j + 3);
    }
    g_batch.join = 0;
}

// Filler vertices the next strip of the same key needs.
int StripFillers(int count) { return count == 0 ? 0 : (count & 1) ? 3 : 2; }

GLenum ModeOf(int type)
{
    switch (type) {
    case PR_POINTLIST: return GL_POINTS;
    case PR_LINELIST: return GL_LINES;
    case PR_LINESTRIP: return GL_LINE_STRIP;
    case PR_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PR_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// `base` is client memory or, with an array buffer bound, an offset into it
// (so it may be null): the attribute's offset is added as a number.
void Pointer(int32_t location, int components, GLenum type, bool normalise, int stride, uintptr_t base, int offset)
{
    if (location < 0) return;
    glVertexAttribPointer(GLuint(location), components, type, normalise ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + uintptr_t(offset)));
}

}  // namespace

void* GR_Batch_AllocVerts(int type, GLTexture* texture, int layoutKey, int n)
{
    Batch& b = g_batch;
    bool sameKey = type == b.type && texture == b.texture && layoutKey == b.key;
    bool flush = !sameKey || type == PR_LINESTRIP || type == PR_TRIANGLEFAN || b.count + n > GR_BATCH_MAX_ALLOC_VERTS ||
                 g_RenderStateManager.IsDirty() || ShaderManager_ChangePending();
    // The vertex memory is bounded in bytes too: with a wide layout the
    // vertex-count rule alone would let a batch run past its end.
    if (!flush && int64_t(b.count + n + (type == PR_TRIANGLESTRIP ? StripFillers(b.count) : 0)) * b.stride >
                      GR_BATCH_MAX_BYTES)
        flush = true;
    if (flush) {
        int stride = GR_Batch_StrideOfKey(layoutKey);
        if (n < 0 || int64_t(n) * stride > GR_BATCH_MAX_BYTES) {
            gMainConsole->Output("GR_Batch_AllocVerts: %d vertices do not fit in the batch\n", n);
            return nullptr;
        }
        GR_Batch_Flush();
        b.type = type;
        b.texture = texture;
        b.key = layoutKey;
        b.stride = stride;
    }
    if (b.type == PR_TRIANGLESTRIP) {
        if (b.join > 0) FillStripJoin();
        if (b.count > 0) {
            b.join = b.count;
            b.count += StripFillers(b.count);
        }
    }
    void* at = g_memory + size_t(b.stride) * size_t(b.count);
    b.count += n;
    return at;
}

void GR_Batch_OpenRun(GRBatchRun& run, GLTexture* texture, int n)
{
    auto* first =
        static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_STRIDE_TEXTURED, n));
    if (!first) {
        run = GRBatchRun{};
        return;
    }
    g_batch.count -= n;
    // A request of n more fits while the count stays within both bounds of
    // GR_Batch_AllocVerts (for this stride the vertex count is the tighter).
    constexpr int kLimit = GR_BATCH_MAX_ALLOC_VERTS < GR_BATCH_MAX_BYTES / VERTEX_STRIDE_TEXTURED
                               ? GR_BATCH_MAX_ALLOC_VERTS
                               : GR_BATCH_MAX_BYTES / VERTEX_STRIDE_TEXTURED;
    run.next = first;
    run.end = reinterpret_cast<SVertexTextured*>(g_memory) + kLimit;
    run.texture = texture;
    run.open = true;
}

void GR_Batch_CloseRun(GRBatchRun& run)
{
    if (!run.open) return;
    g_batch.count = int(run.next - reinterpret_cast<SVertexTextured*>(g_memory));
    run.open = false;
}

void GR_Batch_SetObserver(GRBatchObserver observer) { g_observer = observer; }

void GR_Batch_ReturnVerts(int n)
{
    g_batch.count -= n;
    if (g_batch.count < 0) g_batch.count = 0;
}

void GR_Batch_Flush()
{
    Batch& b = g_batch;
    if (b.type >= 0) {
        if (b.type == PR_TRIANGLESTRIP && b.join > 0) FillStripJoin();
        SetTexture(g_Device.batchStage, b.texture);
        if (g_observer && b.count != 0) g_observer(b.type, b.texture, b.key, g_memory, b.count);
        if (b.count != 0) GR_DrawArrays(b.type, b.count, g_memory, b.key);
        b.type = -1;
        b.count = 0;
        b.join = 0;
        ++b.batchesDrawn;
    }
    // After the old vertices were drawn with the old states and program.
    g_RenderStateManager.Apply();
    ShaderManager_ApplyPending();
}

void GR_Batch_Reset()
{
    g_batch.type = -1;
    g_batch.count = 0;
    g_batch.join = 0;
    g_batch.batchesDrawn = 0;
}

int GR_Batch_StrideOfKey(int key)
{
    if (!(key & VERTEX_FORMAT_ID_BIT)) return key;
    if (const VertexFormat* f = GR_VertexFormat_Get(key)) return f->stride;
    gMainConsole->Output("Invalid vertex format: 0x%x\n", unsigned(key));
    return 1;
}

int GR_Batch_GetMaxVerts() { return GR_BATCH_MAX_VERTS; }
int GR_Batch_GetMaxBytes() { return GR_BATCH_MAX_BYTES; }
bool GR_SupportsVertexBufferObjects() { return true; }

void GR_Batch_ForgetTexture(GLTexture* texture)
{
    if (g_batch.texture != texture) return;
    // Vertices already given for the texture are drawn with it while it
    // still exists, as they would have been had the batch flushed earlier.
    if (g_batch.type >= 0 && g_batch.count > 0 && g_Device.ready) GR_Batch_Flush();
    g_batch.texture = nullptr;
}

int GR_Batch_BatchesDrawn() { return g_batch.batchesDrawn; }
uint64_t GR_DrawCallCount() { return g_batch.drawCalls; }

bool GR_DrawArrays(int type, int count, const void* data, int layoutKey)
{
    if (!g_Device.ready || count <= 0) return true;
    ShaderProgram* p = GR_SelectShaderForFormat(layoutKey);
    if (!p) return false;
    uintptr_t base = reinterpret_cast<uintptr_t>(data);
    if (!(layoutKey & VERTEX_FORMAT_ID_BIT)) {
        int stride = layoutKey;
        Pointer(p->positionAttribute, 3, GL_FLOAT, false, stride, base, 0);
        if (stride == VERTEX_STRIDE_COLOUR || stride == VERTEX_STRIDE_TEXTURED) {
            Pointer(p->colourAttribute, 4, GL_UNSIGNED_BYTE, true, stride, base, 12);
            if (stride == VERTEX_STRIDE_TEXTURED) Pointer(p->texcoordAttribute, 2, GL_FLOAT, false, stride, base, 16);
        } else {
            Pointer(p->normalAttribute, 3, GL_FLOAT, false, stride, base, 12);
            Pointer(p->colourAttribute, 4, GL_UNSIGNED_BYTE, true, stride, base, 24);
            Pointer(p->texcoordAttribute, 2, GL_FLOAT, false, stride, base, 28);
        }
    } else if (const VertexFormat* f = GR_VertexFormat_Get(layoutKey)) {
        if (p->attributeCount == 0) {
            // An emulation program: elements bound by their usage.
            for (int e = 0; e < f->elementCount; ++e) {
                int32_t location = -1;
                switch (f->elements[e].usage) {
                case VFU_POSITION: location = p->positionAttribute; break;
                case VFU_COLOUR: location = p->colourAttribute; break;
                case VFU_NORMAL: location = p->normalAttribute; break;
                case VFU_TEXCOORD: location = p->texcoordAttribute; break;
                default: break;
                }
                const VertexFormatAttribute& a = f->attributes[e];
                Pointer(location, a.components, GLenum(a.glType), a.normalise, f->stride, base, f->elements[e].offset);
            }
        } else {
            // A game program with its attribute list: each attribute takes the
            // element of the same usage and usage index.
            for (int i = 0; i < p->attributeCount; ++i) {
                int e = GR_MatchFormatElement(p, f, i);
                if (e < 0) continue;
                const VertexFormatAttribute& a = f->attributes[e];
                Pointer(p->attributeLocations[i], a.components, GLenum(a.glType), a.normalise, f->stride, base,
                        f->elements[e].offset);
            }
        }
    }
    DepthStencil_NoteDraw();
    glDrawArrays(ModeOf(type), 0, count);
    ++g_batch.drawCalls;
    GR_DisableVertexAttributes();
    return true;
}
