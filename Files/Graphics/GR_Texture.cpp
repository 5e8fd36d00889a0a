/*
 * Keeps a table of texture records, addressed by integer id, and builds textured quads into the
 * vertex batch. Each record holds a GL texture, the image size in pixels, and the texel size (one
 * over the GL texture's size), so image pixels convert to texture coordinates by multiplying.
 * Creation takes a slot, reusing the lowest invalid record before growing the table by one.
 * Drawing looks up a record, either by id or through a page entry's texture id, fills a Quad's
 * positions, coordinates and colours, and writes six triangle-list vertices. Free only marks a
 * record invalid, so ids are recycled. GR_CornerIdsEnabled and the live page-entry set are shared
 * by every caller.
 */
#include "Files/Graphics/GR_Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"

// When true, WithCode overwrites bit 0 and bit 16 of each vertex colour with the corner code from
// kCodeBits; when false, colours pass through unchanged.
bool GR_CornerIdsEnabled = false;

namespace {

// g_tableLength pointers to separately allocated records; Free keeps a record and only InitTable
// or FreeAll release it, so an id stays valid as an index.
GRTexture** g_table = nullptr;
int g_tableLength = 0;
// Page entries registered by pointer; GR_TPageEntry_IsLive only tests membership and never
// dereferences the pointer.
std::unordered_set<const void*> g_liveEntries;

// Corner codes: top-left 0, top-right 1, bottom-right 2, bottom-left 3, the
// low bit in bit 0 and the high bit in bit 16 of the colour.
constexpr uint32_t kCodeBits[4] = {0u, 1u, 0x10000u, 0x10001u};
// These values index the Quad arrays, kCodeBits and the order tables, so all of them must keep
// this corner order.
enum Corner { kTL = 0, kTR = 1, kBR = 2, kBL = 3 };

uint32_t WithCode(uint32_t colour, int corner)
{
    // Example: 0xFF112233 at kBR with codes on loses bits 0x10001 (0xFF102232) and then gains
    // 0x10000, giving 0xFF112232.
    return GR_CornerIdsEnabled ? (colour & ~0x10001u) | kCodeBits[corner] : colour;
}

// Keeps the 0x00BBGGRR part and puts the alpha byte on top; for example, colour 0x00336699 with
// alpha 128 gives 0x80336699.
uint32_t VertexColour(uint32_t colour, uint32_t alpha) { return (colour & 0xFFFFFF) | alpha << 24; }

// A quad: four corners (top-left, top-right, bottom-right, bottom-left) with
// their position, texture coordinates and colour.
struct Quad {
    // Each array is indexed by Corner: top-left, top-right, bottom-right, bottom-left.
    float x[4], y[4], u[4], v[4];
    uint32_t c[4];
};

void Write(SVertexTextured* out, const Quad& q, const int (&order)[6])
{
    // Every vertex of a quad gets the current 3D depth, read once per quad.
    const float z = GR_3D_GetDepth();
    for (int i = 0; i < 6; ++i) {
        const int k = order[i];
        out[i] = SVertexTextured{q.x[k], q.y[k], z, q.c[k], q.u[k], q.v[k]};
    }
}

// Two triangles sharing the top-left to bottom-right diagonal.
constexpr int kStdOrder[6] = {kTL, kTR, kBR, kBR, kBL, kTL};
// Two triangles sharing the top-right to bottom-left diagonal.
constexpr int kPartOrder[6] = {kTL, kTR, kBL, kTR, kBR, kBL};

// Returns false when the batch hands out no vertices; in that case nothing is written.
bool Emit(GLTexture* texture, const Quad& q, const int (&order)[6])
{
    void* v = GR_Batch_AllocVerts(PR_TRIANGLELIST, texture, VERTEX_STRIDE_TEXTURED, 6);
    if (!v) return false;
    Write(static_cast<SVertexTextured*>(v), q, order);
    return true;
}

// Corners at offsets (px, py) from a pivot, rotated about it when `rotate`.
void Place(Quad& q, float x, float y, const float (&px)[4], const float (&py)[4], bool rotate, float angle)
{
    // The angle goes straight to sinf/cosf. Without rotation, s = 0 and c = 1 would give the same
    // result, but that branch skips the multiplications.
    float s = 0.0f, c = 1.0f;
    if (rotate) {
        s = sinf(angle);
        c = cosf(angle);
    }
    for (int k = 0; k < 4; ++k) {
        if (rotate) {
            // With the y axis pointing down, this turns the offsets counter-clockwise on screen.
            // At angle pi/2 (s 1, c 0), offset (10, 0) lands at (x, y - 10).
            q.x[k] = x + px[k] * c + py[k] * s;
            q.y[k] = y - px[k] * s + py[k] * c;
        } else {
            q.x[k] = x + px[k];
            q.y[k] = y + py[k];
        }
    }
}

void Box(float (&px)[4], float (&py)[4], float left, float top, float right, float bottom)
{
    // Box gives the left and right edges to the left and right corner pairs, and the top and
    // bottom edges likewise; UVs reuses it for u and v.
    px[kTL] = px[kBL] = left;
    px[kTR] = px[kBR] = right;
    py[kTL] = py[kTR] = top;
    py[kBR] = py[kBL] = bottom;
}

void UVs(Quad& q, float left, float top, float right, float bottom)
{
    Box(q.u, q.v, left, top, right, bottom);
}

void OneColour(Quad& q, uint32_t colour, bool codes)
{
    for (int k = 0; k < 4; ++k) q.c[k] = codes ? WithCode(colour, k) : colour;
}

GRTexture* PageOf(const QKTPageEntry* entry)
{
    // A null entry, or an entry whose texture id names no valid record, yields null, and every
    // page-entry draw then returns false.
    return entry ? GR_Texture_Get(entry->texture) : nullptr;
}

// Slot allocation: the lowest entry that is not valid, or a new last one.
int TakeSlot()
{
    // A linear scan, so the first invalid id is reused before the table grows.
    for (int i = 0; i < g_tableLength; ++i)
        if (!g_table[i]->valid) return i;
    // The table grows by exactly one pointer per new slot, and the new record is allocated at
    // once, so every index below g_tableLength points at a record.
    MEM_RESIZE(&g_table, sizeof(GRTexture*) * size_t(g_tableLength + 1));
    g_table[g_tableLength] = static_cast<GRTexture*>(MEM_ALLOC(sizeof(GRTexture), true));
    return g_tableLength++;
}

int Fill(int slot, GLTexture* texture, int width, int height, float texelWidth, float texelHeight)
{
    GRTexture* e = g_table[slot];
    e->valid = true;
    e->texture = texture;
    // The width and height are stored as 16-bit values, while the texel sizes keep the float
    // passed in.
    e->width = int16_t(width);
    e->height = int16_t(height);
    e->texelWidth = texelWidth;
    e->texelHeight = texelHeight;
    return slot;
}

// A non-positive size gives 1.0 instead of a division by zero; for example, 256 gives 0.00390625.
float Reciprocal(int v) { return v > 0 ? 1.0f / float(v) : 1.0f; }

// Trimmed part of a page image (DrawPart and DrawGeneral): left, top, width
// and height are in untrimmed image pixels.  False when nothing is visible.
bool TrimPart(const QKTPageEntry* e, const GRTexture* page, float& left, float& top, float width, float height,
              float& x, float& y, float xscale, float yscale, float angle, Quad& q, float& w, float& h)
{
    // If the requested part starts inside the trimmed-away margin, the margin d is cut from the
    // part, and the draw position moves d scaled pixels along the rotated axis, truncated to whole
    // pixels. Otherwise left and top become relative to the cropped image.
    const float s = sinf(angle), c = cosf(angle);
    if (e->trimX > left) {
        const float d = e->trimX - left;
        x += truncf(c * xscale * d);
        y -= truncf(s * yscale * d);
        width -= d;
        left = 0.0f;
    } else {
        left -= e->trimX;
    }
    if (e->trimY > top) {
        const float d = e->trimY - top;
        x += truncf(s * xscale * d);
        y += truncf(c * yscale * d);
        height -= d;
        top = 0.0f;
    } else {
        top -= e->trimY;
    }
    // The part is clipped to the cropped image. Example: trimX 4, left 0, width 20, cropWidth 10
    // gives d = 4, width 16, left 0, and then w = 10.
    w = e->cropWidth < left + width ? e->cropWidth - left : width;
    h = e->cropHeight < top + height ? e->cropHeight - top : height;
    // Returns false when the clip leaves no area; PagePart treats this as a successful draw of
    // nothing.
    if (w <= 0.0f || h <= 0.0f) return false;
    // kx and ky convert cropped-image pixels into page-region pixels. A zero crop size falls back
    // to a one-to-one ratio.
    const float kx = e->cropWidth ? float(e->width) / float(e->cropWidth) : 1.0f;
    const float ky = e->cropHeight ? float(e->height) / float(e->cropHeight) : 1.0f;
    UVs(q, (left * kx + e->x) * page->texelWidth, (top * ky + e->y) * page->texelHeight,
        ((left + w) * kx + e->x) * page->texelWidth, ((top + h) * ky + e->y) * page->texelHeight);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Alpha bytes

uint32_t GR_AlphaTruncated(float alpha)
{
    // NaN fails the self-comparison and gives 0.
    if (!(alpha == alpha)) return 0;
    const double a = double(alpha) * 255.0;
    // Values at or above 256 are capped before truncation, so very large alphas never reach the
    // integer conversion. For example, 0.5 becomes 127.5, which truncates to 127.
    if (a >= 256.0) return 255;
    const int32_t v = Real_TruncInt32(a);
    return v > 255 ? 255u : v < 0 ? 0u : uint32_t(v);
}

uint32_t GR_AlphaRounded(float alpha)
{
    if (!(alpha == alpha)) return 0;
    // After clamping, lrintf rounds to nearest under the default rounding mode, so 0.5 becomes
    // 127.5, which rounds to 128, where GR_AlphaTruncated gives 127.
    const float a = std::clamp(alpha * 255.0f, 0.0f, 255.0f);
    return uint32_t(lrintf(a));
}

// ---------------------------------------------------------------------------
// Table

void GR_Texture_InitTable()
{
    // Releases the records and the array but makes no FreeTexture call, unlike GR_Texture_FreeAll.
    for (int i = 0; i < g_tableLength; ++i) MEM_FREE(g_table[i]);
    MEM_FREE(g_table);
    g_table = nullptr;
    g_tableLength = 0;
}

GRTexture* GR_Texture_Get(int id)
{
    // Null for a negative id, an id past the table, or a freed slot.
    return id >= 0 && id < g_tableLength && g_table[id]->valid ? g_table[id] : nullptr;
}

bool GR_Texture_Exists(int id) { return GR_Texture_Get(id) != nullptr; }
int GR_Texture_TableLength() { return g_tableLength; }

int GR_Texture_Create(int width, int height, bool renderTarget, uint8_t stencilBits, int kind)
{
    // The slot is taken before the GL texture is created. If creation fails, the slot is still
    // filled as valid, with a null texture and texel sizes of 1.0.
    const int slot = TakeSlot();
    // kind 1 and kind 2 select their own formats, and any other kind, including 4 from
    // CreateFromAlpha8, selects the default format 6.
    const int format = kind == 1 ? 12 : kind == 2 ? 13 : 6;
    GLTexture* t = CreateTextureObject(width, height, renderTarget ? stencilBits * 8 + 2 : 0, format);
    // The texel sizes come from the GL texture's own size, which can differ from the requested
    // width and height.
    return Fill(slot, t, width, height, t ? Reciprocal(t->Width()) : 1.0f, t ? Reciprocal(t->Height()) : 1.0f);
}

int GR_Texture_CreateFromPixels(int width, int height, const void* data, int byteCount)
{
    GLTextureInfo info = {};
    GLTexture* t;
    // The product is taken in 64 bits so large sizes cannot overflow. An exact width x height x 4
    // byte count is read as raw 32-bit pixels (16 x 16 needs 1024 bytes); any other count is read
    // as file data.
    if (int64_t(byteCount) == int64_t(width) * height * 4)
        t = CreateTextureFromPixels(static_cast<const uint32_t*>(data), width, height, &info);
    else
        t = CreateTextureFromFileData(static_cast<const uint8_t*>(data), byteCount, &info, 6, false);
    // On failure no slot is taken and -1 is returned, unlike Create and CreateFromFileData.
    if (!t) return -1;
    const int slot = TakeSlot();
    // The stored size is the caller's width and height, while the texel sizes come from the
    // decoded texture info.
    return Fill(slot, t, width, height, Reciprocal(info.width), Reciprocal(info.height));
}

int GR_Texture_CreateFromFileData(const uint8_t* data, size_t length, bool scale)
{
    GLTextureInfo info = {};
    const int slot = TakeSlot();
    // The length is clamped to the largest int, because the decoder takes an int length. The slot
    // is filled even when decoding returns null.
    GLTexture* t = CreateTextureFromFileData(data, int(std::min<size_t>(length, 0x7FFFFFFF)), &info, 6, scale);
    return Fill(slot, t, info.width, info.height, Reciprocal(info.width), Reciprocal(info.height));
}

int GR_Texture_CreateFromGLTexture(GLTexture* texture, int width, int height)
{
    const int slot = TakeSlot();
    // The caller's width and height give both the stored size and the texel sizes, so the image is
    // taken to fill the whole GL texture.
    return Fill(slot, texture, width, height, Reciprocal(width), Reciprocal(height));
}

// The bitmap's words are 0xAARRGGBB (bytes B, G, R, A); textures take bytes
// R, G, B, A, so red and blue change places on the way.
int GR_Texture_CreateFromBitmap(const CBitmap32* bitmap)
{
    if (!bitmap) return -1;
    const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    const size_t count = size_t(w) * size_t(h);
    std::vector<uint32_t> rgba(count);
    const uint32_t* in = bitmap->GetPixels();
    // If the bitmap has no pixel memory the loop is skipped, leaving every word zero.
    for (size_t i = 0; i < count && in; ++i) {
        const uint32_t p = in[i];
        // Example: 0x80112233 becomes 0x80332211; alpha and green stay put.
        rgba[i] = (p & 0xFF00FF00u) | (p >> 16 & 0xFF) | (p & 0xFF) << 16;
    }
    // w x h x 4 always matches the raw-pixel test in CreateFromPixels. An empty bitmap passes null
    // data.
    return GR_Texture_CreateFromPixels(w, h, count ? rgba.data() : nullptr, w * h * 4);
}

int GR_Texture_CreateFromAlpha8(int width, int height, const uint8_t* coverage)
{
    // Negative sizes return -1 before anything is allocated.
    if (width < 0 || height < 0) return -1;
    const size_t count = size_t(width) * size_t(height);
    uint32_t* words = static_cast<uint32_t*>(MEM_ALLOC(count * 4 + 4, false));
    // Each coverage byte becomes the alpha of a white pixel; without coverage, every pixel is
    // transparent white.
    for (size_t i = 0; i < count; ++i) words[i] = uint32_t(coverage ? coverage[i] : 0) << 24 | 0xFFFFFFu;
    int id = GR_Texture_Create(width, height, false, 0, 4);
    // If the pixels cannot be uploaded, the slot just taken is freed again, and the caller gets
    // -1.
    if (!SetTexturePixels(GR_Texture_GetGLTexture(id), 0, width, height, words)) {
        GR_Texture_Free(id);
        id = -1;
    }
    MEM_FREE(words);
    return id;
}

void GR_Texture_Free(int id)
{
    GRTexture* e = GR_Texture_Get(id);
    if (!e) return;
    // The record stays in the table, marked invalid, so TakeSlot hands its id out again.
    if (e->texture) FreeTexture(e->texture);
    e->texture = nullptr;
    e->valid = false;
}

void GR_Texture_FreeAll()
{
    for (int i = 0; i < g_tableLength; ++i) {
        GRTexture* e = g_table[i];
        // Only valid records still own a texture here, because Free has already released the
        // others.
        if (e->valid && e->texture) FreeTexture(e->texture);
        MEM_FREE(e);
    }
    MEM_FREE(g_table);
    g_table = nullptr;
    g_tableLength = 0;
    // Page entries and surfaces are dropped along with the textures, so no stale page pointer or
    // surface outlives the table.
    g_liveEntries.clear();
    GR_Surface_DeleteAll();
}

void GR_Texture_Shutdown() { GR_Texture_FreeAll(); }

void GR_Texture_FlushAll()
{
    // Walks every GL texture through its own linked list, including textures that no table record
    // refers to.
    for (GLTexture* t = GLTexture_First(); t; t = t->next) FlushTexture(t);
}

float GR_Texture_GetWidth(int id)
{
    const GRTexture* e = GR_Texture_Get(id);
    // The share of the GL texture that the image covers; for example, 100 pixels in a 128-wide
    // texture gives 0.78125. A missing id gives 1.0, the whole texture.
    return e ? float(e->width) * e->texelWidth : 1.0f;
}

float GR_Texture_GetHeight(int id)
{
    const GRTexture* e = GR_Texture_Get(id);
    return e ? float(e->height) * e->texelHeight : 1.0f;
}

GLTexture* GR_Texture_GetGLTexture(int id)
{
    const GRTexture* e = GR_Texture_Get(id);
    return e ? e->texture : nullptr;
}

// An invalid id binds a null texture to the batch stage.
void GR_Texture_Set(int id) { SetTexture(g_Device.batchStage, GR_Texture_GetGLTexture(id)); }

void GR_Texture_Preload(int id)
{
    if (GRTexture* e = GR_Texture_Get(id)) Texture_PreloadHook(e->texture);
}

void GR_Texture_SetPriority(int id, int priority)
{
    if (GRTexture* e = GR_Texture_Get(id)) Texture_PriorityHook(e->texture, priority);
}

void GR_TPageEntry_Register(const QKTPageEntry* entry)
{
    if (entry) g_liveEntries.insert(entry);
}

void GR_TPageEntry_Unregister(const QKTPageEntry* entry) { g_liveEntries.erase(entry); }

bool GR_TPageEntry_IsLive(const void* entry) { return entry && g_liveEntries.count(entry) != 0; }

void GR_TPageEntry_ClearRegistry() { g_liveEntries.clear(); }

// ---------------------------------------------------------------------------
// Emitters

bool GR_Texture_DrawRawQuad(GLTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                            float y4, float leftU, float topV, float rightU, float bottomV, uint32_t c1, uint32_t c2,
                            uint32_t c3, uint32_t c4)
{
    // Corners arrive clockwise from top-left, so they fill the Quad in Corner order. The colours
    // are used as given, without corner codes.
    Quad q = {{x1, x2, x3, x4}, {y1, y2, y3, y4}, {}, {}, {c1, c2, c3, c4}};
    UVs(q, leftU, topV, rightU, bottomV);
    return Emit(texture, q, kStdOrder);
}

bool GR_Texture_DrawSimple(int id, float x, float y)
{
    const GRTexture* e = GR_Texture_Get(id);
    if (!e) return false;
    Quad q;
    // Drawn at the image's own size, unscaled, with the whole image as texture coordinates.
    Box(q.x, q.y, x, y, x + e->width, y + e->height);
    UVs(q, 0.0f, 0.0f, e->width * e->texelWidth, e->height * e->texelHeight);
    // White, so only the current draw alpha tints the image; corner codes apply.
    OneColour(q, VertexColour(0xFFFFFF, GR_AlphaTruncated(GR_Draw_GetAlpha())), true);
    return Emit(e->texture, q, kStdOrder);
}

bool GR_TPageEntry_DrawSimple(QKTPageEntry* entry, float x, float y)
{
    const GRTexture* page = PageOf(entry);
    if (!page) return false;
    // A zero crop size is raised to 1 in the entry itself, and later draws of the same entry see
    // the change.
    if (entry->cropWidth == 0) entry->cropWidth = 1;
    if (entry->cropHeight == 0) entry->cropHeight = 1;
    // The plainest and most frequent draw (every instance's sprite): the six
    // vertices are written straight into the batch, as Emit writes them in
    // the standard order.
    const uint32_t colour = VertexColour(0xFFFFFF, GR_AlphaTruncated(GR_Draw_GetAlpha()));
    // On a failed allocation, false is returned before any colour or vertex is computed.
    auto* v = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, page->texture, VERTEX_STRIDE_TEXTURED, 6));
    if (!v) return false;
    const uint32_t colours[4] = {WithCode(colour, kTL), WithCode(colour, kTR), WithCode(colour, kBR),
                                 WithCode(colour, kBL)};
    GR_TPageEntry_WritePlainQuad(v, *entry, *page, x, y, GR_3D_GetDepth(), colours);
    return true;
}

void GRPlainQuadRun::Begin()
{
    // The colour, corner codes and depth are captured once for the whole run, so changing the draw
    // alpha or depth mid-run has no effect until the next Begin.
    const uint32_t colour = VertexColour(0xFFFFFF, GR_AlphaTruncated(GR_Draw_GetAlpha()));
    for (int k = 0; k < 4; ++k) m_colours[k] = WithCode(colour, k);
    m_z = GR_3D_GetDepth();
    m_page = nullptr;
    // Clearing the page and batch state makes the first TakePage always open a new batch run.
    m_textureId = kNoTexture;
    m_quadEntry = nullptr;
    m_batch = GRBatchRun{};
}

bool GRPlainQuadRun::TakePage(int textureId)
{
    const GRTexture* page = GR_Texture_Get(textureId);
    if (!page) return false;
    // Another texture, or a full batch: what the next GR_Batch_AllocVerts
    // call would do, a flush.
    if (!m_batch.open || page->texture != m_batch.texture || m_batch.next + 6 > m_batch.end) {
        // The old run is closed before a new one opens for this page's texture. If opening fails,
        // the page stays unchanged and false is returned.
        GR_Batch_CloseRun(m_batch);
        GR_Batch_OpenRun(m_batch, page->texture, 6);
        if (!m_batch.open) return false;
    }
    m_page = page;
    m_textureId = textureId;
    m_quadEntry = nullptr;
    return true;
}

bool GR_TPageEntry_DrawPos(QKTPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                           float y4, uint32_t colour, float alpha)
{
    const GRTexture* page = PageOf(entry);
    if (!page) return false;
    // Corners arrive clockwise from top-left. The texture coordinates cover the entry's whole page
    // region, ignoring any trim.
    Quad q = {{x1, x2, x3, x4}, {y1, y2, y3, y4}, {}, {}, {}};
    UVs(q, entry->x * page->texelWidth, entry->y * page->texelHeight, (entry->x + entry->width) * page->texelWidth,
        (entry->y + entry->height) * page->texelHeight);
    OneColour(q, VertexColour(colour, GR_AlphaTruncated(alpha)), true);
    return Emit(page->texture, q, kStdOrder);
}

bool GR_Texture_DrawStretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha)
{
    const GRTexture* e = GR_Texture_Get(id);
    if (!e) return false;
    Quad q;
    Box(q.x, q.y, x, y, x + w, y + h);
    UVs(q, 0.0f, 0.0f, e->width * e->texelWidth, e->height * e->texelHeight);
    // Unlike GR_Texture_DrawSimple, no corner codes are added here.
    OneColour(q, VertexColour(colour, GR_AlphaTruncated(alpha)), false);
    return Emit(e->texture, q, kStdOrder);
}

GRTexture* GR_Texture_GetToDraw(int id)
{
    GRTexture* e = GR_Texture_Get(id);
    // An image without a size is drawn, from now on, as 8 x 8.
    if (e && (e->width == 0 || e->height == 0)) {
        // The record itself is changed, and a texel size of 0.125 makes 8 pixels span the whole GL
        // texture.
        e->width = e->height = 8;
        e->texelWidth = e->texelHeight = 0.125f;
    }
    return e;
}

bool GR_Texture_Draw(int id, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour, float alpha)
{
    GRTexture* e = GR_Texture_GetToDraw(id);
    if (!e) return false;
    float px[4], py[4];
    // Offsets run from the origin, scaled. Example: width 32, xorig 16, xscale 2 gives -32 to 32.
    Box(px, py, -xorig * xscale, -yorig * yscale, (e->width - xorig) * xscale, (e->height - yorig) * yscale);
    Quad q;
    // Angles smaller than 0.001 in size are drawn without rotation.
    Place(q, x, y, px, py, fabsf(angle) >= 0.001f, angle);
    UVs(q, 0.0f, 0.0f, e->width * e->texelWidth, e->height * e->texelHeight);
    OneColour(q, VertexColour(colour, GR_AlphaTruncated(alpha)), false);
    return Emit(e->texture, q, kStdOrder);
}

bool GR_TPageEntry_Draw(QKTPageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, float alpha)
{
    const GRTexture* page = PageOf(entry);
    if (!page) return false;
    if (entry->cropWidth == 0) entry->cropWidth = 1;
    if (entry->cropHeight == 0) entry->cropHeight = 1;
    float px[4], py[4];
    // The trim offsets place the cropped region inside the full frame. Example: trimX 3, xorig 0,
    // cropWidth 10, xscale 1 gives x offsets 3 to 13.
    Box(px, py, (entry->trimX - xorig) * xscale, (entry->trimY - yorig) * yscale,
        (entry->trimX - xorig + entry->cropWidth) * xscale, (entry->trimY - yorig + entry->cropHeight) * yscale);
    Quad q;
    Place(q, x, y, px, py, fabsf(angle) >= 0.001f, angle);
    UVs(q, entry->x * page->texelWidth, entry->y * page->texelHeight, (entry->x + entry->width) * page->texelWidth,
        (entry->y + entry->height) * page->texelHeight);
    OneColour(q, VertexColour(colour, GR_AlphaTruncated(alpha)), true);
    return Emit(page->texture, q, kStdOrder);
}

namespace {

// The untrimmed part of a texture (DrawPart, DrawGeneral).
bool TexturePart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                 float yscale, float angle, float threshold, const uint32_t (&colours)[4])
{
    // The part is given in image pixels from the top-left, and the quad spans width x height
    // scaled, starting at (x, y) with no origin offset.
    const GRTexture* e = GR_Texture_Get(id);
    if (!e) return false;
    float px[4], py[4];
    Box(px, py, 0.0f, 0.0f, width * xscale, height * yscale);
    Quad q;
    // The threshold is 0.001 from DrawPart and 0.01 from DrawGeneral; below it the angle is
    // ignored.
    Place(q, x, y, px, py, fabsf(angle) >= threshold, angle);
    UVs(q, left * e->texelWidth, top * e->texelHeight, (left + width) * e->texelWidth, (top + height) * e->texelHeight);
    // Texture parts take the four colours as given, with no corner codes.
    std::copy(colours, colours + 4, q.c);
    return Emit(e->texture, q, kStdOrder);
}

// The trimmed part of a page image (DrawPart, DrawGeneral).
bool PagePart(QKTPageEntry* entry, float left, float top, float width, float height, float x, float y, float xscale,
              float yscale, float angle, float threshold, const uint32_t (&colours)[4], const int (&order)[6])
{
    const GRTexture* page = PageOf(entry);
    if (!page) return false;
    Quad q;
    float w = 0.0f, h = 0.0f;
    // A part clipped to nothing counts as drawn and returns true.
    if (!TrimPart(entry, page, left, top, width, height, x, y, xscale, yscale, angle, q, w, h)) return true;
    float px[4], py[4];
    Box(px, py, 0.0f, 0.0f, w * xscale, h * yscale);
    Place(q, x, y, px, py, fabsf(angle) >= threshold, angle);
    // Corner codes are added here, even though TexturePart adds none.
    for (int k = 0; k < 4; ++k) q.c[k] = WithCode(colours[k], k);
    return Emit(page->texture, q, order);
}

}  // namespace

bool GR_Texture_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha)
{
    const uint32_t c = VertexColour(colour, GR_AlphaTruncated(alpha));
    return TexturePart(id, left, top, width, height, x, y, xscale, yscale, angle, 0.001f, {c, c, c, c});
}

bool GR_TPageEntry_DrawPart(QKTPageEntry* entry, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    const uint32_t c = VertexColour(colour, GR_AlphaTruncated(alpha));
    // Page parts use kPartOrder, which splits the quad along the other diagonal from the general
    // page draw.
    return PagePart(entry, left, top, width, height, x, y, xscale, yscale, angle, 0.001f, {c, c, c, c}, kPartOrder);
}

bool GR_Texture_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    const uint32_t a = GR_AlphaTruncated(alpha);
    return TexturePart(id, left, top, width, height, x, y, xscale, yscale, angle, 0.01f,
                       {VertexColour(c1, a), VertexColour(c2, a), VertexColour(c3, a), VertexColour(c4, a)});
}

bool GR_TPageEntry_DrawGeneral(QKTPageEntry* entry, float left, float top, float width, float height, float x, float y,
                               float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                               uint32_t c4, float alpha)
{
    // Uses rounded alpha here, while GR_Texture_DrawGeneral truncates alpha.
    const uint32_t a = GR_AlphaRounded(alpha);
    return PagePart(entry, left, top, width, height, x, y, xscale, yscale, angle, 0.01f,
                    {VertexColour(c1, a), VertexColour(c2, a), VertexColour(c3, a), VertexColour(c4, a)}, kStdOrder);
}

namespace {

// The first tile position of a tiled axis: the grid through `start` (whole
// pixels, step `size`) from the first tile that reaches `areaStart`.
int64_t FirstTile(int64_t start, int64_t size, int64_t areaStart)
{
    // C++ remainder takes the sign of start, and a positive remainder is moved back one step, so r
    // always lies in (-size, 0].
    int64_t r = start % size;
    if (r > 0) r -= size;
    // The smallest k >= 0 with r + (k + 1) x size >= areaStart.
    int64_t k = 0;
    // Example: start 10, size 32, areaStart 100 gives r = -22 and k = 153 / 32 - 1 = 3, so the
    // first tile is at 74 and spans 74 to 106, reaching 100.
    if (r + size < areaStart) k = (areaStart - r + size - 1) / size - 1;
    return r + k * size;
}

}  // namespace

bool GR_Texture_DrawTiled(int id, float xorig, float yorig, float x, float y, float xscale, float yscale, bool htiled,
                          bool vtiled, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                          uint32_t colour, float alpha)
{
    const GRTexture* e = GR_Texture_Get(id);
    if (!e) return false;
    // The tile step is the scaled size truncated to whole pixels, and a step of zero or less gives
    // false.
    const int64_t tw = Real_TruncInt64(double(e->width) * xscale);
    const int64_t th = Real_TruncInt64(double(e->height) * yscale);
    if (tw <= 0 || th <= 0) return false;
    const uint32_t c = VertexColour(colour, GR_AlphaRounded(alpha));
    const float u1 = e->width * e->texelWidth, v1 = e->height * e->texelHeight;
    const double areaRight = double(areaLeft) + areaWidth, areaBottom = double(areaTop) + areaHeight;
    // The start position is rounded to the nearest whole pixel, keeping the tile grid on integers.
    const int64_t sx = llrint(double(x)), sy = llrint(double(y));
    const int64_t firstX = htiled ? FirstTile(sx, tw, int64_t(floor(areaLeft))) : sx;
    // Nothing to draw when the first column already starts at or past the area's right edge.
    if (double(firstX) >= areaRight) return true;
    const float z = GR_3D_GetDepth();
    for (int64_t xs = firstX;; xs += tw) {
        // Each quad spans the exact scaled size measured from the origin, while the grid step is
        // the truncated size.
        const float X0 = float(xs) - xorig * xscale, X1 = float(xs) + (e->width - xorig) * xscale;
        const int64_t firstY = vtiled ? FirstTile(sy, th, int64_t(floor(areaTop))) : sy;
        for (int64_t ys = firstY; double(ys) < areaBottom; ys += th) {
            const float Y0 = float(ys) - yorig * yscale, Y1 = float(ys) + (e->height - yorig) * yscale;
            // Each tile gets its own four-vertex fan allocation.
            auto* v = static_cast<SVertexTextured*>(GR_Batch_AllocVerts(PR_TRIANGLEFAN, e->texture,
                                                                         VERTEX_STRIDE_TEXTURED, 4));
            if (!v) return false;
            v[0] = {X0, Y0, z, c, 0.0f, 0.0f};
            v[1] = {X1, Y0, z, c, u1, 0.0f};
            v[2] = {X1, Y1, z, c, u1, v1};
            v[3] = {X0, Y1, z, c, 0.0f, v1};
            // An axis that is not tiled draws a single tile at the rounded start, and only when
            // that start lies above the area's bottom.
            if (!vtiled) break;
        }
        if (!htiled || double(xs + tw) >= areaRight) break;
    }
    return true;
}

bool GR_TPageEntry_DrawTiled(QKTPageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                             float yscale, bool htiled, bool vtiled, float, float, float, float, uint32_t colour,
                             float alpha)
{
    // A scale below 0.0001 on either axis gives false.
    if (!entry || xscale < 0.0001f || yscale < 0.0001f) return false;
    const GRTexture* page = PageOf(entry);
    if (!page) return false;
    // With neither axis tiled, this is an ordinary draw without rotation.
    if (!htiled && !vtiled) return GR_TPageEntry_Draw(entry, xorig, yorig, x, y, xscale, yscale, 0.0f, colour, alpha);

    // The step is the full untrimmed frame, scaled, and a NaN or non-positive step draws nothing.
    const float w = entry->fullWidth * xscale, h = entry->fullHeight * yscale;
    if (!(w > 0.0f) || !(h > 0.0f)) return true;
    // Tiling covers the device's view rectangle.
    const int L = g_Device.viewLeft, T = g_Device.viewTop, R = g_Device.viewRight, B = g_Device.viewBottom;
    float spanX = w, spanY = h;
    if (htiled) {
        // Covers the view width plus two extra tiles. Example: w 32, view 0 to 100 gives (31 +
        // 100) / 32 + 2 = 6.09375, so 195 pixels and 6 columns.
        spanX = ((w - 1.0f + float(R - L)) / w + 2.0f) * w;
        // Moves the start one tile left of the view, keeping its phase. Example: x 10, L 0 gives
        // -22, so the columns span -22 to 170.
        x = float(L) - w + fmodf(x - float(L), w);
    }
    if (vtiled) {
        spanY = ((h - 1.0f + float(B - T)) / h + 2.0f) * h;
        y = float(T) - h + fmodf(y - float(T), h);
    }
    const int64_t columns = Real_TruncInt64(double(spanX / w));
    const int64_t rows = Real_TruncInt64(double(spanY / h));
    if (columns <= 0 || rows <= 0) return true;

    const uint32_t c = VertexColour(colour, GR_AlphaTruncated(alpha));
    // Corner codes follow the place among the six vertices: bottom-left 0,
    // top-left 1, top-right 2, bottom-right 3.
    const uint32_t cBL = WithCode(c, 0), cTL = WithCode(c, 1), cTR = WithCode(c, 2), cBR = WithCode(c, 3);
    // Every tile uses the entry's whole page region; the trim only shifts its position.
    const float u0 = entry->x * page->texelWidth, v0 = entry->y * page->texelHeight;
    const float u1 = (entry->x + entry->width) * page->texelWidth, v1 = (entry->y + entry->height) * page->texelHeight;
    const float z = GR_3D_GetDepth();

    const int64_t maxVerts = GR_Batch_GetMaxVerts();
    int64_t chunkRows = rows;
    // Rows are drawn in chunks so that each allocation fits the batch, and each chunk holds at
    // least one row.
    if (rows * columns * 6 > maxVerts) chunkRows = std::max<int64_t>(maxVerts / (columns * 6), 1);
    for (int64_t row = 0; row < rows; row += chunkRows) {
        const int64_t n = std::min(chunkRows, rows - row);
        if (n * columns * 6 > GR_BATCH_MAX_ALLOC_VERTS) return false;  // a row wider than a batch
        auto* v = static_cast<SVertexTextured*>(
            GR_Batch_AllocVerts(PR_TRIANGLELIST, page->texture, VERTEX_STRIDE_TEXTURED, int(n * columns * 6)));
        if (!v) return false;
        for (int64_t j = row; j < row + n; ++j) {
            // Each tile covers the cropped region, offset by the scaled trim within its frame
            // cell.
            const float Y0 = y + entry->trimY * yscale + float(j) * h, Y1 = Y0 + entry->cropHeight * yscale;
            for (int64_t i = 0; i < columns; ++i) {
                const float X0 = x + entry->trimX * xscale + float(i) * w, X1 = X0 + entry->cropWidth * xscale;
                v[0] = {X0, Y1, z, cBL, u0, v1};
                v[1] = {X0, Y0, z, cTL, u0, v0};
                v[2] = {X1, Y0, z, cTR, u1, v0};
                v[3] = {X1, Y0, z, cTR, u1, v0};
                v[4] = {X1, Y1, z, cBR, u1, v1};
                v[5] = {X0, Y1, z, cBL, u0, v1};
                v += 6;
            }
        }
    }
    return true;
}
