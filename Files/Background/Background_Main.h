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

// The background table as rooms see it.
//
// Stand-in until backgrounds land: a table of sizes that tests fill; the
// background task replaces it with the whole record and keeps these names.
class CBackground {
public:
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t m_width = 0;
    int32_t m_height = 0;
};
bool Background_Exists(int32_t index);
// The background of that index, or null outside the table.
CBackground* Background_Get(int32_t index);
// Stand-in: adds a background of that size; its index.
int32_t Background_StandIn_Add(int32_t width, int32_t height);
void Background_StandIn_Clear();
// Stand-in until backgrounds land: the slots of the table; the stand-in
// records have no names (null).
int32_t Background_GetCount();
const char* Background_GetName(int32_t index);
