// Corvane's real resource tables for whole-game tests: the game's description
// read once with the build's generated files, and its drawing resources copied
// into a step game.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/RunHarness.h"
#include "tools/gamedata/Description.h"

namespace CorvaneResources {

inline const gdw::Game& RealGame()
{
    static const gdw::Game game = gdw::ParseDescriptionFile(GAME_DESCRIPTION_PATH, {GAME_INCLUDE_DIR});
    return game;
}

// The alpha of every texel of a texture-page entry of the real game, row by
// row, read from its page's PNG data with libpng; empty when it does not
// decode.
inline std::vector<uint8_t> EntryAlpha(int entry, int* width, int* height)
{
    const gdw::TPageEntry& e = RealGame().tpages.at(size_t(entry));
    const gdw::Bytes& png = RealGame().textures.at(size_t(e.texture)).data;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
    *width = e.width;
    *height = e.height;
    std::vector<uint8_t> out;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) out.push_back(rgba[(size_t(e.y + y) * image.width + size_t(e.x + x)) * 4 + 3]);
    return out;
}

// Sprites, backgrounds, texture pages, fonts and shaders of the real game,
// with their chunks in the step game's order.
inline void TakeDrawingResources(RunTest::RunHarness& h)
{
    const gdw::Game& real = RealGame();
    h.game.sprites = real.sprites;
    h.game.backgrounds = real.backgrounds;
    h.game.tpages = real.tpages;
    h.game.textures = real.textures;
    h.game.fonts = real.fonts;
    h.game.fontCharacters = real.fontCharacters;
    h.game.shaders = real.shaders;
    h.game.EnsureSpriteChunk();
    h.game.EnsureBackgroundChunk();
    h.game.EnsureFontChunk();
}

}  // namespace CorvaneResources
