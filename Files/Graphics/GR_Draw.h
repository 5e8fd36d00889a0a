#pragma once
// The current draw colour and alpha, the shapes drawn in them, the free-form
// primitive list and the clear of the current target.
//
// Shapes become vertices of the vertex batch with the blank texture bound,
// at the current 2D drawing depth.  Colour arguments are script colours
// (0x00BBGGRR); every vertex colour is 0xAABBGGRR with the current alpha
// byte on top.  Coordinates are floats in the current view's room units.
//
// The one-pixel conventions: a filled rectangle covers left..right + 1 and
// top..bottom + 1 (so both corner pixels are set), outlines and lines run
// through the pixel centres nudged by 0.01.

#include <cstdint>
#include <vector>

// --- Colour helpers -----------------------------------------------------------------------------
// r | g << 8 | b << 16 from the low byte of each.
uint32_t GR_MakeColourRGB(int32_t red, int32_t green, int32_t blue);
// alpha clamped to 0..1, times 255, truncated.
uint32_t GR_AlphaToByte(float alpha);
// c2 | c1 << 8 | c0 << 16 | alpha << 24 (low byte of each).
uint32_t GR_PackColour(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t alpha);
// colour & 0xFFFFFF | alpha byte << 24.
uint32_t GR_ColourWithAlpha(uint32_t colour, uint32_t alphaByte);
// Per red, green and blue byte the nearest integer to c2 x t + c1 x (1 - t);
// the alpha byte is 0.
uint32_t GR_ColourLerp(uint32_t colour1, uint32_t colour2, float t);
uint32_t GR_ColourLerpDouble(uint32_t colour1, uint32_t colour2, double t);

// --- Draw colour and alpha ----------------------------------------------------------------------
// The draw colour := colour & 0xFFFFFF with the alpha byte on top.
void GR_Draw_SetColour(uint32_t colour);
// The alpha byte := trunc(clamp(alpha, 0, 1) x 255), also the draw colour's
// top byte.
void GR_Draw_SetAlpha(float alpha);
// The draw colour from separate bytes (b << 16 | g << 8 | r) and an alpha.
void GR_Draw_SetColourRGBA(int32_t b, int32_t g, int32_t r, float alpha);
// The draw colour word, alpha byte on top.
uint32_t GR_Draw_GetColour();
// The alpha byte / 255.
float GR_Draw_GetAlpha();
int GR_Draw_GetAlphaByte();
// Opaque black, alpha byte 255 (the start values).
void GR_Draw_ResetColour();

// --- Clearing -----------------------------------------------------------------------------------
// Flushes the batch and clears colour, depth and stencil of the current
// target (depth 1, stencil 0).  Colour 0xAABBGGRR.
void GR_Draw_Clear(uint32_t colour);
// GR_Draw_Clear of colour | GR_AlphaToByte(alpha) << 24.
void GR_Draw_ClearAlpha(uint32_t colour, float alpha);

// --- Shapes -------------------------------------------------------------------------------------
void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
// Nothing for a line of length 0.
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
// c1 top-left, c2 top-right, c3 bottom-right, c4 bottom-left.
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline);
// Segments of circles and ellipses: max(4, count), at most 64, a multiple of
// 4 below that.  24 at start.
void GR_Draw_SetCirclePrecision(int count);
int GR_Draw_GetCirclePrecision();
void GR_Draw_InitCircleTable();
void GR_Draw_EllipseGradient(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour,
                             bool outline);
void GR_Draw_Circle(float x, float y, float radius, bool outline);
void GR_Draw_CircleColour(float x, float y, float radius, uint32_t c1, uint32_t c2, bool outline);
// The ellipse inscribed in the box (x1, y1) - (x2, y2).
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_RoundRectGradient(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centreColour,
                               uint32_t edgeColour, bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t c1, uint32_t c2,
                             bool outline);
// Nothing for a line of length 0; the head is at most as long as the line.
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
// amount 0..100; direction 0 left to right, 1 right to left, 2 top to
// bottom, 3 bottom to top.
void GR_Draw_HealthBar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int direction, bool showBack,
                       bool showBorder);

// Two triangles over the corners top-left, top-right, bottom-right,
// bottom-left, in one vertex colour (0xAABBGGRR).
void GR_Draw_FilledQuad(const float x[4], const float y[4], uint32_t vertexColour);

// --- Free-form primitives -----------------------------------------------------------------------
// Starts a list of primitive type 1-6 (GL_VertexBatch.h).  The texture is a
// texture id, -1 for none, or a texture-page entry's address (a pointer value
// as scripts receive it); anything else is the fatal runtime error "Illegal
// texture supplied." and the list draws untextured.
void GR_Draw_PrimitiveBegin(int type, intptr_t texture);
// At most 1001 vertices are kept; later ones are dropped.
void GR_Draw_PrimitiveVertex(float x, float y);
void GR_Draw_PrimitiveVertexColour(float x, float y, uint32_t colour, float alpha);
// (u, v) within the image of a page entry, or texture coordinates.
void GR_Draw_PrimitiveVertexTexture(float x, float y, float u, float v);
void GR_Draw_PrimitiveVertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
// Puts the whole primitives of the list into the batch.
void GR_Draw_PrimitiveEnd();
// Vertices in the list (tests).
int GR_Draw_PrimitiveCount();

// --- Shape log ----------------------------------------------------------------------------------
// With a log set, every point, line, triangle, rectangle and ellipse drawn
// is also appended to it (what a drawing routine drew, for its tests); null
// stops logging.  v holds the coordinates as given: x, y of a point, x1, y1,
// x2, y2 of a line, rectangle or ellipse box, three corners of a triangle.
struct GRDrawShape {
    enum Kind { POINT, LINE, TRIANGLE, RECTANGLE, ELLIPSE } kind;
    float v[6];
    bool outline;
    uint32_t colour;  // the (first) vertex colour, 0xAABBGGRR
};
void GR_Draw_SetShapeLog(std::vector<GRDrawShape>* log);
