#pragma once
// The current draw colour and the primitive shapes drawn in it.
//
// Stand-in until the primitives land: the colour state is kept as the
// renderer keeps it (0xAABBGGRR, alpha byte on top), while lines, filled or
// outlined triangles and ellipses are recorded instead of drawn, so that the
// code that draws through them (the physics debug drawing) can be tested.

#include <cstdint>
#include <vector>

// 0x00BBGGRR from the low 8 bits of each component.
uint32_t GR_MakeColourRGB(int32_t red, int32_t green, int32_t blue);
// The draw colour := the colour's low 24 bits with the current alpha byte.
void GR_Draw_SetColour(uint32_t colour);
// The draw colour word (alpha byte on top).
uint32_t GR_Draw_GetColour();
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
// The ellipse inscribed in the box (x1, y1) - (x2, y2).
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);

// One recorded shape: its kind, its coordinates (a line and an ellipse use
// four, a triangle six), whether it was an outline, and the draw colour it
// was drawn in.
struct GRStandInPrimitive {
    enum Kind { LINE, TRIANGLE, ELLIPSE } kind;
    float v[6];
    bool outline;
    uint32_t colour;
};
const std::vector<GRStandInPrimitive>& GR_StandIn_Primitives();
// Forgets the recorded shapes and sets the colour back to opaque black.
void GR_StandIn_ResetPrimitives();
