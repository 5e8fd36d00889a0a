#include "Files/Sprite/Sprite_Main.h"

// Stand-in until sprites exist: the table stays empty and the chunk is
// accepted unread.
void Sprite_Clear() {}
bool Sprite_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void Sprite_InitTextures() {}
void Sprite_FreeAll() {}
void Sprite_EndStub() {}
#include <cstring>
#include <vector>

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

int32_t Sprite_GetCount() { return int32_t(g_sprites.size()); }
