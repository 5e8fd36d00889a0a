#include "Files/Sprite/Sprite_Main.h"

// Stand-in until sprites exist: the table stays empty and the chunk is
// accepted unread.
void Sprite_Clear() {}
bool Sprite_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void Sprite_InitTextures() {}
void Sprite_FreeAll() {}
void Sprite_EndStub() {}
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Graphics/GR_Draw.h"

#include "Files/Code/RValue.h"
#include "Platform/MemoryManager.h"

// Stand-in until sprites land: a plain table of sprite records whose masks
// cover their whole bounding box.
namespace {
std::vector<CSprite*> g_sprites;
}

int32_t Sprite_StandIn_Add(const char* name, int32_t width, int32_t height, int32_t xorigin, int32_t yorigin,
                           const tagQKRECT& bbox, int32_t frames, bool precise)
{
    CSprite* s = new CSprite;
    s->m_pName = String_Duplicate(name ? name : "");
    s->m_width = width;
    s->m_height = height;
    s->m_xorigin = xorigin;
    s->m_yorigin = yorigin;
    s->m_bbox = bbox;
    s->m_numFrames = frames;
    s->m_precise = precise;
    g_sprites.push_back(s);
    return int32_t(g_sprites.size() - 1);
}

void Sprite_StandIn_Clear()
{
    for (CSprite* s : g_sprites) {
        MEM_FREE(s->m_pName);
        delete s;
    }
    g_sprites.clear();
}

bool Sprite_Exists(int32_t index) { return index >= 0 && size_t(index) < g_sprites.size() && g_sprites[size_t(index)]; }

CSprite* Sprite_Get(int32_t index) { return Sprite_Exists(index) ? g_sprites[size_t(index)] : nullptr; }

int32_t Sprite_Find(const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < g_sprites.size(); ++i)
        if (g_sprites[i] && strcmp(g_sprites[i]->m_pName, name) == 0) return int32_t(i);
    return -1;
}

const char* Sprite_GetName(int32_t index)
{
    CSprite* s = Sprite_Get(index);
    return s ? s->m_pName : "<undefined>";
}

// Stand-in until sprite masks land: every pixel of the box is set, so the box
// tests that come before these calls decide.
bool CSprite::CollisionPoint(int, const tagQKRECT*, int, int, float, float, float, int, int) { return true; }
bool CSprite::CollisionRectangle(int, const tagQKRECT*, int, int, float, float, float, const tagQKRECT*)
{
    return true;
}
bool CSprite::CollisionEllipse(int, const tagQKRECT*, int, int, float, float, float, const tagQKRECT*) { return true; }
bool CSprite::CollisionLine(int, const tagQKRECT*, int, int, float, float, float, int, int, int, int) { return true; }

bool PreciseCollision(CSprite*, int, const tagQKRECT*, float, float, float, float, float, CSprite*, int,
                      const tagQKRECT*, float, float, float, float, float)
{
    return true;
}

// --- Drawing ------------------------------------------------------------------------------------

CInstance* DrawingInstance = nullptr;

// Stand-in until sprite drawing lands (see the header): frames are solid
// rectangles of the sprite's size.
namespace {
std::vector<SpriteStandInDraw> g_draws;

void SolidImage(float left, float top, float width, float height, float ox, float oy, float angle, uint32_t colour,
                float alpha)
{
    // Corners relative to the pivot (ox, oy), rotated counter-clockwise on
    // the screen by `angle` degrees.
    const float rad = angle * 0.017453292f, c = cosf(rad), s = sinf(rad);
    const float cx[4] = {left, left + width, left + width, left};
    const float cy[4] = {top, top, top + height, top + height};
    float x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        const float dx = cx[i] - ox, dy = cy[i] - oy;
        x[i] = ox + dx * c + dy * s;
        y[i] = oy - dx * s + dy * c;
    }
    GR_Draw_FilledQuad(x, y, GR_ColourWithAlpha(colour, GR_AlphaToByte(alpha)));
}
}  // namespace

std::vector<SpriteStandInDraw>& Sprite_StandIn_Draws() { return g_draws; }

void SpriteDraw(CSprite* sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                uint32_t colour, float alpha)
{
    if (!sprite) return;
    g_draws.push_back({SpriteStandInDraw::kDraw, sprite, frame, x, y, xscale, yscale, angle, colour, alpha});
    SolidImage(x - float(sprite->m_xorigin) * xscale, y - float(sprite->m_yorigin) * yscale,
               float(sprite->m_width) * xscale, float(sprite->m_height) * yscale, x, y, angle, colour, alpha);
}

void SpriteDrawSimple(CSprite* sprite, int frame, float x, float y)
{
    if (!sprite) return;
    g_draws.push_back({SpriteStandInDraw::kSimple, sprite, frame, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f});
    SolidImage(x - float(sprite->m_xorigin), y - float(sprite->m_yorigin), float(sprite->m_width),
               float(sprite->m_height), x, y, 0.0f, 0xFFFFFF, 1.0f);
}

void CSprite::DrawPart(int frame, float, float, float width, float height, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha)
{
    g_draws.push_back({SpriteStandInDraw::kPart, this, frame, x, y, xscale, yscale, 0.0f, colour, alpha});
    SolidImage(x, y, width * xscale, height * yscale, x, y, 0.0f, colour, alpha);
}

void CSprite::DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                        float clipX, float clipY, float clipWidth, float clipHeight, uint32_t colour, float alpha)
{
    g_draws.push_back({SpriteStandInDraw::kTiled, this, frame, x, y, xscale, yscale, 0.0f, colour, alpha});
    // A solid image repeated is the clip area in each tiled direction.
    const float left = htiled ? clipX : x - float(m_xorigin) * xscale;
    const float top = vtiled ? clipY : y - float(m_yorigin) * yscale;
    const float width = htiled ? clipWidth : float(m_width) * xscale;
    const float height = vtiled ? clipHeight : float(m_height) * yscale;
    SolidImage(left, top, width, height, left, top, 0.0f, colour, alpha);
}

int32_t Sprite_GetCount() { return int32_t(g_sprites.size()); }
