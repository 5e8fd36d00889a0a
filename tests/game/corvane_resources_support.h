// Corvane's real resource tables for whole-game tests: the game's description
// read once with the build's generated files, and its drawing resources copied
// into a step game.
#pragma once

#include "support/RunHarness.h"
#include "tools/gamedata/Description.h"

namespace CorvaneResources {

inline const gdw::Game& RealGame()
{
    static const gdw::Game game = gdw::ParseDescriptionFile(GAME_DESCRIPTION_PATH, {GAME_INCLUDE_DIR});
    return game;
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
