#include "Files/Font/Font_Class.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Colour.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr float kAngleEpsilon = 0.001f;

// The vertex colour of the one-colour draws.
uint32_t ColourWord(uint32_t colour, float alpha)
{
    const float scaled = alpha * 255.0f;
    uint32_t top;
    if (scaled > 255.0f)
        top = 0xFF000000u;
    else if (!(scaled >= 0.0f))
        top = 0;
    else
        top = uint32_t(int32_t(scaled)) << 24;
    return top | (colour & 0xFFFFFFu);
}

// With corner ids on, bit 0 and bit 16 of each corner's colour say which
// corner it is: top-left (0, 0), top-right (1, 0), bottom-right (0, 1),
// bottom-left (1, 1).
void CornerColours(uint32_t word, uint32_t out[4])
{
    for (int i = 0; i < 4; ++i) out[i] = word;
    if (!GR_CornerIdsEnabled) return;
    static const uint32_t kIds[4] = {0x00000000u, 0x00000001u, 0x00010000u, 0x00010001u};
    for (int i = 0; i < 4; ++i) out[i] = (word & ~0x00010001u) | kIds[i];
}

void WriteQuad(SVertexTextured* v, const float px[4], const float py[4], float u0, float v0, float u1, float v1,
               const uint32_t colours[4])
{
    const float z = GR_3D_GetDepth();
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    // top-left, top-right, bottom-right, bottom-right, bottom-left, top-left
    static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        const int c = kOrder[i];
        v[i] = SVertexTextured{px[c], py[c], z, colours[c], us[c], vs[c]};
    }
}

// The glyph's quad with its texture coordinates: on a page entry the glyph
// sits at the entry's place, grown by the texel border `t`; on its own
// texture the glyph's cell as it is.
void WriteGlyph(SVertexTextured* v, const float px[4], const float py[4], const FontGlyph& g,
                const QKTPageEntry* e, const GRTexture& texture, float t, const uint32_t colours[4])
{
    if (e)
        WriteQuad(v, px, py, (float(e->x + g.x) - t) * texture.texelWidth, (float(e->y + g.y) - t) * texture.texelHeight,
                  (float(e->x + g.x + g.w) + t) * texture.texelWidth,
                  (float(e->y + g.y + g.h) + t) * texture.texelHeight, colours);
    else
        WriteQuad(v, px, py, float(g.x) * texture.texelWidth, float(g.y) * texture.texelHeight,
                  float(g.x + g.w) * texture.texelWidth, float(g.y + g.h) * texture.texelHeight, colours);
}

}  // namespace

CFontMoldra::CFontMoldra() { Clear(); }

CFontMoldra::CFontMoldra(const uint8_t* glyphData, int first, int last, int textureId)
{
    m_pName = String_Duplicate("debug");
    m_size = 10;
    m_bold = m_italic = false;
    m_charset = 0;
    m_antialias = 3;
    m_first = first;
    m_last = last;
    m_sprite = -1;
    m_xscale = m_yscale = 1.0f;
    m_texelBorder = 0.5f;
    m_glyphCount = last >= first ? last - first + 1 : 0;
    const size_t count = size_t(m_glyphCount);
    m_pGlyphBlock = MEM_ALLOC(count * (sizeof(FontGlyph*) + sizeof(FontGlyph)) + 1, true);
    m_pGlyphs = static_cast<FontGlyph**>(m_pGlyphBlock);
    auto* records = reinterpret_cast<FontGlyph*>(static_cast<uint8_t*>(m_pGlyphBlock) + count * sizeof(FontGlyph*));
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* d = glyphData + 4 * i;
        FontGlyph& g = records[i];
        g.ch = uint16_t(first + int(i));
        g.x = d[0], g.y = d[1], g.w = d[2], g.h = d[3];
        g.advance = g.w;
        g.offset = 0;
        g.kerningCount = 0;
        m_pGlyphs[i] = &g;
        if (g.h > m_lineHeight) m_lineHeight = g.h;
    }
    m_pOwnPageEntry = new QKTPageEntry{0, 0, 256, 128, 0, 0, 256, 128, 256, 128, int16_t(textureId)};
    m_pPageEntry = m_pOwnPageEntry;
    m_bitmapWidth = 256;
    m_bitmapHeight = 128;
    // Scripts may be handed the entry (font_get_texture): it counts as live.
    GR_TPageEntry_Register(m_pOwnPageEntry);
}

CFontMoldra::~CFontMoldra()
{
    Clear();
    if (m_pGlyphBlock) MEM_FREE(m_pGlyphBlock);
    m_pGlyphBlock = nullptr;
    m_pGlyphs = nullptr;
    m_glyphCount = 0;
    if (m_pOwnPageEntry) {
        GR_TPageEntry_Unregister(m_pOwnPageEntry);
        delete m_pOwnPageEntry;
    }
    m_pOwnPageEntry = nullptr;
    m_pPageEntry = nullptr;
}

void CFontMoldra::Clear()
{
    if (m_pName) MEM_FREE(m_pName);
    m_pName = nullptr;
    if (m_textureId >= 0) GR_Texture_Free(m_textureId);
    m_textureId = -1;
    m_size = 12;
    m_bold = m_italic = false;
    m_first = 32;
    m_last = 128;
    m_xscale = m_yscale = 1.0f;
    m_texelBorder = 0.0f;
    m_sprite = -1;
    m_lineHeight = 0;
}

// --- Glyphs and metrics -------------------------------------------------------------------------

const FontGlyph* CFontMoldra::Find(uint16_t ch) const
{
    int low = 0, high = m_glyphCount - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const FontGlyph* g = m_pGlyphs[middle];
        if (g->ch == ch) return g;
        if (g->ch > ch)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}

const FontGlyph* CFontMoldra::GetGlyph(uint16_t ch) const
{
    const FontGlyph* g = Find(ch);
    if (!g && ch != FONT_FALLBACK_CHAR) g = Find(FONT_FALLBACK_CHAR);
    return g;
}

int CFontMoldra::CharWidth(uint16_t ch) const
{
    const FontGlyph* g = GetGlyph(ch);
    return g ? g->advance : 0;
}

int CFontMoldra::TextWidth(const uint16_t* text) const
{
    if (!text) return 0;
    int width = 0;
    for (; *text; ++text) width += CharWidth(*text);
    return width;
}

// --- Drawing ------------------------------------------------------------------------------------

int CFontMoldra::DrawTexture() const
{
    const int id = m_pPageEntry ? m_pPageEntry->texture : m_textureId;
    return GR_Texture_Get(id) ? id : -1;
}

void CFontMoldra::DrawLine(float x, float y, const uint16_t* text, float sx, float sy, uint32_t colour,
                           float alpha) const
{
    if (!text) return;
    const int textureId = DrawTexture();
    const GRTexture* texture = GR_Texture_Get(textureId);
    uint32_t colours[4];
    CornerColours(ColourWord(colour, alpha), colours);
    const float t = m_texelBorder;
    const QKTPageEntry* e = m_pPageEntry;
    for (; *text; ++text) {
        const FontGlyph* g = GetGlyph(*text);
        if (!g) continue;
        if (!texture) continue;
        auto* v = static_cast<SVertexTextured*>(
            GR_Batch_AllocVerts(PR_TRIANGLELIST, texture->texture, VERTEX_STRIDE_TEXTURED, 6));
        if (!v) return;
        const float left = x + float(g->offset) * sx - t, right = x + float(g->offset) * sx + float(g->w) * sx + t;
        const float top = y - t, bottom = y + float(g->h) * sy + t;
        const float px[4] = {left, right, right, left};
        const float py[4] = {top, top, bottom, bottom};
        WriteGlyph(v, px, py, *g, e, *texture, t, colours);
        x += float(g->advance) * sx;
    }
}

void CFontMoldra::Draw(float x, float y, const uint16_t* text, uint32_t colour, float alpha) const
{
    DrawLine(x, y, text, m_xscale, m_yscale, colour, alpha);
}

void CFontMoldra::DrawTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                  uint32_t colour, float alpha) const
{
    if (std::fabs(angle) < kAngleEpsilon) {
        DrawLine(x, y, text, xscale, yscale, colour, alpha);
        return;
    }
    if (!text) return;
    const float r = angle * GR_DEG_TO_RAD, s = sinf(r), c = cosf(r);
    const GRTexture* texture = GR_Texture_Get(DrawTexture());
    uint32_t colours[4];
    CornerColours(ColourWord(colour, alpha), colours);
    const float t = m_texelBorder;
    const QKTPageEntry* e = m_pPageEntry;
    for (; *text; ++text) {
        const FontGlyph* g = GetGlyph(*text);
        if (!g) continue;
        if (texture) {
            auto* v = static_cast<SVertexTextured*>(
                GR_Batch_AllocVerts(PR_TRIANGLELIST, texture->texture, VERTEX_STRIDE_TEXTURED, 6));
            if (!v) return;
            const float w = float(g->w), h = float(g->h);
            const float ox = x + float(g->offset) * xscale * c, oy = y - float(g->offset) * xscale * s;
            const float trx = ox + w * xscale * c, try_ = oy - w * xscale * s;
            const float px[4] = {ox - t, trx + t, trx + h * yscale * s + t, ox + h * yscale * s - t};
            const float py[4] = {oy - t, try_ - t, try_ + h * yscale * c + t, oy + h * yscale * c + t};
            WriteGlyph(v, px, py, *g, e, *texture, t, colours);
        }
        x += float(g->advance) * xscale * c;
        y -= float(g->advance) * xscale * s;
    }
}

void CFontMoldra::DrawColour(float x, float y, const uint16_t* text, uint32_t colour1, uint32_t colour2,
                             uint32_t colour3, uint32_t colour4, float alpha) const
{
    DrawTransformedColour(x, y, text, m_xscale, m_yscale, 0.0f, colour1, colour2, colour3, colour4, alpha);
}

void CFontMoldra::DrawTransformedColour(float x, float y, const uint16_t* text, float xscale, float yscale,
                                        float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                                        uint32_t colour4, float alpha) const
{
    if (!text) return;
    const int total = TextWidth(text);
    // A line whose advances sum to 0 blends nothing: every corner takes the
    // left colours instead of a blend by a fraction that is not a number.
    const float inv = total != 0 ? 1.0f / float(total) : 0.0f;
    const float r = angle * GR_DEG_TO_RAD, s = sinf(r), c = cosf(r);
    int run = 0;
    const int textureId = DrawTexture();
    QKTPageEntry* entry = const_cast<QKTPageEntry*>(m_pPageEntry);
    for (; *text; ++text) {
        const FontGlyph* g = GetGlyph(*text);
        if (!g) continue;
        const float f0 = float(run) * inv, f1 = float(run + g->advance) * inv;
        const uint32_t tl = uint32_t(Colour_Merge(int32_t(colour1), int32_t(colour2), f0));
        const uint32_t tr = uint32_t(Colour_Merge(int32_t(colour1), int32_t(colour2), f1));
        const uint32_t br = uint32_t(Colour_Merge(int32_t(colour4), int32_t(colour3), f1));
        const uint32_t bl = uint32_t(Colour_Merge(int32_t(colour4), int32_t(colour3), f0));
        const float ox = x + float(g->offset) * xscale * c, oy = y - float(g->offset) * xscale * s;
        if (textureId >= 0) {
            if (entry)
                GR_TPageEntry_DrawGeneral(entry, g->x, g->y, g->w, g->h, ox, oy, xscale, yscale, r, tl, tr, br, bl,
                                          alpha);
            else
                GR_Texture_DrawGeneral(textureId, g->x, g->y, g->w, g->h, ox, oy, xscale, yscale, r, tl, tr, br, bl,
                                       alpha);
        }
        x += float(g->advance) * xscale * c;
        y -= float(g->advance) * xscale * s;
        run += g->advance;
    }
}
