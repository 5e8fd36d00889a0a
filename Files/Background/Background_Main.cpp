#include "Files/Background/Background_Main.h"

#include <vector>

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

// Stand-in until backgrounds land (see the header).
int32_t Background_GetCount() { return int32_t(g_backgrounds.size()); }
const char* Background_GetName(int32_t) { return nullptr; }
