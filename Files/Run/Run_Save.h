#pragma once
// Saving and loading the running game.  Loading is queued and carried out at
// the start of the next step (Game_LoadPending), so that no event code runs
// while the game state is replaced.
//
// Stand-in until game save and load land: nothing is ever queued.

// Runs a queued load (the step calls it first thing).  Returns whether a
// state was loaded.
bool Game_LoadPending();
