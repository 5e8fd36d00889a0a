#include "Files/Graphics_API/CommonOpenGL/GL_Primitive3D.h"

#include <cmath>
#include <cstring>

#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Recorder.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"

namespace {

GRPrimitive3D g_prim;

// Vertices allowed before an early submission, by kind 0-6 (a multiple of 3
// for triangle lists).
constexpr int kCapacity[7] = {0, 1000, 1000, 1000, 999, 1000, 1000};

int CapacityOf(int kind) { return kind >= 0 && kind <= 6 ? kCapacity[kind] : 0; }
bool Submits(int kind) { return kind >= 1 && kind <= 6; }

// The colour of a vertex given its own colour: bit 0 set, the alpha byte on
// top.
uint32_t OwnColour(uint32_t colour, float alpha) { return ((colour | 1u) & 0xFFFFFFu) | GR_AlphaToByte(alpha) << 24; }
uint32_t DrawColour() { return GR_Draw_GetColour() & ~1u; }

void MapUV(float& u, float& v)
{
    const GRTextureRef& t = g_prim.texture;
    if (!t.entry) return;
    u = (float(t.entry->x) + float(t.entry->cropWidth) * u) / t.pageWidth;
    v = (float(t.entry->y) + float(t.entry->cropHeight) * v) / t.pageHeight;
}

void Submit(int count)
{
    if (count <= 0) return;
    if (g_CurrentRecording) {
        GraphicsRecorder_AddPrimitive(g_CurrentRecording, g_prim.kind, count, g_prim.vertices);
        return;
    }
    void* at = GR_Batch_AllocVerts(g_prim.kind, g_prim.texture.texture, VERTEX_STRIDE_NORMAL, count);
    if (at) memcpy(at, g_prim.vertices, sizeof(SVertexNormal) * size_t(count));
}

// The next vertex slot, after an early submission when the buffer is full.
SVertexNormal& NextVertex()
{
    if (g_prim.count >= g_prim.capacity) GR_3D_FlushPrimitive();
    return g_prim.vertices[g_prim.count++];
}

void Put(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v)
{
    SVertexNormal& p = NextVertex();
    p = SVertexNormal{x, y, z, nx, ny, nz, colour, u, v};
}

// A vertex of a shape: draw colour, texture coordinate through the page map.
void ShapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    MapUV(u, v);
    Put(x, y, z, nx, ny, nz, DrawColour(), u, v);
}

// Starts a piece of a shape with its kind and the shape's texture.
void BeginPiece(int kind, const GRTextureRef& texture, int capacity)
{
    g_prim.kind = kind;
    g_prim.texture = texture;
    g_prim.count = 0;
    g_prim.capacity = capacity;
}

// The frame around every shape: texture repeat is on for the shape's
// vertices and put back afterwards.  The batch is not flushed around the
// shape: repeat is a sampler state, and the vertex batch appends no vertices
// while a wanted state differs from the one its pending vertices will be
// drawn with.  So with repeat off outside, what is pending before the shape
// is drawn without repeat and what follows it starts a new batch, while a
// run of shapes (and with repeat on outside, anything of their key) shares
// one draw.  While a recording is current the vertices go to the recording,
// whose own draw switches repeat on.
class ShapeFrame {
public:
    ShapeFrame() : m_repeat(GR_Texture_GetRepeat()) { GR_Texture_SetRepeat(true); }
    ~ShapeFrame() { GR_Texture_SetRepeat(m_repeat); }
    ShapeFrame(const ShapeFrame&) = delete;
    ShapeFrame& operator=(const ShapeFrame&) = delete;

private:
    bool m_repeat;
};

// Angles of the round shapes: steps clamped to 3-128, entry steps repeats 0.
struct RimTable {
    int steps;
    float cosine[129], sine[129];
    explicit RimTable(int requested)
    {
        steps = requested < 3 ? 3 : requested > 128 ? 128 : requested;
        for (int i = 0; i <= steps; ++i) {
            float a = float(2.0 * M_PI * (i == steps ? 0 : i) / steps);
            cosine[i] = cosf(a);
            sine[i] = sinf(a);
        }
    }
};

// Squared length times its reciprocal square root; 0 for 0.
float Length2D(float a, float b)
{
    float squared = a * a + b * b;
    return squared > 0.0f ? squared * (1.0f / sqrtf(squared)) : 0.0f;
}

// A cylinder, or a cone whose top is the apex (cx, cy, z2): a fan closing
// the top (cylinder only), the side strip pairing each top vertex with the
// rim at z1, and a fan closing z1 with the rim walked backwards.
void RoundBody(bool cone, float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
               float vrepeat, bool closed, int steps)
{
    ShapeFrame frame;
    const GRTextureRef t = GR_3D_ResolveTexture(texture);
    const RimTable rim(steps);
    const int s = rim.steps;
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    if (closed && !cone) {
        BeginPiece(PR_TRIANGLEFAN, t, GR_PRIM3D_MAX_VERTS);
        ShapeVertex(cx, cy, z2, 0, 0, 1, 0, vrepeat);
        for (int i = 0; i <= s; ++i)
            ShapeVertex(cx + rx * rim.cosine[i], cy + ry * rim.sine[i], z2, 0, 0, 1, 0, vrepeat);
        GR_3D_PrimitiveEnd();
    }
    BeginPiece(PR_TRIANGLESTRIP, t, GR_PRIM3D_MAX_VERTS);
    for (int i = 0; i <= s; ++i) {
        const float px = cx + rx * rim.cosine[i], py = cy + ry * rim.sine[i], u = float(i) * hrepeat / float(s);
        if (cone)
            ShapeVertex(cx, cy, z2, 0, 0, 1, u, vrepeat);
        else
            ShapeVertex(px, py, z2, rim.cosine[i], rim.sine[i], 0, u, vrepeat);
        ShapeVertex(px, py, z1, rim.cosine[i], rim.sine[i], 0, u, 0);
    }
    GR_3D_PrimitiveEnd();
    if (!closed) return;
    BeginPiece(PR_TRIANGLEFAN, t, GR_PRIM3D_MAX_VERTS);
    ShapeVertex(cx, cy, z1, 0, 0, -1, 0, 0);
    for (int i = s; i >= 0; --i) ShapeVertex(cx + rx * rim.cosine[i], cy + ry * rim.sine[i], z1, 0, 0, -1, 0, 0);
    GR_3D_PrimitiveEnd();
}

// A flat quad of four corners (x, y, z, u, v) sharing one normal, as the
// two triangles of the fan over them, (0, 1, 2) and (0, 2, 3), in a triangle
// list: the same triangles with the same winding, and a list of one key
// goes on in the batch where a fan is always drawn alone.
void FlatQuad(intptr_t texture, const float normal[3], const float (&corners)[4][5])
{
    BeginPiece(PR_TRIANGLELIST, GR_3D_ResolveTexture(texture), kCapacity[PR_TRIANGLELIST]);
    for (int i : {0, 1, 2, 0, 2, 3}) {
        const float* c = corners[i];
        ShapeVertex(c[0], c[1], c[2], normal[0], normal[1], normal[2], c[3], c[4]);
    }
    GR_3D_PrimitiveEnd();
}

}  // namespace

GRTextureRef GR_3D_ResolveTexture(intptr_t texture)
{
    GRTextureRef r;
    if (texture == -1) return r;
    if (texture >= 0 && texture <= INT32_MAX && GR_Texture_Exists(int(texture))) {
        r.id = int(texture);
        r.texture = GR_Texture_GetGLTexture(r.id);
        return r;
    }
    // Anything else must be a page entry the texture table knows: a stale or
    // made-up number is drawn untextured instead of being read.
    const void* p = reinterpret_cast<const void*>(texture);
    if (!GR_TPageEntry_IsLive(p)) return r;
    const QKTPageEntry* entry = static_cast<const QKTPageEntry*>(p);
    if (!GR_Texture_Exists(entry->texture)) return r;
    r.id = entry->texture;
    r.texture = GR_Texture_GetGLTexture(r.id);
    r.entry = entry;
    if (r.texture) {
        r.pageWidth = float(r.texture->Width());
        r.pageHeight = float(r.texture->Height());
    }
    return r;
}

const GRPrimitive3D& GR_3D_Primitive() { return g_prim; }

void GR_3D_PrimitiveBegin(int kind, intptr_t texture)
{
    g_prim.count = 0;
    g_prim.kind = kind;
    g_prim.texture = GR_3D_ResolveTexture(texture);
    g_prim.capacity = CapacityOf(kind);
}

void GR_3D_PrimitiveEnd()
{
    if (Submits(g_prim.kind)) Submit(g_prim.count);
}

void GR_3D_FlushPrimitive()
{
    const int count = g_prim.count;
    const int kind = g_prim.kind;
    if (Submits(kind)) Submit(count);
    g_prim.count = 0;
    if (count <= 0) return;
    SVertexNormal* v = g_prim.vertices;
    switch (kind) {
    case PR_LINESTRIP:
        v[0] = v[count - 1];
        g_prim.count = 1;
        break;
    case PR_TRIANGLESTRIP:
        if (count >= 2) {
            v[0] = v[count - 2];
            v[1] = v[count - 1];
            g_prim.count = 2;
        }
        break;
    case PR_TRIANGLEFAN:
        if (count >= 2) {
            v[1] = v[count - 1];
            g_prim.count = 2;
        }
        break;
    default: break;
    }
}

// --- Vertices -----------------------------------------------------------------------------------

void GR_3D_Vertex(float x, float y, float z) { Put(x, y, z, 0, 0, 0, DrawColour(), 0, 0); }

void GR_3D_VertexColour(float x, float y, float z, uint32_t colour, float alpha)
{
    Put(x, y, z, 0, 0, 0, OwnColour(colour, alpha), 0, 0);
}

void GR_3D_VertexTexture(float x, float y, float z, float u, float v)
{
    MapUV(u, v);
    Put(x, y, z, 0, 0, 0, DrawColour(), u, v);
}

void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha)
{
    MapUV(u, v);
    Put(x, y, z, 0, 0, 0, OwnColour(colour, alpha), u, v);
}

void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz)
{
    Put(x, y, z, nx, ny, nz, DrawColour(), 0, 0);
}

void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha)
{
    Put(x, y, z, nx, ny, nz, OwnColour(colour, alpha), 0, 0);
}

void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    MapUV(u, v);
    Put(x, y, z, nx, ny, nz, DrawColour(), u, v);
}

void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     uint32_t colour, float alpha)
{
    MapUV(u, v);
    Put(x, y, z, nx, ny, nz, OwnColour(colour, alpha), u, v);
}

// --- Shapes -------------------------------------------------------------------------------------

void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
                     float vrepeat)
{
    ShapeFrame frame;
    const GRTextureRef t = GR_3D_ResolveTexture(texture);
    BeginPiece(PR_TRIANGLELIST, t, 999);
    const float h = hrepeat, v = vrepeat;
    // Per face: the corners in the two coordinates that vary on it, each
    // with its texture coordinate, in the order of the two triangles.
    struct Corner {
        float a, b, u, v;
    };
    auto face = [&](const Corner (&c)[6], auto place, float nx, float ny, float nz) {
        for (const Corner& k : c) {
            float p[3];
            place(p, k.a, k.b);
            ShapeVertex(p[0], p[1], p[2], nx, ny, nz, k.u, k.v);
        }
    };
    const Corner zFaceLow[6] = {{x1, y1, 0, 0}, {x1, y2, 0, v}, {x2, y2, h, v},
                                {x2, y2, h, v}, {x2, y1, h, 0}, {x1, y1, 0, 0}};
    const Corner zFaceHigh[6] = {{x1, y1, 0, 0}, {x2, y1, h, 0}, {x2, y2, h, v},
                                 {x2, y2, h, v}, {x1, y2, 0, v}, {x1, y1, 0, 0}};
    const Corner yFaceHigh[6] = {{x1, z1, 0, 0}, {x1, z2, 0, v}, {x2, z2, h, v},
                                 {x2, z2, h, v}, {x2, z1, h, 0}, {x1, z1, 0, 0}};
    const Corner xFaceHigh[6] = {{y2, z1, 0, 0}, {y2, z2, 0, v}, {y1, z2, h, v},
                                 {y1, z2, h, v}, {y1, z1, h, 0}, {y2, z1, 0, 0}};
    const Corner yFaceLow[6] = {{x2, z1, 0, 0}, {x2, z2, 0, v}, {x1, z2, h, v},
                                {x1, z2, h, v}, {x1, z1, h, 0}, {x2, z1, 0, 0}};
    const Corner xFaceLow[6] = {{y1, z1, 0, 0}, {y1, z2, 0, v}, {y2, z2, h, v},
                                {y2, z2, h, v}, {y2, z1, h, 0}, {y1, z1, 0, 0}};
    face(zFaceLow, [&](float* p, float a, float b) { p[0] = a, p[1] = b, p[2] = z1; }, 0, 0, -1);
    face(zFaceHigh, [&](float* p, float a, float b) { p[0] = a, p[1] = b, p[2] = z2; }, 0, 0, 1);
    face(yFaceHigh, [&](float* p, float a, float b) { p[0] = a, p[1] = y2, p[2] = b; }, 0, 1, 0);
    face(xFaceHigh, [&](float* p, float a, float b) { p[0] = x2, p[1] = a, p[2] = b; }, 1, 0, 0);
    face(yFaceLow, [&](float* p, float a, float b) { p[0] = a, p[1] = y1, p[2] = b; }, 0, -1, 0);
    face(xFaceLow, [&](float* p, float a, float b) { p[0] = x1, p[1] = a, p[2] = b; }, -1, 0, 0);
    GR_3D_PrimitiveEnd();
}

void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
                        float vrepeat, bool closed, int steps)
{
    RoundBody(false, x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat, closed, steps);
}

void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
                    float vrepeat, bool closed, int steps)
{
    RoundBody(true, x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat, closed, steps);
}

void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
                         float vrepeat, int steps)
{
    ShapeFrame frame;
    const GRTextureRef t = GR_3D_ResolveTexture(texture);
    const RimTable rim(steps);
    const int s = rim.steps;
    const int rings = (s + 1) / 2;
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, cz = (z1 + z2) / 2;
    const float rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, rz = (z2 - z1) / 2;
    for (int k = 0; k < rings; ++k) {
        BeginPiece(PR_TRIANGLESTRIP, t, GR_PRIM3D_MAX_VERTS);
        const float t0 = float(M_PI * k / rings), t1 = float(M_PI * (k + 1) / rings);
        const float s0 = sinf(t0), c0 = cosf(t0), s1 = sinf(t1), c1 = cosf(t1);
        const float v0 = vrepeat * float(k) / float(rings), v1 = vrepeat * float(k + 1) / float(rings);
        for (int i = 0; i <= s; ++i) {
            const float cp = rim.cosine[i], sp = rim.sine[i], u = float(i) * hrepeat / float(s);
            ShapeVertex(cx + rx * cp * s0, cy + ry * sp * s0, cz + rz * c0, s0 * cp, s0 * sp, c0, u, v0);
            ShapeVertex(cx + rx * cp * s1, cy + ry * sp * s1, cz + rz * c1, s1 * cp, s1 * sp, c1, u, v1);
        }
        GR_3D_PrimitiveEnd();
    }
}

void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
                    float vrepeat)
{
    ShapeFrame frame;
    const float length = Length2D(x2 - x1, y2 - y1);
    if (length == 0.0f) return;
    const float normal[3] = {(y2 - y1) / length, -(x2 - x1) / length, 0.0f};
    FlatQuad(texture, normal,
             {{x1, y1, z1, 0, 0}, {x2, y2, z1, hrepeat, 0}, {x2, y2, z2, hrepeat, vrepeat}, {x1, y1, z2, 0, vrepeat}});
}

void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
                     float vrepeat)
{
    ShapeFrame frame;
    const float length = Length2D(x2 - x1, z2 - z1);
    if (length == 0.0f) return;
    const float normal[3] = {-(z2 - z1) / length, 0.0f, (x2 - x1) / length};
    FlatQuad(texture, normal,
             {{x1, y1, z1, 0, 0}, {x1, y2, z1, 0, vrepeat}, {x2, y2, z2, hrepeat, vrepeat}, {x2, y1, z2, hrepeat, 0}});
}
