/*
 * Reads the LANG chunk into the global language table, whose key names and texts point into the
 * game data instead of being copied. Language_Load frees any earlier table, checks the file's
 * counts against the chunk size, then allocates the arrays and resolves every offset. A bad offset
 * throws the whole table away through Language_Free, so a failed load leaves the empty table.
 */
#include "Files/Language/Language_Main.h"

#include "Files/Code/Console.h"
#include "Platform/MemoryManager.h"

LanguageTable g_LanguageTable = {0, 0, nullptr, nullptr, -1};

void Language_Free()
{
    LanguageTable& t = g_LanguageTable;
    // The null test covers a table whose language array was never allocated; only the pointer
    // arrays are freed, since the strings belong to the game data.
    for (int i = 0; i < t.languageCount && t.languages; ++i) MEM_FREE(t.languages[i].texts);
    MEM_FREE(t.languages);
    MEM_FREE(t.keys);
    t = LanguageTable{0, 0, nullptr, nullptr, -1};
}

bool Language_Load(const uint8_t* p, size_t size, const GameDataSpan& data)
{
    Language_Free();
    if (!p || size < 12) {
        gMainConsole->Output("Language_Load: the LANG chunk is too short (%zu bytes)\n", size);
        return false;
    }
    int32_t languages = GameData_ReadI32(p + 4);
    int32_t keys = GameData_ReadI32(p + 8);
    if (languages <= 0 || keys <= 0) return true;  // no language: counts 0, current -1

    // Mended: the counts come from the file; the key list and every language
    // record must lie inside the chunk before anything is allocated.
    size_t record = 8 + 4 * size_t(keys);
    // The key test comes first, so the subtraction in the language test cannot wrap. Example: a
    // 36-byte chunk with 2 keys has record 16, and (36 - 12 - 8) / 16 = 1, so one language fits
    // and two do not.
    if (size_t(keys) > (size - 12) / 4 || size_t(languages) > (size - 12 - 4 * size_t(keys)) / record) {
        gMainConsole->Output("Language_Load: %d languages of %d keys do not fit the LANG chunk (%zu bytes)\n",
                             languages, keys, size);
        return false;
    }
    // Resolves one offset and clears ok on failure without stopping, so each loop runs to its end
    // before the single check below.
    auto text = [&data](const uint8_t* at, bool* ok) {
        bool good;
        const char* s = GameData_TextAt(data, GameData_ReadU32(at), &good);
        if (!good) *ok = false;
        return s;
    };
    bool ok = true;
    LanguageTable t{languages, keys, nullptr, nullptr, 0};
    t.keys = static_cast<const char**>(MEM_ALLOC(size_t(keys) * sizeof(char*), true));
    t.languages = static_cast<LanguageEntry*>(MEM_ALLOC(size_t(languages) * sizeof(LanguageEntry), true));
    for (int k = 0; k < keys; ++k) t.keys[k] = text(p + 12 + 4 * size_t(k), &ok);
    const uint8_t* r = p + 12 + 4 * size_t(keys);
    for (int l = 0; l < languages; ++l, r += record) {
        LanguageEntry& e = t.languages[l];
        e.code = text(r, &ok);
        e.region = text(r + 4, &ok);
        e.texts = static_cast<const char**>(MEM_ALLOC(size_t(keys) * sizeof(char*), true));
        for (int k = 0; k < keys; ++k) e.texts[k] = text(r + 8 + 4 * size_t(k), &ok);
    }
    // Stored before the ok check so that Language_Free also releases the arrays built here.
    g_LanguageTable = t;
    if (!ok) {
        gMainConsole->Output("Language_Load: a text offset of the LANG chunk lies outside the game data\n");
        Language_Free();
        return false;
    }
    return true;
}
