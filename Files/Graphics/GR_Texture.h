#pragma once
// The texture table, texture-page entries and the quad emitters.
//
// Every image the runner draws lives in the texture table: texture pages of
// the game data, images added at run time, surface textures, glyph pages and
// bitmaps.  A script texture id is an index into the table.  Sprite frames,
// backgrounds and glyph sheets are QKTPageEntry rectangles on a page.
//
// Ids: a freed texture only clears its entry's valid flag; a creation takes
// the lowest index whose entry is not valid, or grows the table by one.
//
// The emitters turn a texture (or a page entry), a position, scale, rotation
// (radians), script colour (0x00BBGGRR) and alpha (0..1) into 24-byte
// textured vertices of the vertex batch, at the current 2D drawing depth.
// They answer false, drawing nothing, for an id that does not exist or a null
// entry or one whose page does not exist.  Alpha bytes are truncated
// (alpha x 255 toward zero) except in GR_TPageEntry_DrawGeneral and
// GR_Texture_DrawTiled, which round to nearest (ties to even); both clamp to
// 0..255.  While GR_CornerIdsEnabled is on, the page-entry emitters and
// GR_Texture_DrawSimple mark each vertex with its corner (top-left 0,
// top-right 1, bottom-right 2, bottom-left 3) in bit 0 (low bit) and bit 16
// (high bit) of its colour.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct GLTexture;
class CBitmap32;

// One texture-table entry.
struct GRTexture {
    GLTexture* texture;  // null when the entry has none
    int16_t width;       // the image's size as its creator gave it
    int16_t height;
    float texelWidth;    // 1 / the GPU texture's width, or 1.0
    float texelHeight;
    bool valid;
};

// A rectangle on a texture page: eleven int16 fields, 22 bytes, read in place
// from the game data (the loader replaces `texture` by the page's id).
struct QKTPageEntry {
    int16_t x, y;                    // the stored pixels on the page
    int16_t width, height;
    int16_t trimX, trimY;            // where they start inside the untrimmed image
    int16_t cropWidth, cropHeight;   // their drawn size in image pixels
    int16_t fullWidth, fullHeight;   // the untrimmed image (tiling steps by it)
    int16_t texture;                 // texture id of the page
};
static_assert(sizeof(QKTPageEntry) == 22, "page entries are read in place");

// Set by shader_enable_corner_id.
extern bool GR_CornerIdsEnabled;

// --- Table ----------------------------------------------------------------------------------------
void GR_Texture_InitTable();
// A blank texture: a render target (flags stencil bits x 8 + 2) when asked;
// kind 1 and 2 select formats 12 and 13, any other kind 6.
int GR_Texture_Create(int width, int height, bool renderTarget, uint8_t stencilBits, int kind);
// Raw RGBA pixels when byteCount is width x height x 4, otherwise an encoded
// image in memory (kept by the caller while the texture lives).  -1 when the
// image cannot be held (larger than the largest texture).
int GR_Texture_CreateFromPixels(int width, int height, const void* data, int byteCount);
// A texture of the game data's encoded image (kept in place); `scale` allows
// reduction by the global texture scale.
int GR_Texture_CreateFromFileData(const uint8_t* data, size_t length, bool scale);
int GR_Texture_CreateFromGLTexture(GLTexture* texture, int width, int height);
// The bitmap's pixels (0xAARRGGBB words) as a texture; -1 for null.
int GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
// A white texture whose alpha is the coverage bytes; -1 when they cannot be
// copied in.
int GR_Texture_CreateFromAlpha8(int width, int height, const uint8_t* coverage);
void GR_Texture_Free(int id);
// Frees every texture and entry, then every surface record.
void GR_Texture_FreeAll();
void GR_Texture_Shutdown();
// Drops the GPU objects of every texture object (sources kept).
void GR_Texture_FlushAll();
bool GR_Texture_Exists(int id);
// The fraction of the GPU texture the image covers (1.0 for an unknown id).
float GR_Texture_GetWidth(int id);
float GR_Texture_GetHeight(int id);
GLTexture* GR_Texture_GetGLTexture(int id);
// The entry of an existing id, else null.
GRTexture* GR_Texture_Get(int id);
// The entry as drawing takes it: one without a size is drawn, from then on,
// as 8 x 8 (GR_Texture_Draw).
GRTexture* GR_Texture_GetToDraw(int id);
// The number of entries of the table, freed ones included.
int GR_Texture_TableLength();
// Binds the texture on the base-texture stage (null: the white texture).
void GR_Texture_Set(int id);
void GR_Texture_Preload(int id);
void GR_Texture_SetPriority(int id, int priority);

// --- Live page entries ------------------------------------------------------------------------------
// A value that may be a texture id or a page-entry address is checked here
// before it is used as an entry.
void GR_TPageEntry_Register(const QKTPageEntry* entry);
void GR_TPageEntry_Unregister(const QKTPageEntry* entry);
bool GR_TPageEntry_IsLive(const void* entry);
void GR_TPageEntry_ClearRegistry();

// --- Emitters ---------------------------------------------------------------------------------------
// Points 1-4 are top-left, top-right, bottom-right, bottom-left; no checks.
bool GR_Texture_DrawRawQuad(GLTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                            float y4, float leftU, float topV, float rightU, float bottomV, uint32_t c1, uint32_t c2,
                            uint32_t c3, uint32_t c4);
bool GR_Texture_DrawSimple(int id, float x, float y);
bool GR_TPageEntry_DrawSimple(QKTPageEntry* entry, float x, float y);
bool GR_TPageEntry_DrawPos(QKTPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                           float y4, uint32_t colour, float alpha);
bool GR_Texture_DrawStretched(int id, float x, float y, float w, float h, uint32_t colour, float alpha);
bool GR_Texture_Draw(int id, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                     uint32_t colour, float alpha);
bool GR_TPageEntry_Draw(QKTPageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawPart(int id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, uint32_t colour, float alpha);
bool GR_TPageEntry_DrawPart(QKTPageEntry* entry, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
bool GR_TPageEntry_DrawGeneral(QKTPageEntry* entry, float left, float top, float width, float height, float x, float y,
                               float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                               uint32_t c4, float alpha);
bool GR_Texture_DrawTiled(int id, float xorig, float yorig, float x, float y, float xscale, float yscale, bool htiled,
                          bool vtiled, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                          uint32_t colour, float alpha);
// The area values are not used: the grid covers the current view bounds.
bool GR_TPageEntry_DrawTiled(QKTPageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                             float yscale, bool htiled, bool vtiled, float areaLeft, float areaTop, float areaWidth,
                             float areaHeight, uint32_t colour, float alpha);

// The six vertices of GR_TPageEntry_DrawSimple's quad of `entry` on `page`
// with the untrimmed top-left at (x, y), depth z and the four corners'
// colours (top-left, top-right, bottom-right, bottom-left), in the standard
// order.
// The edges of that quad.
struct GRPlainQuadEdges {
    float left, top, right, bottom;
};
inline GRPlainQuadEdges GR_TPageEntry_PlainQuadEdges(const QKTPageEntry& entry, float x, float y)
{
    const float left = x + entry.trimX, top = y + entry.trimY;
    return GRPlainQuadEdges{left, top, left + entry.cropWidth, top + entry.cropHeight};
}

inline void GR_TPageEntry_WritePlainQuad(SVertexTextured* v, const QKTPageEntry& entry, const GRTexture& page,
                                         float x, float y, float z, const uint32_t (&colours)[4])
{
    const GRPlainQuadEdges e = GR_TPageEntry_PlainQuadEdges(entry, x, y);
    const float left = e.left, top = e.top, right = e.right, bottom = e.bottom;
    const float u0 = entry.x * page.texelWidth, v0 = entry.y * page.texelHeight;
    const float u1 = (entry.x + entry.width) * page.texelWidth, v1 = (entry.y + entry.height) * page.texelHeight;
    // Made whole before they are stored: a vertex copied back out of the
    // batch would be read from stores still in flight, which stalls.
    const SVertexTextured topLeft{left, top, z, colours[0], u0, v0};
    const SVertexTextured bottomRight{right, bottom, z, colours[2], u1, v1};
    v[0] = topLeft;
    v[1] = SVertexTextured{right, top, z, colours[1], u1, v0};
    v[2] = bottomRight;
    v[3] = bottomRight;
    v[4] = SVertexTextured{left, bottom, z, colours[3], u0, v1};
    v[5] = topLeft;
}

// Moves six vertices written by GR_TPageEntry_WritePlainQuad to the edges
// of another position (the other fields stay).
inline void GR_PlainQuad_Place(SVertexTextured* v, const GRPlainQuadEdges& e)
{
    v[0].x = e.left, v[0].y = e.top;
    v[1].x = e.right, v[1].y = e.top;
    v[2].x = e.right, v[2].y = e.bottom;
    v[3].x = e.right, v[3].y = e.bottom;
    v[4].x = e.left, v[4].y = e.bottom;
    v[5].x = e.left, v[5].y = e.top;
}

// Many GR_TPageEntry_DrawSimple draws in a row (the default sprite draw of a
// room's instances) written straight into the batch.  What that call looks up
// for every draw (the draw alpha, the corner codes, the 2D depth, the page,
// the batch's key and room) is read when the run begins or its page changes,
// so between Begin and End nothing else may draw, run game code or change a
// drawing state.  The vertices and their order are those of
// GR_TPageEntry_DrawSimple.
class GRPlainQuadRun {
public:
    void Begin();
    // Draws as GR_TPageEntry_DrawSimple(entry, x, y) would; false, having
    // drawn nothing, for an entry that call must draw (a zero size, which it
    // repairs) or that it would not draw (no page).
    bool Draw(const QKTPageEntry& entry, float x, float y)
    {
        if (entry.cropWidth == 0 || entry.cropHeight == 0) return false;
        if (entry.texture != m_textureId || m_batch.next + 6 > m_batch.end) {
            if (!TakePage(entry.texture)) return false;
        }
        if (&entry == m_quadEntry) {
            Repeat(x, y);
            return true;
        }
        GR_TPageEntry_WritePlainQuad(m_batch.next, entry, *m_page, x, y, m_z, m_colours);
        GR_TPageEntry_WritePlainQuad(m_quad, entry, *m_page, x, y, m_z, m_colours);
        m_quadEntry = &entry;
        m_edgeSteps[0] = float(entry.trimX), m_edgeSteps[1] = float(entry.trimY);
        m_edgeSteps[2] = float(entry.cropWidth), m_edgeSteps[3] = float(entry.cropHeight);
        m_batch.next += 6;
        return true;
    }
    // The entry Draw drew last, while its quad is kept (null otherwise).
    const QKTPageEntry* KeptEntry() const { return m_quadEntry; }
    // Whether the batch has room for one more quad on the page of the run.
    bool HasRoom() const { return m_batch.end - m_batch.next >= 6; }
    // Draw(*KeptEntry(), x, y) when HasRoom(): the quad of the entry drawn
    // last, moved (only the positions differ from one drawing of an entry
    // to the next).
    void Repeat(float x, float y)
    {
        Repeater repeater(*this);
        repeater.Write(x, y);
    }

    // Repeat many times in a row: what it reads (the kept quad, the edge
    // steps, the batch's place and end) held in locals, where the compiler
    // keeps them in registers; the batch's place is given back at the end.
    // The edges are the same sums as GR_TPageEntry_PlainQuadEdges makes, so
    // the vertices are the same bytes.  Nothing else may draw meanwhile.
    class Repeater {
    public:
        explicit Repeater(GRPlainQuadRun& run) : m_run(run), m_next(run.m_batch.next), m_end(run.m_batch.end)
        {
#if defined(__SSE2__)
            const float* q = reinterpret_cast<const float*>(run.m_quad);
            for (int k = 0; k < 9; ++k) m_quad[k] = _mm_loadu_ps(q + 4 * k);
            m_steps = _mm_loadu_ps(run.m_edgeSteps);
            m_sizes = _mm_movehl_ps(m_steps, m_steps);
#endif
        }
        ~Repeater() { m_run.m_batch.next = m_next; }
        Repeater(const Repeater&) = delete;
        Repeater& operator=(const Repeater&) = delete;

        bool HasRoom() const { return m_end - m_next >= 6; }
#if defined(__SSE2__)
        // The untrimmed top-left in the two low lanes.  Inlined always: a
        // call would take the kept quad out of the caller's registers.
        [[gnu::always_inline]] void Write(__m128 xy)
        {
            // The six vertices are nine 16-byte blocks: three are the kept
            // quad's, six mix two of the edges into two of its fields.
            const __m128 leftTop = _mm_add_ps(xy, m_steps);
            const __m128 e = _mm_movelh_ps(leftTop, _mm_add_ps(leftTop, m_sizes));  // left, top, right, bottom
            float* out = reinterpret_cast<float*>(m_next);
            _mm_storeu_ps(out + 0, _mm_shuffle_ps(e, m_quad[0], _MM_SHUFFLE(3, 2, 1, 0)));
            _mm_storeu_ps(out + 4, _mm_shuffle_ps(m_quad[1], e, _MM_SHUFFLE(1, 2, 1, 0)));
            _mm_storeu_ps(out + 8, m_quad[2]);
            _mm_storeu_ps(out + 12, _mm_shuffle_ps(e, m_quad[3], _MM_SHUFFLE(3, 2, 3, 2)));
            _mm_storeu_ps(out + 16, _mm_shuffle_ps(m_quad[4], e, _MM_SHUFFLE(3, 2, 1, 0)));
            _mm_storeu_ps(out + 20, m_quad[5]);
            _mm_storeu_ps(out + 24, _mm_shuffle_ps(e, m_quad[6], _MM_SHUFFLE(3, 2, 3, 0)));
            _mm_storeu_ps(out + 28, _mm_shuffle_ps(m_quad[7], e, _MM_SHUFFLE(1, 0, 1, 0)));
            _mm_storeu_ps(out + 32, m_quad[8]);
            m_next += 6;
        }
        void Write(float x, float y) { Write(_mm_unpacklo_ps(_mm_set_ss(x), _mm_set_ss(y))); }
#else
        void Write(float x, float y)
        {
            std::memcpy(m_next, m_run.m_quad, sizeof m_run.m_quad);
            GR_PlainQuad_Place(m_next, GR_TPageEntry_PlainQuadEdges(*m_run.m_quadEntry, x, y));
            m_next += 6;
        }
#endif

    private:
        GRPlainQuadRun& m_run;
        SVertexTextured* m_next;
        SVertexTextured* const m_end;
#if defined(__SSE2__)
        __m128 m_quad[9];
        __m128 m_steps;  // trim x, y; crop width, height
        __m128 m_sizes;  // crop width, height
#endif
    };

    void End()
    {
        GR_Batch_CloseRun(m_batch);
        m_textureId = kNoTexture;
    }

private:
    // The page of a texture id, and the batch run on its texture with room
    // for a quad; false when the page does not exist.
    bool TakePage(int textureId);

    static constexpr int kNoTexture = -0x10000;  // no int16 id
    GRBatchRun m_batch;
    const GRTexture* m_page = nullptr;
    int m_textureId = kNoTexture;
    float m_z = 0.0f;
    uint32_t m_colours[4] = {};
    // The quad last written for an entry on this page with this depth and
    // these colours (forgotten when any of them may change), and the entry.
    const QKTPageEntry* m_quadEntry = nullptr;
    SVertexTextured m_quad[6] = {};
    // That entry's trim offsets and cropped size, as floats.
    float m_edgeSteps[4] = {};
};

// The alpha bytes of the emitters.
uint32_t GR_AlphaTruncated(float alpha);
uint32_t GR_AlphaRounded(float alpha);
