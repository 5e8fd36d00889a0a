// Sprite fonts: the characters of a map, each drawn by one frame of a sprite.

#include <algorithm>
#include <vector>

#include "Files/Base/UTF8.h"
#include "Files/Font/Font_Class.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr uint16_t kSpace = 32;
constexpr int kNoAdvance = -999;

// The horizontal edges of the image inside frame `frame`: from the frame's
// page entry when the sprite has page entries, else from its bitmap.
void FrameEdges(const CSprite* sprite, int frame, int* left, int* right)
{
    if (sprite->m_ppTPE) {
        if (const QKTPageEntry* e = sprite->GetTPageEntry(frame)) {
            *left = e->trimX;
            *right = e->trimX + e->cropWidth;
            return;
        }
    }
    const tagQKRECT bounds = sprite->GetFrameBounds(frame);
    *left = bounds.left;
    *right = bounds.right;
}

}  // namespace

CFontMoldra::CFontMoldra(int sprite, const char* map, bool proportional, int separation)
{
    Clear();
    if (!Sprite_Exists(sprite)) return;
    m_sprite = sprite;
    const CSprite* s = Sprite_Get(sprite);

    std::vector<uint16_t> codes;
    if (map) {
        codes.reserve(size_t(utf8_length(map)));
        for (const char* p = map; *p;) codes.push_back(utf8_next_char(&p));
    }
    const int frames = std::max(s->m_numFrames, 0);
    const int kept = int(std::min<size_t>(codes.size(), size_t(frames)));
    // Only the characters that keep a frame count: a space lost with the
    // map's tail still gets the appended one.
    const bool hasSpace = std::find(codes.begin(), codes.begin() + kept, kSpace) != codes.begin() + kept;
    const int count = kept + (hasSpace ? 0 : 1);
    AllocateGlyphs(count, size_t(count) * sizeof(FontGlyph));
    auto* records = static_cast<FontGlyph*>(m_pGlyphBlock);

    int widest = kNoAdvance;
    for (int j = 0; j < count; ++j) {
        FontGlyph& g = records[j];
        g.ch = j < kept ? codes[size_t(j)] : kSpace;
        g.w = int16_t(j);
        g.h = int16_t(s->m_height);
        g.kerningCount = 0;
        if (proportional) {
            int left = 0, right = s->m_width;
            if (j < frames) FrameEdges(s, j, &left, &right);
            g.advance = int16_t(right + separation - left);
            g.offset = int16_t(-left);
        } else {
            g.advance = int16_t(s->m_width + separation);
            g.offset = 0;
        }
        if (j < kept && g.ch != kSpace && g.advance > widest) widest = g.advance;
        m_pGlyphs[j] = &g;
    }
    // The appended space is as wide as the widest character; alone (an
    // empty map) it keeps the width it was given.
    if (!hasSpace && widest != kNoAdvance) records[count - 1].advance = int16_t(widest);

    m_lineHeight = s->m_height;
    std::stable_sort(m_pGlyphs, m_pGlyphs + count, [](const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; });
    m_first = m_pGlyphs[0]->ch;
    m_last = m_first + count - 1;
}
