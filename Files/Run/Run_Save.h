#pragma once
// Saving and loading the running game: run-wide values, global variables,
// every runtime room with its instances, and the virtual keys, in a binary
// buffer.  Saving happens at once; loading is queued and carried out at the
// start of the next step (Game_LoadPending), so that no event code runs
// while the game state is replaced.
//
// The state, written with the buffer's typed writes at its position (so the
// buffer's alignment applies; files use alignment 1):
//   s32 851; s32 game id, Current_Room, New_Room, transition kind, score,
//   show_score, the flag that show_score was assigned; string caption_score;
//   s32 lives, show_lives; string caption_lives; f64 health; s32 show_health;
//   string caption_health; s32 cursor sprite, step counter, draw switch;
//   the globals' block (Variable_Global_Save); s32 runtime room count, last
//   instance id, last tile id; per room entry s32 1 and the room's record
//   (CRoom::Serialise) or s32 0; the virtual keys' block (IO_SaveVirtualKeys).
//
// A load reads the whole state into staging first and changes the running
// game only when all of it is valid.

#include <cstdint>

class IBuffer;

// game_save_buffer: writes the state into the buffer at its position; false
// when the id names no buffer.
bool Game_SaveToBuffer(int32_t bufferId);
// game_save: writes the state as the whole file of that name in the save
// area.
void Game_SaveToFile(const char* name);
// The state into any buffer.
void Game_WriteState(IBuffer* buffer);

// game_load_buffer: queues a load from the buffer (read from its current
// position at the next step; it stays the caller's).  False, with a console
// warning, when a file load is already queued or the id names no buffer.
bool Game_LoadFromBuffer(int32_t bufferId);
// game_load: reads the file (the save area first, then the bundle) into a new
// buffer and queues it; warnings for a null name, a missing file and a load
// already queued.
void Game_LoadFromFile(const char* name);
// Runs a queued load (the step calls it first thing).  Returns whether a
// state was loaded.  A state whose marker is not 851 is ignored; a state
// whose global variables do not match the game reports "Save game format has
// changed"; a truncated or corrupt state prints "WARNING: Game load failed,
// corrupt save data".  In all those cases the game goes on exactly as it
// was.  The buffer a file load made is deleted in every case.
bool Game_LoadPending();
// Reads values 1 to 18 into the run-wide variables; false (nothing changed)
// when the marker is not 851 or the values do not read.
bool Game_ReadState(IBuffer* buffer);

// A load is waiting for the next step.
bool Game_LoadQueued();
// Drops a queued load (deleting the buffer of a queued file load): end of run.
void Game_ClearLoadQueue();
