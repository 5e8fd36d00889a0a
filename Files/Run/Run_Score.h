#pragma once
// The high-score table: the ten best scores with the players' names, kept in
// "hiscore.dat" in the save area (loaded at start-up, written at the end of
// the run when it changed).
//
// File (little-endian): "HISC", u32 total file length, then ten entries
// {u32 name length n; n name bytes, 0xF0 filler to a multiple of 4; u32 score}.
// A null name is written as two zero words.

#include <cstdint>

constexpr int HIGHSCORE_ENTRIES = 10;

// Same as Highscore_Clear (core initialisation).
void Highscore_Init();
// Every name := a fresh copy of the empty-name text, every score := 0; the
// dirty flag and the last-inserted position stay.
void Highscore_Clear();
// Inserts before the first entry whose score is strictly lower; on a change
// the table becomes dirty.  Equal scores keep the older entry first.
void Highscore_Add(const char* name, int32_t score);
// Position 1 (best) to 10; 0 / null outside that range.
int32_t Highscore_GetValue(int position);
const char* Highscore_GetName(int position);
// Index 0-9 of the entry the last successful add wrote, -1 before any.
int Highscore_GetLastInserted();
bool Highscore_IsDirty();
// Reads "hiscore.dat" from the save area; a missing or foreign file leaves
// the table as it is.  The dirty flag is cleared in every case.
void Highscore_Load();
// Writes "hiscore.dat" into the save area when dirty; clears the flag.
void Highscore_Save();
void Highscore_ShowHook();
void Highscore_FormHook();
// Frees the names (end of the process).
void Highscore_Free();

// The texts of the table's window: font name ("Times New Roman"), caption
// ("Top Ten Players"), empty-name text ("<nobody>") and closing hint
// ("press <Escape> to close").  Setting copies the text; null keeps none.
enum HighscoreText { HIGHSCORE_FONT, HIGHSCORE_CAPTION, HIGHSCORE_NOBODY, HIGHSCORE_ESCAPE, HIGHSCORE_TEXT_COUNT };
const char* Highscore_GetText(HighscoreText which);
void Highscore_SetText(HighscoreText which, const char* text);
