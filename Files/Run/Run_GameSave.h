#pragma once
// The game save and load as the frame step sees them: a load is queued by
// game_load and friends and carried out at the start of the next step, so
// that no event code runs while the game state is replaced.

// Runs a queued game load; false when the load failed (or none was queued).
// Stand-in until game save and load land: nothing is ever queued.
bool Game_LoadPending();
