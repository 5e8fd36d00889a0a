#include "Files/Background/Background_Main.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Graphics/GR_Draw.h"

// Stand-in until backgrounds exist: the table holds only what tests add, and
// the chunk is accepted unread.
namespace {
std::vector<CBackground*> g_backgrounds;
}

void Background_Clear() {}
bool Background_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void Background_InitTextures() {}
void Background_FreeAll() { Background_StandIn_Clear(); }

bool Background_Exists(int32_t index) { return Background_Get(index) != nullptr; }

CBackground* Background_Get(int32_t index)
{
    if (index < 0 || size_t(index) >= g_backgrounds.size()) return nullptr;
    return g_backgrounds[size_t(index)];
}

int32_t Background_StandIn_Add(int32_t width, int32_t height)
{
    CBackground* b = new CBackground;
    b->m_width = width;
    b->m_height = height;
    g_backgrounds.push_back(b);
    return int32_t(g_backgrounds.size() - 1);
}

void Background_StandIn_Clear()
{
    for (CBackground* b : g_backgrounds) delete b;
    g_backgrounds.clear();
}

// Stand-in until backgrounds land: the image draws as a solid rectangle.
namespace {
void Solid(float left, float top, float width, float height, uint32_t colour, float alpha)
{
    const float x[4] = {left, left + width, left + width, left};
    const float y[4] = {top, top, top + height, top + height};
    GR_Draw_FilledQuad(x, y, GR_ColourWithAlpha(colour, GR_AlphaToByte(alpha)));
}
}  // namespace

void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float clipX,
                            float clipY, float clipWidth, float clipHeight, uint32_t colour, float alpha)
{
    Solid(htiled ? clipX : x, vtiled ? clipY : y, htiled ? clipWidth : float(m_width) * xscale,
          vtiled ? clipHeight : float(m_height) * yscale, colour, alpha);
}

void CBackground::DrawPart(float, float, float width, float height, float x, float y, float xscale, float yscale,
                           uint32_t colour, float alpha)
{
    Solid(std::min(x, x + width * xscale), std::min(y, y + height * yscale), std::fabs(width * xscale),
          std::fabs(height * yscale), colour, alpha);
}

void CBackground::DrawGeneral(float, float, float width, float height, float x, float y, float xscale, float yscale,
                              float angle, uint32_t c1, uint32_t, uint32_t, uint32_t, float alpha)
{
    const float rad = angle * 0.017453292f, c = cosf(rad), s = sinf(rad);
    const float cx[4] = {0.0f, width * xscale, width * xscale, 0.0f};
    const float cy[4] = {0.0f, 0.0f, height * yscale, height * yscale};
    float px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        px[i] = x + cx[i] * c + cy[i] * s;
        py[i] = y - cx[i] * s + cy[i] * c;
    }
    GR_Draw_FilledQuad(px, py, GR_ColourWithAlpha(c1, GR_AlphaToByte(alpha)));
}

// Stand-in until backgrounds land (see the header).
int32_t Background_GetCount() { return int32_t(g_backgrounds.size()); }
const char* Background_GetName(int32_t) { return nullptr; }
