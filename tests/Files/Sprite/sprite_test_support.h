// Shared by the sprite tests: game data with sprites loaded into the table,
// run-time frames drawn from a pixel function, and a fixture that leaves the
// table, the header flags and the consoles as it found them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Files/Graphics/CBitmap32.h"
#include "Files/Platform/TBitmap.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/RunnerTestUtil.h"
#include "tools/gamedata/Writer.h"

namespace SpriteTest {

// A w x h bitmap whose pixel (x, y) is pixel(x, y) (0xAARRGGBB).
inline TBitmap* Frame(int w, int h, const std::function<uint32_t(int, int)>& pixel)
{
    CBitmap32 image(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.GetPixels()[size_t(y) * size_t(w) + size_t(x)] = pixel(x, y);
    return image.ToTBitmap32();
}

// Opaque white where `solid` holds, transparent elsewhere.
inline TBitmap* Shape(int w, int h, const std::function<bool(int, int)>& solid)
{
    return Frame(w, h, [&](int x, int y) { return solid(x, y) ? 0xFFFFFFFFu : 0x00FFFFFFu; });
}

// A run-time sprite in the table with one frame per bitmap (added with their
// alpha), origin (xo, yo), precise.
inline CSprite* RuntimeSprite(const std::vector<TBitmap*>& frames, int32_t xo = 0, int32_t yo = 0, bool precise = true)
{
    CSprite* s = Sprite_Get(Sprite_AddEmpty());
    for (TBitmap* f : frames) {
        s->AddFrameFromBitmap(f, false, false, true);
        delete f;
    }
    s->m_xorigin = xo;
    s->m_yorigin = yo;
    s->m_precise = precise;
    s->ComputeBoundingBox();
    s->CreateMasks();
    return s;
}

class SpriteTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sprite_Clear();
        g_LayerMode = false;
    }
    void TearDown() override
    {
        Sprite_Clear();
        g_LayerMode = false;
    }
    // Writes the game and loads its SPRT chunk into the table; the file stays
    // loaded (the page entries and stored masks live in it).
    bool Load(const gdw::Game& game, const gdw::WriteOptions& options = {})
    {
        gdw::Output out = gdw::Write(game, options);
        file = std::move(out.bytes);
        layout = std::move(out.layout);
        const gdw::ChunkInfo* chunk = layout.Find("SPRT");
        if (!chunk) return false;
        Sprite_Clear();
        return Sprite_Load(file.data() + chunk->payload, chunk->size, GameDataSpan{file.data(), file.size()});
    }
    const uint8_t* At(const std::string& symbol) const { return file.data() + layout.Symbol(symbol); }

    gdw::Bytes file;
    gdw::Layout layout;
    RunnerTest::ConsoleCapture console;
};

}  // namespace SpriteTest
