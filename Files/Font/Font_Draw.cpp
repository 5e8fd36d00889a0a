// The four ways a font draws one line: texture fonts put two triangles per
// glyph into the vertex batch, sprite fonts draw one sprite frame per glyph.

#include <cmath>

#include "Files/Code/Colour.h"
#include "Files/Font/Font_Class.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr float kAngleEpsilon = 0.001f;
constexpr uint16_t kSpace = 32;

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
// texture the glyph's cell as it is, from `rise` rows above the line's top.
void WriteGlyph(SVertexTextured* v, const float px[4], const float py[4], const FontGlyph& g,
                const QKTPageEntry* e, const GRTexture& texture, float t, int rise, const uint32_t colours[4])
{
    if (e)
        WriteQuad(v, px, py, (float(e->x + g.x) - t) * texture.texelWidth, (float(e->y + g.y) - t) * texture.texelHeight,
                  (float(e->x + g.x + g.w) + t) * texture.texelWidth,
                  (float(e->y + g.y + g.h) + t) * texture.texelHeight, colours);
    else
        WriteQuad(v, px, py, float(g.x) * texture.texelWidth, float(g.y - rise) * texture.texelHeight,
                  float(g.x + g.w) * texture.texelWidth, float(g.y + g.h) * texture.texelHeight, colours);
}

// The four corner colours of a glyph in a gradient line: `run` is the
// advance before it, `inv` 1 / the line's advance.
void GradientCorners(uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4, int run, int advance,
                     float inv, uint32_t out[4])
{
    const float f0 = float(run) * inv, f1 = float(run + advance) * inv;
    out[0] = uint32_t(Colour_Merge(int32_t(colour1), int32_t(colour2), f0));
    out[1] = uint32_t(Colour_Merge(int32_t(colour1), int32_t(colour2), f1));
    out[2] = uint32_t(Colour_Merge(int32_t(colour4), int32_t(colour3), f1));
    out[3] = uint32_t(Colour_Merge(int32_t(colour4), int32_t(colour3), f0));
}

}  // namespace

int CFontMoldra::DrawTexture() const
{
    const int id = m_pPageEntry ? m_pPageEntry->texture : m_textureId;
    return GR_Texture_Get(id) ? id : -1;
}

// A texture font's line; an angle below the threshold draws axis-aligned.
void CFontMoldra::DrawLine(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                           uint32_t colour, float alpha) const
{
    if (!text) return;
    const bool turned = std::fabs(angle) >= kAngleEpsilon;
    const float r = angle * GR_DEG_TO_RAD;
    const float s = turned ? sinf(r) : 0.0f, c = turned ? cosf(r) : 1.0f;
    const GRTexture* texture = GR_Texture_Get(DrawTexture());
    uint32_t colours[4];
    CornerColours(ColourWord(colour, alpha), colours);
    const float t = m_texelBorder;
    const QKTPageEntry* e = m_pPageEntry;
    for (; *text; ++text) {
        int rise = 0;
        const FontGlyph* g = Lookup(*text, &rise);
        if (!g || !texture) continue;
        // The lookup may have flushed the batch (a glyph cache cell reused):
        // the room for this glyph is asked for afterwards.
        auto* v = static_cast<SVertexTextured*>(
            GR_Batch_AllocVerts(PR_TRIANGLELIST, texture->texture, VERTEX_STRIDE_TEXTURED, 6));
        if (!v) return;
        // An image that rises above the line's top starts that many rows up.
        const float w = float(g->w), h = float(g->h + rise), up = float(rise) * yscale;
        if (!turned) {
            const float left = x + float(g->offset) * xscale - t, right = x + float(g->offset) * xscale + w * xscale + t;
            const float top = y - up - t, bottom = y - up + h * yscale + t;
            const float px[4] = {left, right, right, left};
            const float py[4] = {top, top, bottom, bottom};
            WriteGlyph(v, px, py, *g, e, *texture, t, rise, colours);
            x += float(g->advance) * xscale;
            continue;
        }
        const float ox = x + float(g->offset) * xscale * c - up * s, oy = y - float(g->offset) * xscale * s - up * c;
        const float trx = ox + w * xscale * c, try_ = oy - w * xscale * s;
        const float px[4] = {ox - t, trx + t, trx + h * yscale * s + t, ox + h * yscale * s - t};
        const float py[4] = {oy - t, try_ - t, try_ + h * yscale * c + t, oy + h * yscale * c + t};
        WriteGlyph(v, px, py, *g, e, *texture, t, rise, colours);
        x += float(g->advance) * xscale * c;
        y -= float(g->advance) * xscale * s;
    }
}

// A sprite font's line: frame g.w per glyph; the space only moves the pen.
void CFontMoldra::DrawSpriteLine(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                 uint32_t colour, float alpha) const
{
    if (!text || !Sprite_Exists(m_sprite)) return;
    CSprite* sprite = Sprite_Get(m_sprite);
    const bool turned = std::fabs(angle) >= kAngleEpsilon;
    const float r = angle * GR_DEG_TO_RAD;
    const float s = turned ? sinf(r) : 0.0f, c = turned ? cosf(r) : 1.0f;
    for (; *text; ++text) {
        const FontGlyph* g = GetGlyph(*text);
        if (!g) continue;
        if (*text != kSpace)
            SpriteDraw(sprite, g->w, x + float(g->offset) * xscale * c, y - float(g->offset) * xscale * s, xscale,
                       yscale, angle, colour, alpha);
        x += float(g->advance) * xscale * c;
        y -= float(g->advance) * xscale * s;
    }
}

void CFontMoldra::Draw(float x, float y, const uint16_t* text, uint32_t colour, float alpha) const
{
    if (m_sprite >= 0)
        DrawSpriteLine(x, y, text, m_xscale, m_yscale, 0.0f, colour, alpha);
    else
        DrawLine(x, y, text, m_xscale, m_yscale, 0.0f, colour, alpha);
}

void CFontMoldra::DrawTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                                  uint32_t colour, float alpha) const
{
    if (m_sprite >= 0)
        DrawSpriteLine(x, y, text, xscale, yscale, angle, colour, alpha);
    else
        DrawLine(x, y, text, xscale, yscale, angle, colour, alpha);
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
    CSprite* sprite = nullptr;
    if (m_sprite >= 0) {
        if (!Sprite_Exists(m_sprite)) return;
        sprite = Sprite_Get(m_sprite);
    }
    const int total = TextWidth(text);
    // A line whose advances sum to 0 blends nothing: every corner takes the
    // left colours instead of a blend by a fraction that is not a number.
    const float inv = total != 0 ? 1.0f / float(total) : 0.0f;
    const float r = angle * GR_DEG_TO_RAD, s = sinf(r), c = cosf(r);
    int run = 0;
    const int textureId = DrawTexture();
    QKTPageEntry* entry = const_cast<QKTPageEntry*>(m_pPageEntry);
    for (; *text; ++text) {
        int rise = 0;
        const FontGlyph* g = Lookup(*text, &rise);
        if (!g) continue;
        uint32_t corners[4];
        GradientCorners(colour1, colour2, colour3, colour4, run, g->advance, inv, corners);
        const float ox = x + float(g->offset) * xscale * c, oy = y - float(g->offset) * xscale * s;
        const float up = float(rise) * yscale;
        if (sprite) {
            if (*text != kSpace)
                sprite->DrawGeneral(g->w, 0.0f, 0.0f, float(sprite->m_width), float(sprite->m_height), ox, oy, xscale,
                                    yscale, angle, corners[0], corners[1], corners[2], corners[3], alpha);
        } else if (textureId >= 0) {
            if (entry)
                GR_TPageEntry_DrawGeneral(entry, g->x, g->y, g->w, g->h, ox, oy, xscale, yscale, r, corners[0],
                                          corners[1], corners[2], corners[3], alpha);
            else
                GR_Texture_DrawGeneral(textureId, g->x, g->y - rise, g->w, g->h + rise, ox - up * s, oy - up * c,
                                       xscale, yscale, r, corners[0], corners[1], corners[2], corners[3], alpha);
        }
        x += float(g->advance) * xscale * c;
        y -= float(g->advance) * xscale * s;
        run += g->advance;
    }
}
