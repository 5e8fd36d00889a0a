#pragma once
// Free 3D geometry built vertex by vertex, and the six basic shapes.
//
// A primitive is opened with a kind (PR_* of the vertex batch) and a texture,
// fed vertices with any of position, normal, colour and texture coordinate,
// and closed.  Vertices collect in a buffer of 1000 36-byte vertices; a full
// buffer is submitted early and continued so that strips and fans stay
// connected.  Finished primitives go to the vertex batch or, while a
// recording is current (GR_Recorder.h), into that recording.  The shapes
// (block, cylinder, cone, ellipsoid, wall, floor) build their pieces through
// the same buffer.
//
// Colours: a vertex without a colour argument takes the draw colour with bit
// 0 cleared; one with a colour (0x00BBGGRR) and an alpha (0-1) stores the
// colour with bit 0 set, its alpha byte on top.  The recorder tells the two
// apart by that bit when a model is drawn in another colour.
//
// Texture arguments are a texture id, -1 for none, or a texture-page entry
// pointer; a page entry maps the given (u, v) into its rectangle on the page.
// A value that is neither an existing texture nor a live page entry draws
// untextured.

#include <cstdint>

#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"

struct QKTPageEntry;
struct GLTexture;

constexpr int GR_PRIM3D_MAX_VERTS = 1000;

// A texture argument resolved.
struct GRTextureRef {
    int id = -1;                          // texture-table id, -1 none
    GLTexture* texture = nullptr;         // its GPU texture, null for none
    const QKTPageEntry* entry = nullptr;  // set for a page entry
    float pageWidth = 1.0f, pageHeight = 1.0f;
};
GRTextureRef GR_3D_ResolveTexture(intptr_t texture);

// The builder's state (read by tests and the shapes).
struct GRPrimitive3D {
    SVertexNormal vertices[GR_PRIM3D_MAX_VERTS];
    int count = 0;
    int kind = 0;
    int capacity = 0;
    GRTextureRef texture;
};
const GRPrimitive3D& GR_3D_Primitive();

// count 0, the kind (outside 0-6 it acts as 0: capacity 0, nothing is ever
// submitted) and the texture.
void GR_3D_PrimitiveBegin(int kind, intptr_t texture);
// Submits the collected vertices (kinds 1-6); the buffer is kept, so a second
// end submits them again.
void GR_3D_PrimitiveEnd();
// Early submission of a full buffer, keeping what the continuation needs:
// the last vertex of a line strip, the last two of a triangle strip, the
// centre and the last vertex of a fan.
void GR_3D_FlushPrimitive();

void GR_3D_Vertex(float x, float y, float z);
void GR_3D_VertexColour(float x, float y, float z, uint32_t colour, float alpha);
void GR_3D_VertexTexture(float x, float y, float z, float u, float v);
void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha);
void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     uint32_t colour, float alpha);

// Shapes: texture repeat is on for their vertices and restored afterwards.
// They go into the vertex batch like any other drawing: consecutive shapes
// of one texture (and walls, floors and blocks are triangle lists) share a
// draw call, and the batch breaks wherever the repeat state changes.  Round
// shapes clamp steps to 3-128.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
                     float vrepeat);
void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
                        float vrepeat, bool closed, int steps);
void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
                    float vrepeat, bool closed, int steps);
void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
                         float vrepeat, int steps);
// Nothing for a wall or floor of zero length in its plane.
void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
                    float vrepeat);
void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, intptr_t texture, float hrepeat,
                     float vrepeat);
