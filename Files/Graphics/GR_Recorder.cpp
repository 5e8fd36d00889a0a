/*
 * Records captured geometry, uploads it and draws or frees it. GraphicsRecorder_AddPrimitive sorts
 * incoming primitives into three vertex lists, growing each through GraphicsRecorder_Reserve.
 * GraphicsRecorder_Draw moves the world matrix and draws the triangles first: from GPU buffers
 * that Upload makes on the first draw when the device supports them, or else straight from memory.
 * It then sends lines and points through the vertex batch. SetColour rewrites draw-colour vertices
 * and drops the uploaded buffers, so the next draw uploads again. g_CurrentRecording is shared
 * with the primitive builder, and Free clears it when the recording it points at is freed.
 */
#include "Files/Graphics/GR_Recorder.h"

#include <cstring>
#include <new>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_FixedFunction.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Platform/MemoryManager.h"

GraphicsRecording* g_CurrentRecording = nullptr;

namespace {

// Counts successful uploads; GraphicsRecorder_UploadCount reads it.
int g_uploads = 0;

// Appends n vertices to a list.
void Append(GRVertexList* list, const SVertexNormal* vertices, int n)
{
    // Reserve raises the count by n before the copy, so the vertices land in the last n slots; if
    // Reserve fails, the list is unchanged and these vertices are dropped.
    if (n <= 0 || !GraphicsRecorder_Reserve(list, n)) return;
    memcpy(list->vertices + (list->count - n), vertices, sizeof(SVertexNormal) * size_t(n));
}

// Appends the triangle (a, b, c).
void Triangle(GRVertexList* list, const SVertexNormal& a, const SVertexNormal& b, const SVertexNormal& c)
{
    if (!GraphicsRecorder_Reserve(list, 3)) return;
    SVertexNormal* out = list->vertices + (list->count - 3);
    out[0] = a, out[1] = b, out[2] = c;
}

void FreeList(GRVertexList* list)
{
    // Resetting to an empty list leaves it usable again, and a second FreeList frees nothing
    // further.
    MEM_FREE(list->vertices);
    *list = GRVertexList{};
}

void Recolour(GRVertexList* list, uint32_t from, uint32_t to)
{
    // Only exact matches change. Vertices with their own colour have bit 0 set, and `from` never
    // does (SetColour returns early for colour 1), so they are never touched.
    for (int i = 0; i < list->count; ++i)
        if (list->vertices[i].colour == from) list->vertices[i].colour = to;
}

// Lines or points through the vertex batch, in chunks it takes.
void DrawThroughBatch(const GRVertexList& list, int type, GLTexture* texture)
{
    const int most = GR_Batch_GetMaxVerts();
    for (int done = 0; done < list.count;) {
        int n = list.count - done;
        // Each chunk is capped at the batch maximum. A line list is then rounded down to an even
        // count so that no segment is split: with a maximum of 1001 and 1500 vertices, chunks of
        // 1000 and 500. A zero-sized chunk or a failed allocation stops the loop and leaves the
        // rest undrawn.
        if (n > most) n = most;
        if (type == PR_LINELIST) n &= ~1;
        if (n <= 0) break;
        void* at = GR_Batch_AllocVerts(type, texture, VERTEX_STRIDE_NORMAL, n);
        if (!at) break;
        memcpy(at, list.vertices + done, sizeof(SVertexNormal) * size_t(n));
        done += n;
    }
}

// The triangles; false when no program can draw them (nothing more is drawn).
bool DrawTriangles(GraphicsRecording* r)
{
    // Without a device nothing is drawn, but true lets Draw go on to the lines and points.
    if (!g_Device.ready) return true;
    if (g_Device.supportsVBO) {
        if (!r->triangleBuffers) {
            // Shrinks the list to its count before the first upload; the memory copy is kept so
            // that SetColour can recolour it and it can be uploaded again.
            GraphicsRecorder_Reserve(&r->triangles, -1);
            r->triangleBuffers = GraphicsRecorder_Upload(r->triangles.vertices, r->triangles.count);
        }
        // A failed upload draws no triangles but still counts as success.
        if (!r->triangleBuffers) return true;
        SetTexture(g_Device.batchStage, r->texture);
        bool drawn = true;
        for (int i = 0; i < r->triangleBuffers->count && drawn; ++i) {
            const GRBufferSet::Buffer& b = r->triangleBuffers->buffers[i];
            glBindBuffer(GL_ARRAY_BUFFER, b.name);
            drawn = GR_DrawArrays(PR_TRIANGLELIST, b.vertices, nullptr, VERTEX_STRIDE_NORMAL);
        }
        // Unbinds the buffer so that later client-memory draws are not read as offsets into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return drawn;
    }
    SetTexture(g_Device.batchStage, r->texture);
    // Without vertex buffers it draws from memory in the same chunk size; 999,999 is 3 × 333,333,
    // so no triangle is split across chunks.
    for (int done = 0; done < r->triangles.count;) {
        int n = r->triangles.count - done;
        if (n > GR_RECORDER_CHUNK) n = GR_RECORDER_CHUNK;
        if (!GR_DrawArrays(PR_TRIANGLELIST, n, r->triangles.vertices + done, VERTEX_STRIDE_NORMAL)) return false;
        done += n;
    }
    return true;
}

}  // namespace

GraphicsRecording* GraphicsRecorder_Create(GraphicsRecordingList* list, uint32_t colour, intptr_t textureKey,
                                           GLTexture* texture)
{
    void* block = MEM_ALLOC(sizeof(GraphicsRecording), true);
    if (!block) return nullptr;
    GraphicsRecording* r = new (block) GraphicsRecording;
    r->colour = colour;
    r->textureKey = textureKey;
    r->texture = texture;
    // The new recording is linked after the old tail; when the list is empty it also becomes the
    // head.
    r->previous = list->tail;
    if (list->tail)
        list->tail->next = r;
    else
        list->head = r;
    list->tail = r;
    ++list->count;
    return r;
}

void GraphicsRecorder_AddPrimitive(GraphicsRecording* r, int type, int n, const SVertexNormal* v)
{
    if (!r || n <= 0 || !v) return;
    switch (type) {
    case PR_LINELIST: Append(&r->lines, v, n); break;
    case PR_LINESTRIP:
        // A line strip of n vertices becomes n−1 separate two-vertex segments.
        for (int i = 0; i + 1 < n; ++i) Append(&r->lines, v + i, 2);
        break;
    case PR_TRIANGLELIST: Append(&r->triangles, v, n); break;
    case PR_TRIANGLESTRIP:
        for (int i = 0; i + 2 < n; ++i) {
            // Every second triangle is reversed to keep one winding: v0..v4 gives (0,1,2),
            // (3,2,1), (2,3,4).
            if ((i & 1) == 0)
                Triangle(&r->triangles, v[i], v[i + 1], v[i + 2]);
            else
                Triangle(&r->triangles, v[i + 2], v[i + 1], v[i]);
        }
        break;
    case PR_TRIANGLEFAN:
        // A fan shares v[0]: v0..v3 gives (0,1,2) and (0,2,3).
        for (int i = 0; i + 2 < n; ++i) Triangle(&r->triangles, v[0], v[i + 1], v[i + 2]);
        break;
    default: Append(&r->points, v, n); break;
    }
}

bool GraphicsRecorder_Reserve(GRVertexList* list, int extra)
{
    if (extra == 0) return true;
    // Any negative `extra` shrinks the block. An empty list is freed instead of being given a
    // zero-sized block.
    if (extra < 0) {
        if (list->capacity == list->count) return true;
        if (list->count == 0) {
            FreeList(list);
            return true;
        }
        void* block = MEM_ALLOC(sizeof(SVertexNormal) * size_t(list->count), false);
        if (!block) return false;
        memcpy(block, list->vertices, sizeof(SVertexNormal) * size_t(list->count));
        MEM_FREE(list->vertices);
        list->vertices = static_cast<SVertexNormal*>(block);
        list->capacity = list->count;
        return true;
    }
    const int64_t wanted = int64_t(list->count) + extra;
    // The block's size must stay within what one allocation (and an int
    // count) can describe.
    if (wanted > INT32_MAX / int64_t(sizeof(SVertexNormal))) return false;
    if (wanted > list->capacity) {
        // With capacity 0 and extra 3 the capacity becomes 3. Adding 3 more (wanted 6) doubles it
        // to 6, and then wanted 9 gives 12. If doubling passes the limit, the capacity falls back
        // to exactly `wanted`.
        int64_t capacity = list->capacity == 0 ? extra : list->capacity;
        while (capacity < wanted) capacity *= 2;
        if (capacity > INT32_MAX / int64_t(sizeof(SVertexNormal))) capacity = wanted;
        void* block = MEM_ALLOC(sizeof(SVertexNormal) * size_t(capacity), false);
        if (!block) return false;
        if (list->count > 0) memcpy(block, list->vertices, sizeof(SVertexNormal) * size_t(list->count));
        MEM_FREE(list->vertices);
        list->vertices = static_cast<SVertexNormal*>(block);
        list->capacity = int(capacity);
    }
    // The count grows even when the existing block already had room.
    list->count = int(wanted);
    return true;
}

void GraphicsRecorder_SetColour(GraphicsRecording* r, uint32_t drawColour)
{
    if (!r || r->colour == 1) return;
    // Bit 0 is cleared so these vertices still read as draw-colour at the next recolour.
    const uint32_t to = drawColour & ~1u;
    Recolour(&r->triangles, r->colour, to);
    Recolour(&r->lines, r->colour, to);
    Recolour(&r->points, r->colour, to);
    // The uploaded buffers hold the old colours, so they are dropped and rebuilt at the next draw.
    GraphicsRecorder_FreeBuffers(r);
    r->colour = to;
}

GRBufferSet* GraphicsRecorder_Upload(const SVertexNormal* vertices, int count)
{
    if (!g_Device.ready || !vertices || count <= 0) return nullptr;
    // Rounds up: 2,000,000 vertices give 3 buffers, of 999,999, 999,999 and 2.
    const int chunks = (count + GR_RECORDER_CHUNK - 1) / GR_RECORDER_CHUNK;
    auto* set = static_cast<GRBufferSet*>(MEM_ALLOC(sizeof(GRBufferSet), true));
    auto* buffers = static_cast<GRBufferSet::Buffer*>(MEM_ALLOC(sizeof(GRBufferSet::Buffer) * size_t(chunks), true));
    // If either block fails, both are released; MEM_FREE is also given the one that may be null.
    if (!set || !buffers) {
        MEM_FREE(set);
        MEM_FREE(buffers);
        return nullptr;
    }
    set->count = chunks;
    set->buffers = buffers;
    for (int i = 0; i < chunks; ++i) {
        const int first = i * GR_RECORDER_CHUNK;
        const int n = count - first < GR_RECORDER_CHUNK ? count - first : GR_RECORDER_CHUNK;
        GLuint name = 0;
        glGenBuffers(1, &name);
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(SVertexNormal) * size_t(n)), vertices + first, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        buffers[i] = GRBufferSet::Buffer{name, n};
    }
    ++g_uploads;
    return set;
}

void GraphicsRecorder_Draw(GraphicsRecording* r, float x, float y, float z)
{
    if (!r) return;
    Matrix44 saved, moved, translation;
    GR_Matrix_Get(MATRIX_WORLD, saved);
    Matrix44_Identity(translation);
    // The offset goes into elements 12-14 of the translation, which is then combined with the
    // saved world matrix; that matrix is put back at the end.
    translation.m[12] = x, translation.m[13] = y, translation.m[14] = z;
    Matrix44_Multiply(moved, translation, saved);
    GR_Matrix_Set(MATRIX_WORLD, moved);
    GR_Matrix_MarkChanged();
    const bool repeat = GR_Texture_GetRepeat();
    // Texture repeat is forced on for the draw and restored afterwards.
    GR_Texture_SetRepeat(true);
    GR_Batch_Flush();

    // A recording without triangles counts as drawn. A failed triangle draw skips the lines and
    // points.
    bool drawn = r->triangles.count <= 0 || DrawTriangles(r);
    if (drawn) {
        DrawThroughBatch(r->lines, PR_LINELIST, r->texture);
        DrawThroughBatch(r->points, PR_POINTLIST, r->texture);
        // Flushes while the moved matrix and forced repeat are still in force.
        GR_Batch_Flush();
    }
    GR_Texture_SetRepeat(repeat);
    GR_Matrix_Set(MATRIX_WORLD, saved);
    GR_Matrix_MarkChanged();
}

void GraphicsRecorder_FreeBuffers(GraphicsRecording* r)
{
    if (!r || !r->triangleBuffers) return;
    GRBufferSet* set = r->triangleBuffers;
    // Without a context the GL names are gone with it.
    if (g_Device.ready && g_Device.supportsVBO)
        for (int i = 0; i < set->count; ++i) glDeleteBuffers(1, &set->buffers[i].name);
    MEM_FREE(set->buffers);
    MEM_FREE(set);
    r->triangleBuffers = nullptr;
}

void GraphicsRecorder_FreeContents(GraphicsRecording* r)
{
    if (!r) return;
    GraphicsRecorder_FreeBuffers(r);
    FreeList(&r->triangles);
    FreeList(&r->lines);
    FreeList(&r->points);
}

void GraphicsRecorder_Free(GraphicsRecordingList* list, int ownership)
{
    for (GraphicsRecording* r = list->head; r;) {
        GraphicsRecording* next = r->next;
        // Clears the shared pointer before any freeing, so the builder never keeps a freed
        // recording; `next` is read first for the same reason.
        if (r == g_CurrentRecording) g_CurrentRecording = nullptr;
        if (ownership == 1 || ownership == 3) GraphicsRecorder_FreeContents(r);
        if (ownership >= 1 && ownership <= 3) {
            r->~GraphicsRecording();
            MEM_FREE(r);
        }
        r = next;
    }
    *list = GraphicsRecordingList{};
}

int GraphicsRecorder_UploadCount() { return g_uploads; }
