// Backgrounds for tests: records of a size in the runner's background table,
// and backgrounds of a game model on a texture page of their own.
#pragma once

#include <cstdint>
#include <string>

#include "tools/gamedata/Model.h"

namespace BackgroundFixtures {

// A run-time background in the table with that size and no image (it draws
// nothing); its index.
int32_t AddSized(int32_t width, int32_t height);

// A background of the game model: one opaque image of width x height in a
// script colour (0x00BBGGRR) on a texture page (TXTR image) of its own.  Its
// index in the model's background table.
int32_t AddToGame(gdw::Game& game, const std::string& name, int32_t width, int32_t height,
                  uint32_t colour = 0xFFFFFF);

}  // namespace BackgroundFixtures
