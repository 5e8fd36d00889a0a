// Shared by the background tests: game data with backgrounds loaded into the
// table, image files in a temporary bundle and save area, and a fixture that
// leaves the table, the header flags and the consoles as it found them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/State/Runner_Globals.h"
#include "support/ImageFixtures.h"
#include "support/RunnerTestUtil.h"
#include "tools/gamedata/Writer.h"

namespace BackgroundTest {

// w x h RGBA bytes whose pixel (x, y) is pixel(x, y) as 0xAABBGGRR.
template <class F>
ImageFixtures::Bytes Pixels(int w, int h, F pixel)
{
    ImageFixtures::Bytes rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            rgba.insert(rgba.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)});
        }
    return rgba;
}

// The bitmap pixel (x, y) of a background as 0xAARRGGBB; 0 without one.
inline uint32_t BitmapPixel(const CBackground* b, int x, int y)
{
    const CBitmap32* bitmap = b ? b->GetBitmap() : nullptr;
    if (!bitmap || !bitmap->GetPixels()) return 0;
    return bitmap->GetPixels()[size_t(y) * size_t(bitmap->GetWidth()) + size_t(x)];
}

class BackgroundTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        Background_Clear();
        g_LayerMode = false;
    }
    void TearDown() override
    {
        Background_FreeAll();
        g_LayerMode = false;
        g_Device.maxTextureSize = 0;
    }
    // Writes the game and loads its BGND chunk into the table (in layer mode
    // when its header asks for it); the file stays loaded (the page entries
    // and tile frames live in it).
    bool Load(const gdw::Game& game)
    {
        gdw::Output out = gdw::Write(game);
        file = std::move(out.bytes);
        layout = std::move(out.layout);
        const gdw::ChunkInfo* chunk = layout.Find("BGND");
        if (!chunk) return false;
        g_LayerMode = game.header.layerMode > 1;
        return Background_Load(file.data() + chunk->payload, chunk->size, GameDataSpan{file.data(), file.size()});
    }
    const uint8_t* At(const std::string& symbol) const { return file.data() + layout.Symbol(symbol); }

    gdw::Bytes file;
    gdw::Layout layout;
    RunnerTest::ConsoleCapture console;
};

// The table with a bundle and save area of its own.
class BackgroundFiles : public BackgroundTable {
protected:
    void SetUp() override
    {
        BackgroundTable::SetUp();
        game = std::make_unique<RunnerTest::GameInArea>(area);
    }
    void TearDown() override
    {
        Background_FreeAll();
        game.reset();
        BackgroundTable::TearDown();
    }
    // A w x h PNG in the bundle of the pixels.
    template <class F>
    void WritePNG(const std::string& name, int w, int h, F pixel)
    {
        area.Write("bundle/" + name, ImageFixtures::MakeRGBAPNG(w, h, Pixels(w, h, pixel)));
    }
    RunnerTest::TempArea area;
    std::unique_ptr<RunnerTest::GameInArea> game;
};

}  // namespace BackgroundTest
