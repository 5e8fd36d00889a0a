/*
 * Holds the current draw colour and alpha byte in file globals and turns shape calls into vertices
 * appended to the shared vertex batch. Public shape functions put the alpha byte on their colour
 * arguments, then pass them to internal helpers that ask the batch for vertices; when the batch
 * returns null, that shape is dropped. Ellipses and rounded rectangles read sine and cosine tables
 * filled by GR_Draw_SetCirclePrecision. Until it or GR_Draw_InitCircleTable has run, those tables
 * hold zeros and the rims collapse onto the centre. Free-form primitives collect in a fixed array
 * between GR_Draw_PrimitiveBegin and GR_Draw_PrimitiveEnd. Only GR_Draw_PrimitiveEnd copies them
 * into the batch.
 */
#include "Files/Graphics/GR_Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"

namespace {

// The setters keep this word's top byte equal to g_alphaByte, so it can be put on vertices
// directly.
uint32_t g_drawColour = 0xFF000000u;
// Also applied by WithAlpha to colours passed explicitly, so a changed alpha affects later *Colour
// calls too.
uint32_t g_alphaByte = 255;

// The nudge that puts lines and points on pixel centres (0.01 x the pixel
// offset of 1).
constexpr float kNudge = 0.01f;
// The arrow head's half-width as a fraction of its length: each base corner sits s/3 from the
// shaft.
constexpr float kThird = 0.33333334f;

// The tables hold kCircleMax + 1 entries, so index n (the angle 2 pi, closing the rim) fits at the
// largest precision.
constexpr int kCircleMax = 64;
int g_circleCount = 24;
float g_cos[kCircleMax + 1];
float g_sin[kCircleMax + 1];

constexpr int kPrimitiveMax = 1001;
SVertexTextured g_primitive[kPrimitiveMax];
int g_primitiveCount = 0;
// -1 until a Begin; GR_Draw_PrimitiveEnd sends nothing for a kind it does not know, including this
// one.
int g_primitiveKind = -1;
int g_primitiveTexture = -1;
// Non-null only when Begin accepted a live page entry; it makes MapThroughEntry remap u and v into
// the page.
const QKTPageEntry* g_primitiveEntry = nullptr;
// Hold 1 / texel size, or 1 when the page reports none, so dividing by them in MapThroughEntry
// multiplies by the texel size.
float g_primitiveTexWidth = 1.0f, g_primitiveTexHeight = 1.0f;

// Not owned: the caller's vector must stay alive while it is set.
std::vector<GRDrawShape>* g_shapeLog = nullptr;

// Values fill v in order and the remaining slots stay 0 from the empty initialiser; callers pass
// two, four or six values.
void LogShape(GRDrawShape::Kind kind, std::initializer_list<float> values, bool outline, uint32_t colour)
{
    if (!g_shapeLog) return;
    GRDrawShape shape{kind, {}, outline, colour};
    int i = 0;
    for (float v : values) shape.v[i++] = v;
    g_shapeLog->push_back(shape);
}

// The colour's own top byte is discarded. Example: 0x7F123456 with alpha byte 128 gives
// 0x80123456.
uint32_t WithAlpha(uint32_t colour) { return (colour & 0xFFFFFFu) | g_alphaByte << 24; }

// Read once per vertex, so shapes take the depth current at the time they are drawn.
float Depth() { return GR_3D_GetDepth(); }

SVertexColour* AllocColour(int type, int n)
{
    // Both allocators bind the blank texture and differ only in stride; a null return means the
    // batch gave no room.
    return static_cast<SVertexColour*>(GR_Batch_AllocVerts(type, g_Device.blankTexture, VERTEX_STRIDE_COLOUR, n));
}

SVertexTextured* AllocTextured(int type, int n)
{
    return static_cast<SVertexTextured*>(
        GR_Batch_AllocVerts(type, g_Device.blankTexture, VERTEX_STRIDE_TEXTURED, n));
}

void Put(SVertexColour& v, float x, float y, uint32_t colour)
{
    v.x = x, v.y = y, v.z = Depth(), v.colour = colour;
}

void Put(SVertexTextured& v, float x, float y, uint32_t colour)
{
    v.x = x, v.y = y, v.z = Depth(), v.colour = colour;
    // u and v are zeroed so the blank texture is sampled at one fixed place.
    v.u = v.v = 0.0f;
}

bool IsWhole(float v) { return v == std::floor(v); }

// A right or bottom edge that is a whole number moves by 0.01, so that the
// edge pixel is covered without touching the next one.
float PastWhole(float v) { return IsWhole(v) ? v + 0.01f : v; }

// Callers pass left <= right and top <= bottom. Example: left 0, right 9 spans x 0..10, so ten
// pixels are covered.
void FilledRectangle(float left, float top, float right, float bottom, uint32_t colour)
{
    SVertexTextured* v = AllocTextured(PR_TRIANGLELIST, 6);
    if (!v) return;
    Put(v[0], left, top, colour);
    Put(v[1], right + 1.0f, top, colour);
    Put(v[2], right + 1.0f, bottom + 1.0f, colour);
    Put(v[3], right + 1.0f, bottom + 1.0f, colour);
    Put(v[4], left, bottom + 1.0f, colour);
    Put(v[5], left, top, colour);
}

// The four corners given as they are: a fan of five (filled) or a line strip
// of five (outline) in the corner colours.
void ColouredRectangle(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                       bool outline)
{
    // Outlines are moved onto pixel centres; fills grow by one pixel so the far column and row are
    // included.
    if (outline) {
        x1 += kNudge, y1 += kNudge, x2 += kNudge, y2 += kNudge;
    } else {
        x2 += 1.0f, y2 += 1.0f;
    }
    // Example fill, x1 0, x2 9: x2 becomes 10, then PastWhole makes right 10.01.
    float left = std::min(x1, x2), right = PastWhole(std::max(x1, x2));
    float top = std::min(y1, y2), bottom = PastWhole(std::max(y1, y2));
    // The fifth vertex repeats the first: it closes the strip, and in the fan it only adds a
    // zero-area triangle.
    SVertexTextured* v = AllocTextured(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, 5);
    if (!v) return;
    Put(v[0], left, top, c1);
    Put(v[1], right, top, c2);
    Put(v[2], right, bottom, c3);
    Put(v[3], left, bottom, c4);
    Put(v[4], left, top, c1);
}

void BorderRectangle(float x1, float y1, float x2, float y2)
{
    // Black at the current alpha.
    const uint32_t black = WithAlpha(0);
    ColouredRectangle(x1, y1, x2, y2, black, black, black, black, true);
}

void Line(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    // The unnudged coordinates and the first colour are what the log records.
    LogShape(GRDrawShape::LINE, {x1, y1, x2, y2}, true, c1);
    SVertexColour* v = AllocColour(PR_LINELIST, 2);
    if (!v) return;
    Put(v[0], x1 + kNudge, y1 + kNudge, c1);
    Put(v[1], x2 + kNudge, y2 + kNudge, c2);
}

void LineWidth(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    // Not logged. The quad is the line pushed out by width / 2 on both sides along the
    // perpendicular (-k, m).
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // Written as a negated test so that a NaN length also returns.
    if (!(length > 0.0f)) return;
    // Example: (0,0)-(10,0), width 4 gives k 0 and m 2, so the corners are (0,2), (10,2), (10,-2)
    // and (0,-2) before the nudge.
    const float k = (y2 - y1) * width / 2.0f / length;
    const float m = (x2 - x1) * width / 2.0f / length;
    SVertexColour* v = AllocColour(PR_TRIANGLEFAN, 4);
    if (!v) return;
    Put(v[0], x1 + kNudge - k, y1 + kNudge + m, c1);
    Put(v[1], x2 + kNudge - k, y2 + kNudge + m, c2);
    Put(v[2], x2 + kNudge + k, y2 + kNudge - m, c2);
    Put(v[3], x1 + kNudge + k, y1 + kNudge - m, c1);
}

void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
              bool outline)
{
    LogShape(GRDrawShape::TRIANGLE, {x1, y1, x2, y2, x3, y3}, outline, c1);
    // An outline needs a fourth vertex, back at the first corner, to close the strip.
    SVertexTextured* v = AllocTextured(outline ? PR_LINESTRIP : PR_TRIANGLELIST, outline ? 4 : 3);
    if (!v) return;
    Put(v[0], x1, y1, c1);
    Put(v[1], x2, y2, c2);
    Put(v[2], x3, y3, c3);
    if (outline) Put(v[3], x1, y1, c1);
}

// Orders the corners, and moves a whole right or bottom edge by 0.01.
void OrderBox(float& x1, float& y1, float& x2, float& y2)
{
    // Used by the rounded rectangles, whose drawing code does not order or adjust the box itself.
    const float left = std::min(x1, x2), right = std::max(x1, x2);
    const float top = std::min(y1, y2), bottom = std::max(y1, y2);
    x1 = left, y1 = top, x2 = PastWhole(right), y2 = PastWhole(bottom);
}

}  // namespace

// --- Colour helpers -----------------------------------------------------------------------------

uint32_t GR_MakeColourRGB(int32_t red, int32_t green, int32_t blue)
{
    // Only the low byte of each argument counts. Example: (255, 128, 0) gives 0x0080FF, and 256
    // acts as 0.
    return (uint32_t(red) & 0xFFu) | (uint32_t(green) & 0xFFu) << 8 | (uint32_t(blue) & 0xFFu) << 16;
}

uint32_t GR_AlphaToByte(float alpha)
{
    // NaN counts as 0.
    if (!(alpha > 0.0f)) return 0;
    if (alpha > 1.0f) alpha = 1.0f;
    return uint32_t(alpha * 255.0f);
}

uint32_t GR_PackColour(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t alpha)
{
    // The argument order is the reverse of the byte order: c0 lands in bits 16-23 and c2 in the
    // low byte.
    return (c2 & 0xFFu) | (c1 & 0xFFu) << 8 | (c0 & 0xFFu) << 16 | (alpha & 0xFFu) << 24;
}

uint32_t GR_ColourWithAlpha(uint32_t colour, uint32_t alphaByte) { return (colour & 0xFFFFFFu) | alphaByte << 24; }

uint32_t GR_ColourLerp(uint32_t colour1, uint32_t colour2, float t)
{
    return GR_ColourLerpDouble(colour1, colour2, double(t));
}

uint32_t GR_ColourLerpDouble(uint32_t colour1, uint32_t colour2, double t)
{
    uint32_t out = 0;
    // Shifts 0, 8 and 16 cover the three colour bytes; the alpha byte stays 0.
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = double((colour1 >> shift) & 0xFFu), b = double((colour2 >> shift) & 0xFFu);
        // Rounds to nearest in the current rounding mode. Example: t 0.5 between 0 and 255 gives
        // 127.5, which rounds to 128 by default. A t outside 0..1 extrapolates with no clamp, and
        // only the low byte of the result is kept.
        const long v = std::lrint(b * t + a * (1.0 - t));
        out |= (uint32_t(v) & 0xFFu) << shift;
    }
    return out;
}

// --- Draw colour and alpha ----------------------------------------------------------------------

void GR_Draw_SetColour(uint32_t colour) { g_drawColour = WithAlpha(colour); }

void GR_Draw_SetAlpha(float alpha)
{
    // The colour bytes of the draw colour stay; only its top byte changes.
    g_alphaByte = GR_AlphaToByte(alpha);
    g_drawColour = GR_ColourWithAlpha(g_drawColour, g_alphaByte);
}

void GR_Draw_SetColourRGBA(int32_t b, int32_t g, int32_t r, float alpha)
{
    g_alphaByte = GR_AlphaToByte(alpha);
    // Same layout as a script colour: r in the low byte, b in bits 16-23.
    g_drawColour = (uint32_t(b) & 0xFFu) << 16 | (uint32_t(g) & 0xFFu) << 8 | (uint32_t(r) & 0xFFu) | g_alphaByte << 24;
}

uint32_t GR_Draw_GetColour() { return g_drawColour; }
// Multiplies by about 1/255, so byte 255 reads back as about 1.0.
float GR_Draw_GetAlpha() { return float(g_alphaByte) * 0.003921569f; }
int GR_Draw_GetAlphaByte() { return int(g_alphaByte); }

void GR_Draw_ResetColour()
{
    g_drawColour = 0xFF000000u;
    g_alphaByte = 255;
}

// --- Clearing -----------------------------------------------------------------------------------

void GR_Draw_Clear(uint32_t colour)
{
    // Vertices already batched must reach the target before it is cleared, or they would land on
    // top of the cleared image.
    GR_Batch_Flush();
    const int target = GR_Surface_GetCurrentTarget(0);
    // A negative target index is taken as no surface, which leads to the plain clear.
    const GRSurface* s = target >= 0 ? GR_Surface_Get(target) : nullptr;
    GLTexture* texture = s ? GR_Texture_GetGLTexture(s->textureId) : nullptr;
    const int* vp = g_Device.viewport;
    // Taken only when the viewport is exactly the whole surface and the texture storage is larger
    // than the surface in some direction.
    if (texture && vp[0] == 0 && vp[1] == 0 && vp[2] == s->width && vp[3] == s->height &&
        (texture->Width() > s->width || texture->Height() > s->height)) {
        // A surface on padded storage: the clear reaches one pixel past the
        // surface so that filtering at its edges reads the clear colour.
        const int saved[4] = {vp[0], vp[1], vp[2], vp[3]};
        // Example: a 100x50 surface on 128x64 storage is cleared over 101x51; min stops at the
        // storage size.
        GR_D3D_SetViewport(0, 0, std::min(s->width + 1, texture->Width()), std::min(s->height + 1, texture->Height()));
        GR_D3D_Clear(colour, 1.0f, 0, 7);
        // Restored so that later drawing uses the caller's viewport.
        GR_D3D_SetViewport(saved[0], saved[1], saved[2], saved[3]);
        return;
    }
    GR_D3D_Clear(colour, 1.0f, 0, 7);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha) { GR_Draw_Clear((colour & 0xFFFFFFu) | GR_AlphaToByte(alpha) << 24); }

// --- Shapes -------------------------------------------------------------------------------------

void GR_Draw_Point(float x, float y) { GR_Draw_PointColour(x, y, g_drawColour); }

void GR_Draw_PointColour(float x, float y, uint32_t colour)
{
    // The log gets the colour with alpha applied and the coordinates without the nudge.
    LogShape(GRDrawShape::POINT, {x, y}, false, WithAlpha(colour));
    SVertexColour* v = AllocColour(PR_POINTLIST, 1);
    if (v) Put(v[0], x + kNudge, y + kNudge, WithAlpha(colour));
}

// The draw colour already carries the alpha byte, so no WithAlpha is needed here.
void GR_Draw_Line(float x1, float y1, float x2, float y2) { Line(x1, y1, x2, y2, g_drawColour, g_drawColour); }

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    Line(x1, y1, x2, y2, WithAlpha(c1), WithAlpha(c2));
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    LineWidth(x1, y1, x2, y2, width, g_drawColour, g_drawColour);
}

void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    LineWidth(x1, y1, x2, y2, width, WithAlpha(c1), WithAlpha(c2));
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    Triangle(x1, y1, x2, y2, x3, y3, g_drawColour, g_drawColour, g_drawColour, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline)
{
    Triangle(x1, y1, x2, y2, x3, y3, WithAlpha(c1), WithAlpha(c2), WithAlpha(c3), outline);
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    // Logged with the coordinates as passed, before they are ordered.
    LogShape(GRDrawShape::RECTANGLE, {x1, y1, x2, y2}, outline, g_drawColour);
    const float left = std::min(x1, x2), right = std::max(x1, x2);
    const float top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (!outline) {
        FilledRectangle(left, top, right, bottom, g_drawColour);
        return;
    }
    // Outline corners are nudged onto pixel centres, unlike the filled case, which goes through
    // FilledRectangle.
    const float corners[4][2] = {{left + kNudge, top + kNudge},
                                 {right + kNudge, top + kNudge},
                                 {right + kNudge, bottom + kNudge},
                                 {left + kNudge, bottom + kNudge}};
    SVertexTextured* v = AllocTextured(PR_LINESTRIP, 5);
    if (!v) return;
    // i & 3 sends the fifth vertex back to corner 0, closing the strip.
    for (int i = 0; i < 5; ++i) Put(v[i], corners[i & 3][0], corners[i & 3][1], g_drawColour);
    // The strip's ends may leave the corner pixels out: they are set as points.
    SVertexTextured* p = AllocTextured(PR_POINTLIST, 4);
    // When this allocation fails, the strip already queued is still drawn.
    if (!p) return;
    for (int i = 0; i < 4; ++i) Put(p[i], corners[i][0], corners[i][1], g_drawColour);
}

void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline)
{
    LogShape(GRDrawShape::RECTANGLE, {x1, y1, x2, y2}, outline, WithAlpha(c1));
    ColouredRectangle(x1, y1, x2, y2, WithAlpha(c1), WithAlpha(c2), WithAlpha(c3), WithAlpha(c4), outline);
}

void GR_Draw_SetCirclePrecision(int count)
{
    // Examples: 2 gives 4, 30 gives 28, 64 stays 64, 65 and above give 64. Quarters of n are
    // whole, as the rounded rectangles need.
    int n = std::max(4, count);
    n = n >= kCircleMax + 1 ? kCircleMax : n & ~3;
    g_circleCount = n;
    // n + 1 entries are filled; entry n is angle 2 pi, equal to entry 0 up to rounding, so rims
    // close.
    for (int i = 0; i <= n; ++i) {
        const double a = M_PI * 2.0 * double(i) / double(n);
        g_cos[i] = float(std::cos(a));
        g_sin[i] = float(std::sin(a));
    }
}

int GR_Draw_GetCirclePrecision() { return g_circleCount; }

void GR_Draw_InitCircleTable() { GR_Draw_SetCirclePrecision(24); }

void GR_Draw_EllipseGradient(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour,
                             bool outline)
{
    LogShape(GRDrawShape::ELLIPSE, {x1, y1, x2, y2}, outline, edgeColour);
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    // fabs makes the box order irrelevant; rx and ry are half the box sides.
    const float rx = std::fabs(x1 - x2) / 2.0f, ry = std::fabs(y1 - y2) / 2.0f;
    const int n = g_circleCount;
    if (outline) {
        // n + 1 points, the last back at angle 0, close the outline.
        SVertexColour* v = AllocColour(PR_LINESTRIP, n + 1);
        if (!v) return;
        for (int i = 0; i <= n; ++i) Put(v[i], g_cos[i] * rx + cx, g_sin[i] * ry + cy, edgeColour);
        return;
    }
    // n separate triangles, each with its hub at the centre colour, give the gradient. Example: n
    // 24 needs 72 vertices.
    SVertexColour* v = AllocColour(PR_TRIANGLELIST, 3 * n);
    if (!v) return;
    for (int i = 1; i <= n; ++i, v += 3) {
        Put(v[0], cx, cy, centreColour);
        Put(v[1], g_cos[i - 1] * rx + cx, g_sin[i - 1] * ry + cy, edgeColour);
        Put(v[2], g_cos[i] * rx + cx, g_sin[i] * ry + cy, edgeColour);
    }
}

void GR_Draw_Circle(float x, float y, float radius, bool outline)
{
    GR_Draw_EllipseGradient(x - radius, y - radius, x + radius, y + radius, g_drawColour, g_drawColour, outline);
}

void GR_Draw_CircleColour(float x, float y, float radius, uint32_t c1, uint32_t c2, bool outline)
{
    GR_Draw_EllipseGradient(x - radius, y - radius, x + radius, y + radius, WithAlpha(c1), WithAlpha(c2), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    GR_Draw_EllipseGradient(x1, y1, x2, y2, g_drawColour, g_drawColour, outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline)
{
    GR_Draw_EllipseGradient(x1, y1, x2, y2, WithAlpha(c1), WithAlpha(c2), outline);
}

void GR_Draw_RoundRectGradient(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centreColour,
                               uint32_t edgeColour, bool outline)
{
    const float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    // The radii are capped at the box size. A corner arc has radius ex / 2 and its centre dx / 2
    // in from the middle. Example: width 100 and rx 20 put the arc centres 40 either side of the
    // middle, so the arcs touch both edges.
    const float ex = std::min(w, rx), ey = std::min(h, ry);
    const float sx = x1 + x2, sy = y1 + y2;
    const float dx = w - ex, dy = h - ey;
    const int n = g_circleCount, q = n / 4;
    // Centre, plus 4 x (q + 1) = n + 4 rim points (n is a multiple of 4), plus one closing point
    // gives n + 6.
    SVertexTextured* v = AllocTextured(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, n + 6);
    if (!v) return;
    Put(v[0], sx / 2.0f, sy / 2.0f, centreColour);
    // Four corner arcs of q + 1 rim points each.
    const float signX[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    const float signY[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    int out = 1;
    // Arc k runs through table entries k*q .. (k+1)*q, so neighbouring arcs meet where one's last
    // angle equals the next one's first.
    for (int arc = 0; arc < 4; ++arc) {
        for (int k = arc * q; k <= (arc + 1) * q; ++k) {
            Put(v[out++], (g_cos[k] * ex + sx + signX[arc] * dx) / 2.0f, (g_sin[k] * ey + sy + signY[arc] * dy) / 2.0f,
                edgeColour);
        }
    }
    // Repeats the first rim point to close the fan or the strip.
    v[out] = v[1];
    // A strip starting at the centre would draw a spoke; moving v[0] onto the rim makes that first
    // segment zero length.
    if (outline) v[0] = v[1];
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline)
{
    // OrderBox moves a whole right or bottom edge out by 0.01 before the shape is built.
    OrderBox(x1, y1, x2, y2);
    GR_Draw_RoundRectGradient(x1, y1, x2, y2, rx, ry, g_drawColour, g_drawColour, outline);
}

void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t c1, uint32_t c2,
                             bool outline)
{
    OrderBox(x1, y1, x2, y2);
    GR_Draw_RoundRectGradient(x1, y1, x2, y2, rx, ry, WithAlpha(c1), WithAlpha(c2), outline);
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (!(length > 0.0f)) return;
    // The head is never longer than the line; (ux, uy) is the line's direction scaled to that head
    // length.
    const float s = std::min(size, length);
    const float ux = s * (x2 - x1) / length, uy = s * (y2 - y1) / length;
    // The shaft goes through Line and is logged; the head is not.
    Line(x1, y1, x2, y2, g_drawColour, g_drawColour);
    SVertexTextured* v = AllocTextured(PR_TRIANGLELIST, 3);
    if (!v) return;
    // Example: (0,0)-(100,0), size 15: base corners (85, 5) and (85, -5) around the tip (100, 0).
    Put(v[0], x2 - ux - uy * kThird, y2 - uy + ux * kThird, g_drawColour);
    Put(v[1], x2, y2, g_drawColour);
    Put(v[2], x2 - ux + uy * kThird, y2 - uy - ux * kThird, g_drawColour);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    const uint32_t white = WithAlpha(0xFFFFFF), grey = WithAlpha(0x808080);
    // Up: white top-left half, grey bottom-right half; down swaps them, which makes the bevel.
    const uint32_t a = up ? white : grey, b = up ? grey : white;
    Triangle(x1, y1, x2, y1, x1, y2, a, a, a, false);
    Triangle(x1, y2, x2, y1, x2, y2, b, b, b, false);
    const float fx1 = x1 + 2.0f, fy1 = y1 + 2.0f, fx2 = x2 - 2.0f, fy2 = y2 - 2.0f;
    // Inset by two on each side in the draw colour; min and max keep the face ordered when the box
    // is under four pixels across.
    FilledRectangle(std::min(fx1, fx2), std::min(fy1, fy2), std::max(fx1, fx2), std::max(fy1, fy2), g_drawColour);
}

void GR_Draw_HealthBar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int direction, bool showBack,
                       bool showBorder)
{
    // The background and its border go down first, so the bar is drawn over them.
    if (showBack) {
        const uint32_t back = WithAlpha(backColour);
        ColouredRectangle(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) BorderRectangle(x1, y1, x2, y2);
    }
    amount = std::clamp(amount, 0.0f, 100.0f);
    // Also returns for a NaN amount, which passes through std::clamp unchanged and fails this
    // test.
    if (!(amount > 0.0f)) return;
    const float t = amount / 100.0f;
    switch (direction) {
    // Each direction pulls in the edge opposite the start. Example: direction 0, x1 0, x2 200,
    // amount 25 gives x2 = 50.
    case 1: x1 = x2 + t * (x1 - x2); break;
    case 2: y2 = y1 + t * (y2 - y1); break;
    case 3: y1 = y2 + t * (y1 - y2); break;
    default: x2 = x1 + t * (x2 - x1); break;
    }
    // Above 50 the colour moves from mid to max, otherwise from min to mid. Example: 75 is halfway
    // from mid to max; exactly 50 gives mid.
    const uint32_t colour = amount > 50.0f ? GR_ColourLerp(midColour, maxColour, (amount - 50.0f) * 0.02f)
                                           : GR_ColourLerp(minColour, midColour, amount * 0.02f);
    // The lerp leaves alpha 0, so the current alpha is put on here.
    const uint32_t bar = WithAlpha(colour);
    ColouredRectangle(x1, y1, x2, y2, bar, bar, bar, bar, false);
    if (showBorder) BorderRectangle(x1, y1, x2, y2);
}

void GR_Draw_FilledQuad(const float x[4], const float y[4], uint32_t vertexColour)
{
    // Not logged, and the colour is used as given, without the current alpha.
    SVertexTextured* v = AllocTextured(PR_TRIANGLELIST, 6);
    if (!v) return;
    // Triangles 0-1-2 and 2-3-0 share the diagonal from corner 0 to corner 2.
    static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) Put(v[i], x[kOrder[i]], y[kOrder[i]], vertexColour);
}

// --- Free-form primitives -----------------------------------------------------------------------

void GR_Draw_PrimitiveBegin(int type, intptr_t texture)
{
    // Each Begin discards any earlier list and its texture choice.
    g_primitiveCount = 0;
    g_primitiveKind = type;
    g_primitiveEntry = nullptr;
    g_primitiveTexture = -1;
    if (texture == -1) return;
    // Values 0..0x4000 count as ids only when such a texture exists. A missing id in that range,
    // or any negative value other than -1, falls through to the error.
    if (texture >= 0 && texture <= 0x4000 && GR_Texture_Exists(int(texture))) {
        g_primitiveTexture = int(texture);
        return;
    }
    // A page entry is followed only when the runner handed it out: any other
    // value is reported instead of being read as an address.
    const auto* entry = reinterpret_cast<const QKTPageEntry*>(texture);
    // IsLive is checked before entry is read, so no unchecked value is dereferenced.
    if (texture > 0x4000 && GR_TPageEntry_IsLive(entry) && GR_Texture_Get(entry->texture)) {
        const GRTexture* page = GR_Texture_Get(entry->texture);
        g_primitiveEntry = entry;
        g_primitiveTexture = entry->texture;
        g_primitiveTexWidth = page->texelWidth > 0.0f ? 1.0f / page->texelWidth : 1.0f;
        g_primitiveTexHeight = page->texelHeight > 0.0f ? 1.0f / page->texelHeight : 1.0f;
        return;
    }
    // g_primitiveTexture stays -1 here, so the vertices that follow are untextured.
    Error_Report("Illegal texture supplied.", true);
}

namespace {
void AddVertex(float x, float y, uint32_t colour, float u, float v)
{
    // At 1001 vertices further calls are dropped and the count stays at 1001.
    if (g_primitiveCount >= kPrimitiveMax) return;
    SVertexTextured& out = g_primitive[g_primitiveCount++];
    out.x = x, out.y = y, out.z = Depth(), out.colour = colour, out.u = u, out.v = v;
}

void MapThroughEntry(float& u, float& v)
{
    // Without a page entry, u and v pass through as texture coordinates. Example: crop width 32 at
    // x 64 on a page of texel width 1/256 maps u 0.5 to (16 + 64) / 256 = 0.3125.
    if (!g_primitiveEntry) return;
    u = (float(g_primitiveEntry->cropWidth) * u + float(g_primitiveEntry->x)) / g_primitiveTexWidth;
    v = (float(g_primitiveEntry->cropHeight) * v + float(g_primitiveEntry->y)) / g_primitiveTexHeight;
}
}  // namespace

void GR_Draw_PrimitiveVertex(float x, float y) { AddVertex(x, y, g_drawColour, 0.0f, 0.0f); }

// The vertex's alpha comes from the alpha argument, not from the current alpha byte.
void GR_Draw_PrimitiveVertexColour(float x, float y, uint32_t colour, float alpha)
{
    AddVertex(x, y, GR_ColourWithAlpha(colour, GR_AlphaToByte(alpha)), 0.0f, 0.0f);
}

void GR_Draw_PrimitiveVertexTexture(float x, float y, float u, float v)
{
    MapThroughEntry(u, v);
    AddVertex(x, y, g_drawColour, u, v);
}

void GR_Draw_PrimitiveVertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    MapThroughEntry(u, v);
    AddVertex(x, y, GR_ColourWithAlpha(colour, GR_AlphaToByte(alpha)), u, v);
}

void GR_Draw_PrimitiveEnd()
{
    const int count = g_primitiveCount;
    // Only whole primitives go into the batch: a left-over vertex of a list
    // would pair with the next shape that shares the batch.
    int vertices = 0;
    switch (g_primitiveKind) {
    case PR_POINTLIST: vertices = count; break;
    // Example: seven vertices of a triangle list send six; a line strip of one sends none.
    case PR_LINELIST: vertices = count / 2 * 2; break;
    case PR_LINESTRIP: vertices = count >= 2 ? count : 0; break;
    case PR_TRIANGLELIST: vertices = count / 3 * 3; break;
    case PR_TRIANGLESTRIP:
    case PR_TRIANGLEFAN: vertices = count >= 3 ? count : 0; break;
    default: return;
    }
    if (vertices <= 0) return;
    // An untextured list passes a null texture to the batch, not the blank texture the shapes use.
    GLTexture* texture = g_primitiveTexture >= 0 ? GR_Texture_GetGLTexture(g_primitiveTexture) : nullptr;
    void* v = GR_Batch_AllocVerts(g_primitiveKind, texture, VERTEX_STRIDE_TEXTURED, vertices);
    // The list is kept after End; GR_Draw_PrimitiveCount still reports it until the next Begin.
    if (v) memcpy(v, g_primitive, sizeof(SVertexTextured) * size_t(vertices));
}

int GR_Draw_PrimitiveCount() { return g_primitiveCount; }

// Null turns logging off. Shapes already drawn are not added when a log is set later.
void GR_Draw_SetShapeLog(std::vector<GRDrawShape>* log) { g_shapeLog = log; }
