/*
 * Builds background fixtures in two ways: a bare record in the runner's table that has only a
 * size, or a game-model background backed by a generated PNG texture and a texture page entry of
 * its own. AddToGame links texture, page and background by taking the index of the element it has
 * just appended to each list. The three appends must therefore stay in this order.
 */
#include "support/BackgroundFixtures.h"

#include <algorithm>

#include "Files/Background/Background_Main.h"
#include "support/ImageFixtures.h"

namespace BackgroundFixtures {

int32_t AddSized(int32_t width, int32_t height)
{
    const int32_t index = Background_CreateEmpty();
    CBackground* b = Background_Get(index);
    b->m_width = width;
    b->m_height = height;
    return index;
}

int32_t AddToGame(gdw::Game& game, const std::string& name, int32_t width, int32_t height, uint32_t colour)
{
    // Sizes are clamped to at least 1 so that the PNG always has a pixel. A 0 by 5 request makes a
    // 1 by 5 image and page entry.
    const int32_t w = std::max(width, 1), h = std::max(height, 1);
    ImageFixtures::Bytes rgba(size_t(w) * size_t(h) * 4, 0xFF);
    // The buffer starts filled with 0xFF, so alpha stays opaque while red, green and blue come
    // from the low three bytes of the colour. For example, 0x0000FF gives the pixel bytes FF 00 00
    // FF, which is opaque red.
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = uint8_t(colour), rgba[i + 1] = uint8_t(colour >> 8), rgba[i + 2] = uint8_t(colour >> 16);
    gdw::Texture texture;
    texture.data = ImageFixtures::MakeRGBAPNG(w, h, rgba);
    game.textures.push_back(std::move(texture));
    gdw::TPageEntry e;
    e.width = e.cropWidth = e.fullWidth = int16_t(w);
    e.height = e.cropHeight = e.fullHeight = int16_t(h);
    // The page refers to the texture just appended, and the background refers to the page just
    // appended.
    e.texture = int16_t(game.textures.size() - 1);
    game.tpages.push_back(e);
    gdw::Background background;
    background.name = name;
    background.page = int32_t(game.tpages.size() - 1);
    return game.AddBackground(std::move(background));
}

}  // namespace BackgroundFixtures
