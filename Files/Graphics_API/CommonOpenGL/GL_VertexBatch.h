#pragma once
// The one pending vertex batch.  A drawing routine asks GR_Batch_AllocVerts
// for room for n vertices of a primitive type, texture and layout, writes them
// in place and leaves; requests with the same key append to the batch, which
// is drawn with one glDrawArrays when the key changes, a render state or the
// program is about to change, a line strip or fan comes, the batch is full,
// or something must see finished drawing (GR_Batch_Flush: render-target
// changes, read-back, matrix and uniform changes, frame end).  GR_Batch_Flush
// is also where dirty render states and a pending program switch reach
// OpenGL.  Triangle strips of one key are chained into one strip with
// degenerate filler vertices.
//
// The batch key:
//   primitive type  PR_* below
//   texture         the GLTexture bound for the batch (null: untextured,
//                   the white texture is bound)
//   layout key      a fixed stride (VERTEX_STRIDE_*) or a vertex-format id
//                   (VERTEX_FORMAT_ID_BIT | index)

#include <cstdint>

struct GLTexture;

enum : int {
    PR_POINTLIST = 1,
    PR_LINELIST = 2,
    PR_LINESTRIP = 3,
    PR_TRIANGLELIST = 4,
    PR_TRIANGLESTRIP = 5,
    PR_TRIANGLEFAN = 6,
};

// Fixed layouts (colour 0xAABBGGRR, stored as the bytes R, G, B, A).
enum : int {
    VERTEX_STRIDE_COLOUR = 16,    // x, y, z, colour
    VERTEX_STRIDE_TEXTURED = 24,  // x, y, z, colour, u, v
    VERTEX_STRIDE_NORMAL = 36,    // x, y, z, nx, ny, nz, colour, u, v
};

struct SVertexColour {
    float x, y, z;
    uint32_t colour;
};
struct SVertexTextured {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct SVertexNormal {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SVertexColour) == 16 && sizeof(SVertexTextured) == 24 && sizeof(SVertexNormal) == 36);

// Vertices put in one batch by GR_Batch_AllocVerts (with up to 3 strip
// fillers the batch holds at most 16384, which at 36 bytes fill it exactly).
constexpr int GR_BATCH_MAX_ALLOC_VERTS = 16381;
constexpr int GR_BATCH_MAX_VERTS = 0x4000;
constexpr int GR_BATCH_MAX_BYTES = 0x90000;

// Room for n vertices at the end of the batch, flushing first when the key
// changes or a flush is due.  Null when n vertices of the key's stride cannot
// fit even in an empty batch (reported on the main console); every caller
// checks.
void* GR_Batch_AllocVerts(int type, GLTexture* texture, int layoutKey, int n);
// Gives back the last n vertices of the last request.
void GR_Batch_ReturnVerts(int n);

// A run of textured triangle-list vertices of one texture written straight
// into the batch by a pass that draws many quads in a row (the default sprite
// draw of a room's instances), instead of a GR_Batch_AllocVerts call for each.
// GR_Batch_OpenRun does what GR_Batch_AllocVerts(PR_TRIANGLELIST, texture,
// VERTEX_STRIDE_TEXTURED, n) would do for the run's first n vertices (a flush
// when that call would flush) and leaves them unwritten and uncounted: the
// run's vertices go from `next`, and n of them always fit.  More go in while
// `next` + n <= `end`, exactly where and as long as further such calls would
// put them without a flush; past `end` the run is closed and opened again.
// GR_Batch_CloseRun counts what was written.  Nothing else may use the batch,
// change a render state or the program between the two calls.
struct GRBatchRun {
    SVertexTextured* next = nullptr;
    SVertexTextured* end = nullptr;
    GLTexture* texture = nullptr;
    bool open = false;
};
void GR_Batch_OpenRun(GRBatchRun& run, GLTexture* texture, int n);
void GR_Batch_CloseRun(GRBatchRun& run);

// Sees every non-empty batch as it is flushed, before it is drawn (tests
// compare what different drawing paths put in the batch); null for none.
using GRBatchObserver = void (*)(int type, GLTexture* texture, int layoutKey, const void* vertices, int count);
void GR_Batch_SetObserver(GRBatchObserver observer);
// Draws the pending batch, then sends dirty render states and a pending
// program switch to OpenGL.
void GR_Batch_Flush();
// Drops the pending batch without drawing and zeroes the per-frame counter.
void GR_Batch_Reset();
// The stride of a layout key: the key itself, or the vertex format's stride
// (an unknown format id is reported on the main console and taken as 1).
int GR_Batch_StrideOfKey(int key);
int GR_Batch_GetMaxVerts();
int GR_Batch_GetMaxBytes();
bool GR_SupportsVertexBufferObjects();
// The texture is about to be freed: pending vertices of it are drawn first
// (with a ready device), then the batch forgets it.
void GR_Batch_ForgetTexture(GLTexture* texture);

// Draws vertices from client memory (or at an offset into the bound array
// buffer) with the program GR_SelectShaderForFormat picks; nothing while the
// device is not ready or when no program serves the layout.  False only when
// no program serves the layout.
bool GR_DrawArrays(int type, int count, const void* data, int layoutKey);

// Batches flushed this frame (empty flushes count too); zeroed at frame end.
int GR_Batch_BatchesDrawn();
// glDrawArrays calls made by GR_DrawArrays since the start (never reset).
uint64_t GR_DrawCallCount();
