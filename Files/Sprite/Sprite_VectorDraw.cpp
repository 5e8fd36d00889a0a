// Vector sprites: drawing one frame.  The placements of the frame are drawn
// in order; a placement with a clip depth opens a clip layer (its shape goes
// into the stencil buffer, raising it by one) that masks the placements up to
// that depth, after which the shape is drawn again to lower the stencil.
// Shapes go to the vertex batch as triangle lists, with an optional
// antialiasing fringe: two triangles per outline edge whose outer vertices
// fade to the edge colour.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ShaderResource.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Vector.h"

// Set by draw_enable_swf_aa and draw_set_swf_aa_level; kept here, beside
// their only reader, so that the sprite area links without the built-ins.
bool g_SWFAntiAlias = false;
float g_SWFAntiAliasLevel = 1.0f;

namespace {

struct Point {
    float x, y;
};

// The scratch positions of one mesh: fill, fill outer, line, line outer.
Point g_fillPositions[SWF_MAX_MESH_VERTICES];
Point g_fillOuter[SWF_MAX_MESH_VERTICES];
Point g_linePositions[SWF_MAX_MESH_VERTICES];
Point g_lineOuter[SWF_MAX_MESH_VERTICES];

// The clip layers open while a frame draws (reused: drawing allocates
// nothing once it has grown).
std::vector<const SWF_Placement*> g_clipLayers;

// Triangle-list vertices per batch request (a whole number of triangles).
constexpr int kChunkVertices = 16383;

inline Point Apply(const float* m, float x, float y) { return {x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13]}; }
inline Point ApplyLinear(const float* m, float x, float y) { return {x * m[0] + y * m[4], x * m[1] + y * m[5]}; }

uint32_t Clamp255(int64_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Solid fills and lines: ((draw x fill) >> 8) x multiply >> 8, plus add.
uint32_t SolidColour(const uint8_t draw[4], uint32_t fill, const int32_t multiply[4], const int32_t add[4])
{
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t product = uint32_t(draw[c]) * (fill >> (8 * c) & 0xFF) >> 8;
        out |= Clamp255(((int64_t(product) * multiply[c]) >> 8) + add[c]) << (8 * c);
    }
    return out;
}

// Gradient and bitmap fills: (multiply x draw) >> 8 in unsigned 32 bits,
// plus add.
uint32_t TexturedColour(const uint8_t draw[4], const int32_t multiply[4], const int32_t add[4])
{
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= Clamp255(int64_t((uint32_t(multiply[c]) * uint32_t(draw[c])) >> 8) + add[c]) << (8 * c);
    return out;
}

// Writes triangle-list vertices into the batch, a chunk at a time.
class TriangleWriter {
public:
    // `textureMatrix` null: colour only (untextured, or on the blank texture
    // with u = v = 0 while a shader is in use).
    TriangleWriter(GLTexture* texture, const float* textureMatrix, int total)
        : m_matrix(textureMatrix), m_left(total), m_z(GR_3D_GetDepth())
    {
        m_textured = textureMatrix != nullptr;
        m_texture = texture;
        if (!m_textured && Shader_GetCurrent() && g_Device.blankTexture) {
            m_textured = true;
            m_texture = g_Device.blankTexture;
        }
    }

    // (sx, sy): the untransformed point the texture coordinates come from.
    void Vertex(Point p, uint32_t colour, float sx, float sy)
    {
        if (m_room == 0) Next();
        if (!m_at) return;
        --m_room;
        if (m_textured) {
            auto* v = reinterpret_cast<SVertexTextured*>(m_at);
            *v = SVertexTextured{p.x, p.y, m_z, colour, 0.0f, 0.0f};
            if (m_matrix) {
                const Point uv = Apply(m_matrix, sx, sy);
                v->u = uv.x, v->v = uv.y;
            }
            m_at += sizeof(SVertexTextured);
        } else {
            *reinterpret_cast<SVertexColour*>(m_at) = SVertexColour{p.x, p.y, m_z, colour};
            m_at += sizeof(SVertexColour);
        }
    }

private:
    void Next()
    {
        const int n = std::min(m_left, kChunkVertices);
        m_left -= n;
        m_room = n;
        m_at = n > 0 ? static_cast<uint8_t*>(GR_Batch_AllocVerts(PR_TRIANGLELIST, m_texture,
                                                                  m_textured ? VERTEX_STRIDE_TEXTURED
                                                                             : VERTEX_STRIDE_COLOUR,
                                                                  n))
                     : nullptr;
    }

    const float* m_matrix;
    int m_left;
    float m_z;
    bool m_textured = false;
    GLTexture* m_texture = nullptr;
    int m_room = 0;
    uint8_t* m_at = nullptr;
};

// One part of a mesh (its fill or its line) ready to draw.
struct MeshPart {
    const float* vertices;
    int32_t vertexCount;
    const uint16_t* triangles;
    int32_t triangleCount;
    const uint16_t* edges;
    int32_t edgeCount;
    const float* edgeVectors;
    int32_t edgeVectorCount;
    Point* positions;
    Point* outer;
};

// Transforms and sends a part: the fringe first (when made), then the
// triangles.  Returns the triangles sent.
int32_t SendMeshPart(const MeshPart& part, const float* world, float fringe, bool antialias, GLTexture* texture,
                 const float* textureMatrix, uint32_t colour, uint32_t edgeColour)
{
    const int32_t n = std::min(part.vertexCount, SWF_MAX_MESH_VERTICES);
    for (int32_t i = 0; i < n; ++i)
        part.positions[i] = Apply(world, part.vertices[2 * i], part.vertices[2 * i + 1]);
    // The fringe needs an edge vector for every vertex.
    const bool withFringe = antialias && part.edgeCount > 0 && part.edgeVectors && part.edgeVectorCount >= n;
    if (withFringe) {
        for (int32_t i = 0; i < n; ++i) {
            const Point e = ApplyLinear(world, part.edgeVectors[2 * i], part.edgeVectors[2 * i + 1]);
            part.outer[i] = {part.positions[i].x + fringe * e.x, part.positions[i].y + fringe * e.y};
        }
    }
    const int32_t edges = withFringe ? part.edgeCount : 0;
    TriangleWriter out(texture, textureMatrix, 6 * edges + 3 * part.triangleCount);
    // Where a vertex's texture coordinates come from: the vertex, or for an
    // outer vertex the vertex moved along its edge vector.
    auto inner = [&](int32_t i) {
        out.Vertex(part.positions[i], colour, part.vertices[2 * i], part.vertices[2 * i + 1]);
    };
    auto outerVertex = [&](int32_t i) {
        out.Vertex(part.outer[i], edgeColour, part.vertices[2 * i] + fringe * part.edgeVectors[2 * i],
                   part.vertices[2 * i + 1] + fringe * part.edgeVectors[2 * i + 1]);
    };
    for (int32_t e = 0; e < edges; ++e) {
        const int32_t i0 = part.edges[2 * e], i1 = part.edges[2 * e + 1];
        inner(i0), inner(i1), outerVertex(i0);
        outerVertex(i0), inner(i1), outerVertex(i1);
    }
    for (int32_t t = 0; t < part.triangleCount; ++t) {
        const uint16_t* tri = part.triangles + 3 * t;
        inner(tri[0]), inner(tri[1]), inner(tri[2]);
    }
    return 2 * edges + part.triangleCount;
}

// The fringe width in shape units: twice the antialias level in pixels,
// measured through the world, view and projection at the drawing depth.
float FringeWidth(const float* world, float level)
{
    Matrix44 w, k;
    memcpy(w.m, world, sizeof w.m);
    Matrix44_Multiply(k, w, g_Matrices[MATRIX_WORLD]);
    Matrix44_Multiply(k, k, g_Matrices[MATRIX_VIEW]);
    Matrix44_Multiply(k, k, g_Matrices[MATRIX_PROJECTION]);
    const float z = GR_3D_GetDepth();
    const float vw = float(g_Device.appliedViewport[2]), vh = float(g_Device.appliedViewport[3]);
    auto project = [&](float x, float y) {
        const float* m = k.m;
        const float px = x * m[0] + y * m[4] + z * m[8] + m[12];
        const float py = x * m[1] + y * m[5] + z * m[9] + m[13];
        const float pw = x * m[3] + y * m[7] + z * m[11] + m[15];
        return Point{px / pw * vw, py / pw * vh};
    };
    const Point p0 = project(0, 0), p1 = project(1, 0), p2 = project(0, 1);
    const float s = std::max(std::hypot(p1.x - p0.x, p1.y - p0.y), std::hypot(p2.x - p0.x, p2.y - p0.y));
    return s > 0.0f ? level * 2.0f / s : level;
}

void Multiply(float out[16], const float* a, const float* b)
{
    Matrix44 ma, mb, r;
    memcpy(ma.m, a, sizeof ma.m);
    memcpy(mb.m, b, sizeof mb.m);
    Matrix44_Multiply(r, ma, mb);
    memcpy(out, r.m, sizeof r.m);
}

// The render states a frame changes, saved and restored around it.
struct SavedStates {
    uint32_t addressU, addressV, stencilRef, stencilEnable, stencilFunc, stencilPass, colourWrite, depthWrite;

    static SavedStates Take()
    {
        const RenderStateManager& rs = g_RenderStateManager;
        return {rs.GetSamplerState(0, SS_ADDRESSU), rs.GetSamplerState(0, SS_ADDRESSV),
                rs.GetRenderState(RS_STENCILREF),   rs.GetRenderState(RS_STENCILENABLE),
                rs.GetRenderState(RS_STENCILFUNC),  rs.GetRenderState(RS_STENCILPASS),
                rs.GetRenderState(RS_COLORWRITEENABLE), rs.GetRenderState(RS_ZWRITEENABLE)};
    }
    void Restore() const
    {
        RenderStateManager& rs = g_RenderStateManager;
        rs.SetSamplerState(0, SS_ADDRESSU, addressU);
        rs.SetSamplerState(0, SS_ADDRESSV, addressV);
        rs.SetRenderState(RS_STENCILREF, stencilRef);
        rs.SetRenderState(RS_STENCILENABLE, stencilEnable);
        rs.SetRenderState(RS_STENCILFUNC, stencilFunc);
        rs.SetRenderState(RS_STENCILPASS, stencilPass);
        rs.SetRenderState(RS_COLORWRITEENABLE, colourWrite);
        rs.SetRenderState(RS_ZWRITEENABLE, depthWrite);
    }
};

constexpr uint32_t kStencilAlways = 8, kStencilEqual = 3;
constexpr uint32_t kStencilKeep = 1, kStencilIncrement = 7, kStencilDecrement = 8;

// Stencil writes only: the shape changes the stencil by `operation`.
void StencilOnly(uint32_t operation)
{
    RenderStateManager& rs = g_RenderStateManager;
    rs.SetRenderState(RS_STENCILFUNC, kStencilAlways);
    rs.SetRenderState(RS_STENCILPASS, operation);
    rs.SetRenderState(RS_COLORWRITEENABLE, 0);
    rs.SetRenderState(RS_ZWRITEENABLE, 0);
}

// Drawing again inside `layers` open clip layers.
void InsideLayers(const SavedStates& saved, size_t layers)
{
    RenderStateManager& rs = g_RenderStateManager;
    rs.SetRenderState(RS_STENCILREF, uint32_t(layers));
    rs.SetRenderState(RS_STENCILFUNC, kStencilEqual);
    rs.SetRenderState(RS_STENCILPASS, kStencilKeep);
    rs.SetRenderState(RS_COLORWRITEENABLE, saved.colourWrite);
    rs.SetRenderState(RS_ZWRITEENABLE, saved.depthWrite);
}

}  // namespace

int32_t CSprite::DrawVectorShape(const SWF_Placement* placement, const float* spriteMatrix,
                                 const float* gradientMatrix, const uint8_t drawColour[4],
                                 const uint8_t edgeColour[4], bool antialias)
{
    if (!placement || placement->present == 0) return 0;
    const int32_t index = placement->dictionaryIndex;
    if (index < 0 || index >= m_dictionaryCount || !m_ppDictionary[index]) return 0;
    if (m_ppDictionary[index]->kind != SWF_ITEM_SHAPE) return 0;
    const auto* shape = static_cast<const SWF_ShapeItem*>(m_ppDictionary[index]);
    if (shape->groupCount < 1) return 0;

    float world[16];
    Multiply(world, placement->matrix, spriteMatrix);
    const float fringe = antialias ? FringeWidth(world, g_SWFAntiAliasLevel) : 0.0f;
    RenderStateManager& rs = g_RenderStateManager;
    const int32_t* multiply = placement->multiply;
    int32_t triangles = 0;

    for (int32_t g = 0; g < shape->groupCount; ++g) {
        const SWF_StyleGroup& group = shape->groups[g];
        for (int32_t m = 0; m < group.meshCount; ++m) {
            const SWF_Mesh& mesh = group.meshes[m];
            if (mesh.fillIndex >= 0 && mesh.fillIndex < group.fillCount && mesh.fillTriangleCount > 0 &&
                group.fills[mesh.fillIndex]) {
                const SWF_FillStyle* fill = group.fills[mesh.fillIndex];
                const MeshPart part{mesh.vertices,       mesh.vertexCount,         mesh.fillTriangles,
                                    mesh.fillTriangleCount, mesh.fillEdges,       mesh.fillEdgeCount,
                                    mesh.fillEdgeVectors,   mesh.fillEdgeVectorCount, g_fillPositions,
                                    g_fillOuter};
                if (fill->type == SWF_FILL_SOLID) {
                    const uint32_t colour = static_cast<const SWF_SolidFill*>(fill)->colour;
                    triangles += SendMeshPart(part, world, fringe, antialias, nullptr, nullptr,
                                          SolidColour(drawColour, colour, multiply, placement->add),
                                          SolidColour(edgeColour, colour, multiply, placement->edgeAdd));
                } else {
                    GLTexture* texture = nullptr;
                    float textureMatrix[16];
                    uint32_t address = 1;
                    if (fill->type == SWF_FILL_GRADIENT) {
                        const auto* gradient = static_cast<const SWF_GradientFill*>(fill);
                        if (GR_Texture_Exists(gradient->textureId))
                            texture = GR_Texture_GetGLTexture(gradient->textureId);
                        Multiply(textureMatrix, gradient->matrix, gradientMatrix);
                    } else if (fill->type == SWF_FILL_BITMAP) {
                        const auto* bitmap = static_cast<const SWF_BitmapFill*>(fill);
                        const int32_t item = bitmap->bitmapItem;
                        const SWF_DictionaryItem* it =
                            item >= 0 && item < m_dictionaryCount ? m_ppDictionary[item] : nullptr;
                        if (it && it->kind == SWF_ITEM_BITMAP) {
                            const int32_t id = static_cast<const SWF_BitmapItem*>(it)->textureId;
                            if (GR_Texture_Exists(id)) texture = GR_Texture_GetGLTexture(id);
                        }
                        if (texture) {
                            float scale[16] = {};
                            scale[0] = 1.0f / float(texture->Width());
                            scale[5] = 1.0f / float(texture->Height());
                            scale[10] = scale[15] = 1.0f;
                            Multiply(textureMatrix, bitmap->matrix, scale);
                        }
                        address = bitmap->mode == 0 || bitmap->mode == 2 ? 0 : 1;
                    }
                    if (texture) {
                        rs.SetSamplerState(0, SS_ADDRESSU, address);
                        rs.SetSamplerState(0, SS_ADDRESSV, address);
                        triangles += SendMeshPart(part, world, fringe, antialias, texture, textureMatrix,
                                              TexturedColour(drawColour, multiply, placement->add),
                                              TexturedColour(edgeColour, multiply, placement->edgeAdd));
                    }
                }
            }
            if (mesh.lineIndex >= 0 && mesh.lineIndex < group.lineCount && mesh.lineTriangleCount > 0) {
                const uint32_t colour = group.lineColours[mesh.lineIndex];
                const MeshPart part{mesh.lineVertices,    mesh.lineVertexCount,     mesh.lineTriangles,
                                    mesh.lineTriangleCount, mesh.lineEdges,       mesh.lineEdgeCount,
                                    mesh.lineEdgeVectors,   mesh.lineEdgeVectorCount, g_linePositions,
                                    g_lineOuter};
                triangles += SendMeshPart(part, world, fringe, antialias, nullptr, nullptr,
                                      SolidColour(drawColour, colour, multiply, placement->add),
                                      SolidColour(edgeColour, colour, multiply, placement->edgeAdd));
            }
        }
    }
    return triangles;
}

void CSprite::DrawVector(int frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha)
{
    if (!m_ppDictionary || !m_pTimeline || m_pTimeline->frameCount <= 0 || !m_pTimeline->frames) return;
    const SavedStates saved = SavedStates::Take();
    RenderStateManager& rs = g_RenderStateManager;

    int32_t f = frame % m_pTimeline->frameCount;
    if (f < 0) f += m_pTimeline->frameCount;
    const SWF_Frame& current = m_pTimeline->frames[f];

    const float a = alpha * 255.0f;
    const uint8_t draw[4] = {uint8_t(colour & 0xFF), uint8_t(colour >> 8 & 0xFF), uint8_t(colour >> 16 & 0xFF),
                             uint8_t(a > 0.0f ? (a >= 255.0f ? 255 : int(a)) : 0)};
    const uint8_t edge[4] = {draw[0], draw[1], draw[2], 0};

    // M = T(-origin x 20) x S(scale x 0.05) x R(angle) x T(x, y).
    Matrix44 m, step;
    Matrix44_Identity(m);
    m.m[12] = -xorigin * 20.0f;
    m.m[13] = -yorigin * 20.0f;
    Matrix44_Identity(step);
    step.m[0] = xscale * 0.05f;
    step.m[5] = yscale * 0.05f;
    Matrix44_Multiply(m, m, step);
    Matrix44_BuildRotationZ(step, angle);
    Matrix44_Multiply(m, m, step);
    Matrix44_Identity(step);
    step.m[12] = x;
    step.m[13] = y;
    Matrix44_Multiply(m, m, step);
    // G = S(2^-15) then T(0.5, 0.5): gradient space to texture space.
    float gradient[16] = {};
    gradient[0] = gradient[5] = 1.0f / 32768.0f;
    gradient[10] = gradient[15] = 1.0f;
    gradient[12] = gradient[13] = 0.5f;

    g_clipLayers.clear();
    for (int32_t i = 0; i < current.placementCount; ++i) {
        const SWF_Placement* p = &current.placements[i];
        // Layers that end below this depth: their shape lowers the stencil.
        for (size_t l = 0; l < g_clipLayers.size();) {
            if (g_clipLayers[l]->clipDepth >= p->depth) {
                ++l;
                continue;
            }
            const SWF_Placement* layer = g_clipLayers[l];
            g_clipLayers.erase(g_clipLayers.begin() + std::ptrdiff_t(l));
            StencilOnly(kStencilDecrement);
            DrawVectorShape(layer, m.m, gradient, draw, edge, false);
            InsideLayers(saved, g_clipLayers.size());
        }
        const bool opens = p->clipDepth >= 1;
        if (opens) {
            g_clipLayers.push_back(p);
            rs.SetRenderState(RS_STENCILENABLE, 1);
            StencilOnly(kStencilIncrement);
        }
        if (g_clipLayers.empty()) rs.SetRenderState(RS_STENCILENABLE, 0);
        DrawVectorShape(p, m.m, gradient, draw, edge, g_SWFAntiAlias && !opens);
        if (opens) InsideLayers(saved, g_clipLayers.size());
    }
    for (const SWF_Placement* layer : g_clipLayers) {
        StencilOnly(kStencilDecrement);
        DrawVectorShape(layer, m.m, gradient, draw, edge, false);
    }
    g_clipLayers.clear();
    saved.Restore();
}
