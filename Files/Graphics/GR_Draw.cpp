#include "Files/Graphics/GR_Draw.h"

#include <initializer_list>

// Stand-in until the primitives land (see the header).

namespace {
uint32_t g_drawColour = 0xFF000000u;
std::vector<GRStandInPrimitive> g_recorded;

void Record(GRStandInPrimitive::Kind kind, std::initializer_list<float> values, bool outline)
{
    GRStandInPrimitive p{kind, {}, outline, g_drawColour};
    int i = 0;
    for (float v : values) p.v[i++] = v;
    g_recorded.push_back(p);
}
}  // namespace

uint32_t GR_MakeColourRGB(int32_t red, int32_t green, int32_t blue)
{
    return (uint32_t(red) & 0xFFu) | (uint32_t(green) & 0xFFu) << 8 | (uint32_t(blue) & 0xFFu) << 16;
}

void GR_Draw_SetColour(uint32_t colour) { g_drawColour = (colour & 0xFFFFFFu) | (g_drawColour & 0xFF000000u); }
uint32_t GR_Draw_GetColour() { return g_drawColour; }

void GR_Draw_Line(float x1, float y1, float x2, float y2) { Record(GRStandInPrimitive::LINE, {x1, y1, x2, y2}, true); }

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    Record(GRStandInPrimitive::TRIANGLE, {x1, y1, x2, y2, x3, y3}, outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    Record(GRStandInPrimitive::ELLIPSE, {x1, y1, x2, y2}, outline);
}

const std::vector<GRStandInPrimitive>& GR_StandIn_Primitives() { return g_recorded; }

void GR_StandIn_ResetPrimitives()
{
    g_recorded.clear();
    g_recorded.shrink_to_fit();
    g_drawColour = 0xFF000000u;
}
