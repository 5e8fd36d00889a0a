#pragma once
// The table of translated texts of the LANG chunk: K text keys and, per
// language, one text per key.  Every text points into the game data.
//
// LANG payload: u32 (not read), u32 language count L, u32 key count K,
// K key-name offsets, then L records {code offset, region offset, K text
// offsets}; offsets are from the start of the game data, 0 for none.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

struct LanguageEntry {
    const char* code;
    const char* region;
    const char** texts;  // K entries
};

struct LanguageTable {
    int languageCount;
    int keyCount;
    const char** keys;
    LanguageEntry* languages;
    int current;  // -1: no language
};
extern LanguageTable g_LanguageTable;

// Builds the table and selects language 0; with no languages or no keys both
// counts are 0 and the current language is -1.  False (and an empty table)
// when the chunk or an offset in it does not fit the data.
bool Language_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Frees the table's arrays.
void Language_Free();
