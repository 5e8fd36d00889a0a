/*
 * Builds sprites for tests in two places. In the runner's sprite table they are either solid
 * frames made from one filled bitmap or frames drawn through page entries the caller supplies. In
 * a game model, each frame becomes a page entry on one new PNG texture page. Both table routes
 * share Shape, which sets the size, origin and box and then computes the radius.
 */
#include "support/SpriteFixtures.h"

#include <algorithm>
#include <cstring>

#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"
#include "support/ImageFixtures.h"

namespace SpriteFixtures {

namespace {

void Shape(CSprite* s, int32_t width, int32_t height, int32_t xorigin, int32_t yorigin, const tagQKRECT& bbox)
{
    s->m_width = width;
    s->m_height = height;
    s->m_xorigin = xorigin;
    s->m_yorigin = yorigin;
    s->m_bboxMode = 2;
    s->m_bbox = bbox;
    s->ComputeBoundingBox();  // the radius; a manual box stays
}

}  // namespace

int32_t AddSolid(const char* name, int32_t width, int32_t height, int32_t xorigin, int32_t yorigin,
                 const tagQKRECT& bbox, int32_t frames, bool precise, uint32_t colour)
{
    const int32_t index = Sprite_AddNamed(name);
    CSprite* s = Sprite_Get(index);
    // The bitmap is at least 1 by 1, so a zero size still yields one; the sprite's own width and
    // height stay as given.
    CBitmap32 image(std::max(width, 1), std::max(height, 1), colour);
    TBitmap* frame = image.ToTBitmap32();
    // The one converted frame is added `frames` times and then freed.
    for (int32_t i = 0; i < frames; ++i) s->AddFrameFromBitmap(frame, false, false, true);
    delete frame;
    Shape(s, width, height, xorigin, yorigin, bbox);
    s->m_precise = precise;
    // Masks are built last, after the size, box and precise flag are in place.
    s->CreateMasks();
    return index;
}

int32_t AddWithPageEntries(const char* name, int32_t width, int32_t height, int32_t xorigin, int32_t yorigin,
                           const tagQKRECT& bbox, QKTPageEntry* const* entries, int32_t frames)
{
    const int32_t index = Sprite_AddNamed(name);
    CSprite* s = Sprite_Get(index);
    // Only the pointer array is copied into runner memory; the entries stay shared with the
    // caller, and zero frames allocate nothing.
    s->m_numFrames = frames;
    if (frames > 0) {
        s->m_ppTPE = static_cast<QKTPageEntry**>(MEM_ALLOC(size_t(frames) * sizeof(QKTPageEntry*), false));
        memcpy(s->m_ppTPE, entries, size_t(frames) * sizeof(QKTPageEntry*));
    }
    Shape(s, width, height, xorigin, yorigin, bbox);
    s->m_precise = false;
    return index;
}

int32_t AddToGame(gdw::Game& game, const std::string& name, int32_t width, int32_t height,
                  const std::vector<uint32_t>& colours, int32_t xorigin, int32_t yorigin)
{
    const int32_t frames = int32_t(colours.size());
    // n is at least 1, so an empty colour list still makes a one-frame-wide, fully transparent
    // image and no page entries.
    const int32_t w = std::max(width, 1), h = std::max(height, 1), n = std::max(frames, 1);
    ImageFixtures::Bytes rgba(size_t(w) * size_t(n) * size_t(h) * 4, 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w * frames; ++x) {
            // Frames sit side by side: with w 4, x 0 to 3 take colours[0] and x 4 to 7 take
            // colours[1]. Bytes are R, G, B from the low byte up, with alpha 255.
            const uint32_t colour = colours[size_t(x / w)];
            uint8_t* p = &rgba[(size_t(y) * size_t(w * n) + size_t(x)) * 4];
            p[0] = uint8_t(colour), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour >> 16), p[3] = 0xFF;
        }
    }
    gdw::Texture texture;
    texture.data = ImageFixtures::MakeRGBAPNG(w * n, h, rgba);
    game.textures.push_back(std::move(texture));
    // The new texture is the last one, so its index is the page every frame points at.
    const int16_t page = int16_t(game.textures.size() - 1);
    gdw::Sprite sprite;
    sprite.name = name;
    sprite.width = width;
    sprite.height = height;
    sprite.xorigin = xorigin;
    sprite.yorigin = yorigin;
    sprite.bboxRight = width - 1;
    sprite.bboxBottom = height - 1;
    for (int32_t i = 0; i < frames; ++i) {
        gdw::TPageEntry e;
        // Frame i starts at x = i * w on that page, uncropped.
        e.x = int16_t(i * w), e.width = int16_t(w), e.height = int16_t(h);
        e.cropWidth = e.fullWidth = int16_t(w);
        e.cropHeight = e.fullHeight = int16_t(h);
        e.texture = page;
        game.tpages.push_back(e);
        sprite.frames.push_back(int32_t(game.tpages.size() - 1));
    }
    return game.AddSprite(std::move(sprite));
}

}  // namespace SpriteFixtures
