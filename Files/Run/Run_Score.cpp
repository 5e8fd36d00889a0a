/*
 * Keeps the ten-entry high-score table in memory and the four window texts, and reads and writes
 * the table as "hiscore.dat". Each entry owns a heap copy of its name, or null. Highscore_Add
 * shifts entries down and marks the table dirty. Highscore_Save writes the file only while dirty.
 * Highscore_Load refills entries in order and stops at the first one that does not fit. Each
 * replacement frees the old name first, and Highscore_Free releases the rest.
 */
#include "Files/Run/Run_Score.h"

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/RValue.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {
struct Entry {
    char* name;
    int32_t score;
};

// Index 0 holds the best score; Highscore_Add keeps scores in descending order.
Entry g_table[HIGHSCORE_ENTRIES] = {};
int g_lastInserted = -1;
bool g_dirty = false;

std::string g_texts[HIGHSCORE_TEXT_COUNT] = {"Times New Roman", "Top Ten Players", "<nobody>",
                                            "press <Escape> to close"};
// Cleared by Highscore_SetText(null), after which Highscore_GetText answers null for that text.
bool g_textSet[HIGHSCORE_TEXT_COUNT] = {true, true, true, true};

const char kFileName[] = "hiscore.dat";

// Frees the previous name before copying, so replacing a name never leaks; a null name leaves the
// entry nameless.
void SetName(Entry& e, const char* name)
{
    MEM_FREE(e.name);
    e.name = name ? String_Duplicate(name) : nullptr;
}

// Least significant byte first, so 0x0102 becomes 02 01 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
}  // namespace

void Highscore_Init() { Highscore_Clear(); }

void Highscore_Clear()
{
    const char* nobody = Highscore_GetText(HIGHSCORE_NOBODY);
    for (Entry& e : g_table) {
        SetName(e, nobody ? nobody : "");
        e.score = 0;
    }
}

void Highscore_Add(const char* name, int32_t score)
{
    int at = -1;
    // Scans only the first nine slots; the last slot is decided below. With scores 100, 90, …, 10,
    // adding 95 stops at i=1 because 90 < 95. Adding 90 lands at i=2, after the older 90. Adding 5
    // finds nothing and is refused, because the last score 10 is at least 5.
    for (int i = 0; i < HIGHSCORE_ENTRIES - 1; ++i) {
        if (g_table[i].score < score) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        if (g_table[HIGHSCORE_ENTRIES - 1].score >= score) return;
        at = HIGHSCORE_ENTRIES - 1;
    }
    // The last entry falls off. Its name is freed before the shift copies pointers down, so each
    // name keeps a single owner.
    MEM_FREE(g_table[HIGHSCORE_ENTRIES - 1].name);
    for (int i = HIGHSCORE_ENTRIES - 1; i > at; --i) g_table[i] = g_table[i - 1];
    g_table[at].name = String_Duplicate(name ? name : "");
    g_table[at].score = score;
    g_lastInserted = at;
    g_dirty = true;
}

int32_t Highscore_GetValue(int position)
{
    // Positions outside 1..10 are answered with 0 rather than read outside
    // the table.
    if (position < 1 || position > HIGHSCORE_ENTRIES) return 0;
    return g_table[position - 1].score;
}

const char* Highscore_GetName(int position)
{
    if (position < 1 || position > HIGHSCORE_ENTRIES) return nullptr;
    return g_table[position - 1].name;
}

int Highscore_GetLastInserted() { return g_lastInserted; }
bool Highscore_IsDirty() { return g_dirty; }

void Highscore_Load()
{
    g_dirty = false;
    int length = 0;
    uint8_t* data = static_cast<uint8_t*>(LoadSave_SaveFileExists(kFileName) ? LoadSave_ReadSaveFile(kFileName, &length)
                                                                            : nullptr);
    if (!data) return;
    // Needs the "HISC" tag and a stored total no larger than the file.
    if (length >= 8 && memcmp(data, "HISC", 4) == 0 && uint32_t(length) >= GetU32(data + 4)) {
        // Mended: every entry is bounded by the file's length (the stored
        // total may be smaller than the file, never larger); an entry that
        // runs past the end stops the reading like a bad name length does.
        size_t end = GetU32(data + 4);
        size_t pos = 8;
        for (Entry& e : g_table) {
            if (pos + 4 > end) break;
            uint32_t n = GetU32(data + pos);
            pos += 4;
            // Names are padded to whole words: n=5 occupies 8 bytes.
            size_t padded = (size_t(n) + 3) & ~size_t(3);
            if (n > 256 || pos + padded + 4 > end) {
                // The entry where reading stopped keeps no stale name.
                SetName(e, Highscore_GetText(HIGHSCORE_NOBODY) ? Highscore_GetText(HIGHSCORE_NOBODY) : "");
                e.score = 0;
                break;
            }
            // An empty name, like a null one that Save wrote as a zero length, comes back as null.
            if (n == 0) {
                SetName(e, nullptr);
            } else {
                MEM_FREE(e.name);
                e.name = static_cast<char*>(MEM_ALLOC(n + 1, false));
                memcpy(e.name, data + pos, n);
                e.name[n] = '\0';
            }
            pos += padded;
            e.score = int32_t(GetU32(data + pos));
            pos += 4;
        }
    }
    MEM_FREE(data);
}

void Highscore_Save()
{
    if (!g_dirty) return;
    g_dirty = false;
    std::vector<uint8_t> out = {'H', 'I', 'S', 'C'};
    // A placeholder for the total length, filled in once every entry is written.
    PutU32(out, 0);
    for (const Entry& e : g_table) {
        if (!e.name) {
            PutU32(out, 0);
            PutU32(out, 0);
            continue;
        }
        uint32_t n = uint32_t(strlen(e.name));
        PutU32(out, n);
        out.insert(out.end(), e.name, e.name + n);
        while (out.size() % 4 != 0) out.push_back(0xF0);
        PutU32(out, uint32_t(e.score));
    }
    uint32_t total = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(total >> (8 * i));
    LoadSave_WriteSaveFile(kFileName, out.data(), int(out.size()));
}

void Highscore_ShowHook() {}
void Highscore_FormHook() {}

void Highscore_Free()
{
    for (Entry& e : g_table) SetName(e, nullptr);
    g_lastInserted = -1;
    g_dirty = false;
}

const char* Highscore_GetText(HighscoreText which)
{
    if (which < 0 || which >= HIGHSCORE_TEXT_COUNT || !g_textSet[which]) return nullptr;
    return g_texts[which].c_str();
}

void Highscore_SetText(HighscoreText which, const char* text)
{
    if (which < 0 || which >= HIGHSCORE_TEXT_COUNT) return;
    g_textSet[which] = text != nullptr;
    g_texts[which] = text ? text : "";
}
