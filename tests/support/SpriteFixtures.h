// Sprites for tests: solid sprites in the runner's sprite table, sprites
// drawing through page entries the test owns, and sprites of a game model
// (frames side by side on one texture page of the game data).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Sprite/Sprite_Types.h"
#include "tools/gamedata/Model.h"

struct QKTPageEntry;

namespace SpriteFixtures {

// A sprite named `name` in the table: `frames` opaque frames of
// width x height in a script colour (0x00BBGGRR), the origin, the box
// (manual mode) and the precise flag (its masks then cover every pixel).
// Its index.
int32_t AddSolid(const char* name, int32_t width, int32_t height, int32_t xorigin, int32_t yorigin,
                 const tagQKRECT& bbox, int32_t frames, bool precise, uint32_t colour = 0xFFFFFF);

// A sprite in the table drawing through the given page entries (shared, as a
// game-data sprite's are; the caller keeps them alive), one frame each.
int32_t AddWithPageEntries(const char* name, int32_t width, int32_t height, int32_t xorigin, int32_t yorigin,
                           const tagQKRECT& bbox, QKTPageEntry* const* entries, int32_t frames);

// A sprite of the game model: its frames side by side on a texture page of
// their own (one TXTR image), frame i opaque in the script colour
// colours[i] (0x00BBGGRR), the box the whole frame.  Its index in the
// model's sprite table.
int32_t AddToGame(gdw::Game& game, const std::string& name, int32_t width, int32_t height,
                  const std::vector<uint32_t>& colours, int32_t xorigin = 0, int32_t yorigin = 0);
// `frames` frames in one colour.
inline int32_t AddToGame(gdw::Game& game, const std::string& name, int32_t width, int32_t height, int32_t frames,
                         uint32_t colour = 0xFFFFFF)
{
    return AddToGame(game, name, width, height, std::vector<uint32_t>(size_t(frames > 0 ? frames : 0), colour));
}

}  // namespace SpriteFixtures
