#pragma once
// The sprite table as start-up and the game data loader see it.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

// Empties the table (start of the chunk walk).
void Sprite_Clear();
// Reads the chunk's records; false when the chunk is damaged.
bool Sprite_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Makes the textures of every sprite (start-up phase 2).
void Sprite_InitTextures();
// Frees the table (end of run).
void Sprite_FreeAll();
// A teardown step that does nothing.
void Sprite_EndStub();
