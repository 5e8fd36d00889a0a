#pragma once
// The harness with the compiled game of the test binary: the game library it
// links (the real game, or a fixture game made with cmake/Game.cmake) names
// its description in GAME_DESCRIPTION_PATH.  Header-only, so that only tests
// that link a game use it.
//
//     RunTest::RunHarness h;
//     RunTest::UseLinkedGame(h);
//     ASSERT_TRUE(h.Start());

#include "game/support/Game_Link.h"
#include "support/RunHarness.h"

namespace RunTest {

#ifndef GAME_INCLUDE_DIR
#define GAME_INCLUDE_DIR ""
#endif

// The game's description, with the files the build made for it (its
// placeholder resources) found in its generated folder.
inline void UseLinkedGame(RunHarness& h) { h.UseGame(GAME_DESCRIPTION_PATH, LinkDescriptor_Fill, {GAME_INCLUDE_DIR}); }

}  // namespace RunTest
