#pragma once
// The timeline table as the game data loader and teardown see it.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

// Empties the table (start of the chunk walk).
void TimeLine_ResetTable();
// Reads the TMLN chunk; false when the chunk is damaged.
bool TimeLine_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
bool TimeLine_Prepare();
// Frees the table's records (GameData_Free) and the table (end of run).
void TimeLine_ClearTable();
void TimeLine_FreeAll();
