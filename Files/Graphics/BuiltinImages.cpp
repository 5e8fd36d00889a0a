/*
 * Reads the generated image table through the pointer kept by BuiltinImages_Init, which must run
 * before the other calls; until then every lookup sees a count of 0. Each u32 field is read with
 * memcpy, so the table needs no particular alignment.
 */
#include "Files/Graphics/BuiltinImages.h"

#include <cstring>

#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"

namespace {
const uint8_t* g_table = nullptr;
uint32_t g_total = 0;

uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

uint32_t Count() { return g_table ? ReadU32(g_table) : 0; }
}  // namespace

void BuiltinImages_Init(const uint8_t* table)
{
    g_table = table;
    g_total = 0;
    for (uint32_t i = 0; i < Count(); ++i) g_total += ReadU32(g_table + 4 + 8 * i);
}

const uint8_t* BuiltinImages_GetData(int n)
{
    if (n < 0 || uint32_t(n) >= Count()) return nullptr;
    // Entry n's record starts at 4 + 8n; its second word, at 8 + 8n, is the offset measured from
    // the table start.
    return g_table + ReadU32(g_table + 8 + 8 * uint32_t(n));
}

uint32_t BuiltinImages_GetSize(int n)
{
    if (n < 0 || uint32_t(n) >= Count()) return 0;
    return ReadU32(g_table + 4 + 8 * uint32_t(n));
}

uint32_t BuiltinImages_GetTotalSize() { return g_total; }

GLTexture* BuiltinImages_CreateTexture(int n)
{
    GLTextureInfo info;
    return CreateTextureFromFileData(BuiltinImages_GetData(n), int(BuiltinImages_GetSize(n)), &info, 0, true);
}

bool BuiltinImages_Contains(const void* pointer)
{
    const auto* p = static_cast<const uint8_t*>(pointer);
    return g_table && p >= g_table && p < g_table + g_total;
}
