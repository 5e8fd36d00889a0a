#pragma once
// The path table as start-up and the game data loader see it.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

// Empty path table (core initialisation).
void Path_Init();
// Frees the paths (start of the chunk walk).
void Path_Clear();
// Reads the PATH chunk; false when the chunk is damaged.
bool Path_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Frees the paths (end of run).
void Path_FreeAll();
