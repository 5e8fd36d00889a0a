#pragma once
// The font table as start-up and the game data loader see it.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

// Empties the font table and initialises the TrueType library (start of the
// chunk walk).
void Font_Init();
// Reads the FONT chunk; false when the chunk is damaged.
bool Font_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Makes the textures of every font (start-up phase 2).
void Font_InitTextures();
// Frees the table (end of run).
void Font_FreeAll();

// The font table by index (the text layer and the script object model's
// resource names).
// Stand-in until fonts land: the table holds no font yet.
class CFontMoldra;
int32_t Font_GetCount();
// The index names a loaded font.
bool Font_Exists(int32_t index);
const char* Font_GetName(int32_t index);
// The font of the index, or null.
CFontMoldra* Font_Get(int32_t index);
