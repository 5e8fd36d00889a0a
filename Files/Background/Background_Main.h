#pragma once
// The background table as start-up and the game data loader see it.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

// Empties the table (start of the chunk walk).
void Background_Clear();
// Reads the chunk's records; false when the chunk is damaged.
bool Background_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Makes the textures of every background (start-up phase 2).
void Background_InitTextures();
// Frees the table (end of run).
void Background_FreeAll();
