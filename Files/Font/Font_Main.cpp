/*
 * Keeps the program's fonts in two parallel arrays, fonts and their names. The first g_count slots
 * are in use; the slots after them, up to g_capacity, are null. Font_Load fills the table from the
 * font chunk of the game data and keeps a pointer to the chunk's 256-entry character table. The
 * run-time creators append slots or swap the font in an existing slot. Font_Delete empties a slot
 * without lowering the count, so the other indices never move. Font_Init clears the table and then
 * restarts the FreeType library.
 */
#include "Files/Font/Font_Main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Files/Base/UTF8.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Font/Font_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

const char kDamaged[] = "The game data file is damaged";
constexpr int kCharacterTableEntries = 256;
// Each entry is two bytes: a 16-bit character code stored low byte first, read by
// Font_SpriteCharacter.
constexpr size_t kCharacterTableBytes = 2 * kCharacterTableEntries;

int32_t g_count = 0;
int32_t g_capacity = 0;
CFontMoldra** g_fonts = nullptr;
char** g_names = nullptr;
// Points into the last 512 bytes of the payload given to Font_Load, so that payload must stay
// alive while characters are looked up in it; FreeTable drops the pointer.
const uint8_t* g_characterTable = nullptr;
FT_Library g_freeType = nullptr;

void FreeTable()
{
    // Walks the whole capacity, not just the count, so every slot's font and name are released.
    for (int32_t i = 0; i < g_capacity; ++i) {
        delete g_fonts[i];
        if (g_names[i]) MEM_FREE(g_names[i]);
    }
    if (g_fonts) MEM_FREE(g_fonts);
    if (g_names) MEM_FREE(g_names);
    g_fonts = nullptr;
    g_names = nullptr;
    g_count = g_capacity = 0;
    g_characterTable = nullptr;
}

void Resize(int32_t n)
{
    // Sets both arrays to n slots. Only the slots past the old capacity are nulled, so existing
    // fonts and names keep their places.
    MEM_RESIZE(&g_fonts, size_t(n) * sizeof(CFontMoldra*));
    MEM_RESIZE(&g_names, size_t(n) * sizeof(char*));
    for (int32_t i = g_capacity; i < n; ++i) {
        g_fonts[i] = nullptr;
        g_names[i] = nullptr;
    }
    g_capacity = n;
}

// A new slot at the end holding the font, named "__newfont<index>".
int32_t Append(CFontMoldra* font)
{
    // Grows five slots at a time: with count and capacity both 10, the font goes into slot 10 and
    // the capacity becomes 15.
    if (g_count == g_capacity) Resize(g_count + 5);
    const int32_t index = g_count++;
    delete g_fonts[index];
    g_fonts[index] = font;
    char name[256];
    snprintf(name, sizeof name, "__newfont%d", index);
    if (g_names[index]) MEM_FREE(g_names[index]);
    g_names[index] = String_Duplicate(name);
    return index;
}

bool Put(int32_t index, CFontMoldra* font)
{
    // Takes ownership either way: a font for an index outside the used slots is deleted here, so
    // the caller never frees it.
    if (index < 0 || index >= g_count) {
        delete font;
        return false;
    }
    // The slot keeps its name, and a slot emptied by Font_Delete stays nameless.
    delete g_fonts[index];
    g_fonts[index] = font;
    return true;
}

// The UTF-8 map of `frames` characters, code(i) for frame i.
template <class Code>
std::string CharacterMap(int32_t sprite, Code code)
{
    const CSprite* s = Sprite_Get(sprite);
    const int32_t frames = s ? s->m_numFrames : 0;
    std::string map;
    // Stops at 0x10000 frames because each code is cut to 16 bits; a missing sprite gives an empty
    // map.
    for (int32_t i = 0; i < frames && i < 0x10000; ++i) {
        char utf8[4] = {};
        char* p = utf8;
        utf8_put_char(&p, uint16_t(code(i)));
        map.append(utf8, size_t(p - utf8));
    }
    return map;
}

bool Fail(const char* what)
{
    gMainConsole->Output("%s: %s\n", kDamaged, what);
    return false;
}

}  // namespace

// --- Start-up and the end --------------------------------------------------------------------------

void Font_Init()
{
    // The fonts' faces belong to the library: they go before it does.
    FreeTable();
    if (g_freeType) FT_Done_FreeType(g_freeType);
    g_freeType = nullptr;
    // A failed start leaves g_freeType null, so Font_GetFreeType then returns null.
    if (const FT_Error e = FT_Init_FreeType(&g_freeType)) {
        gMainConsole->Output("Error while initialising FreeType %d\n", int(e));
        g_freeType = nullptr;
    }
    Code_Constant_SetAssetFinder(ASSET_FONT, Font_Find);
}

bool Font_Load(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    // The chunk holds a 4-byte count, then count 4-byte record offsets, then the 512-byte
    // character table at its end. With size 600, at most (600 - 516) / 4 = 21 fonts fit; dividing
    // keeps the test free of overflow for a huge count.
    if (size < 4 + kCharacterTableBytes) return Fail("the font chunk is too short");
    const uint32_t count = GameData_ReadU32(payload);
    if (count > (size - 4 - kCharacterTableBytes) / 4) return Fail("the font count does not fit the chunk");
    // The old table is freed only once the chunk's header is known to be whole.
    FreeTable();
    Resize(int32_t(count));
    g_count = int32_t(count);
    g_characterTable = payload + size - kCharacterTableBytes;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        // A zero offset leaves the slot null: the index still counts, but Font_Exists is false for
        // it.
        if (record == 0) continue;
        bool textOk = false;
        GameDataReader rd{data};
        // The record starts with the offset of the font's name text.
        const char* name = GameData_TextAt(data, rd.U32(record), &textOk);
        auto* font = new CFontMoldra();
        if (!rd.ok || !textOk || !font->LoadFromChunk(data, record)) {
            delete font;
            // One bad record empties the whole table, including the fonts already read.
            FreeTable();
            return Fail("a font record lies outside the file");
        }
        g_fonts[i] = font;
        g_names[i] = String_Duplicate(name);
    }
    return true;
}

void Font_InitTextures()
{
    for (int32_t i = 0; i < g_count; ++i)
        if (g_fonts[i]) g_fonts[i]->InitTexture();
}

void Font_FreeTextures()
{
    for (int32_t i = 0; i < g_count; ++i)
        if (g_fonts[i]) g_fonts[i]->FreeTexture();
}

void Font_FreeAll()
{
    // Textures are freed while the fonts still exist; Font_Init then deletes the fonts and
    // restarts FreeType.
    Font_FreeTextures();
    Font_Init();
}

FT_Library Font_GetFreeType() { return g_freeType; }

// --- Queries ---------------------------------------------------------------------------------------

int32_t Font_GetCount() { return g_count; }
int32_t Font_GetCapacity() { return g_capacity; }
bool Font_Exists(int32_t index) { return index >= 0 && index < g_count && g_fonts[index]; }
// A slot refilled after its font was deleted has no name: it answers as an
// empty slot does rather than with no text at all.
const char* Font_GetName(int32_t index)
{
    return Font_Exists(index) && g_names[index] ? g_names[index] : "<undefined>";
}
// Unlike Font_Exists, this gives null for a deleted or skipped slot inside the count instead of
// failing.
CFontMoldra* Font_Get(int32_t index) { return index >= 0 && index < g_count ? g_fonts[index] : nullptr; }

int32_t Font_Find(const char* name)
{
    if (!name) return -1;
    for (int32_t i = 0; i < g_count; ++i)
        if (g_fonts[i] && g_names[i] && strcmp(g_names[i], name) == 0) return i;
    return -1;
}

int32_t Font_SpriteCharacter(int32_t entry)
{
    // Entry 65 holding the bytes 0x41, 0x00 gives 0x0041. The result is -1 when no table is loaded
    // or the entry lies outside 0..255.
    if (!g_characterTable || entry < 0 || entry >= kCharacterTableEntries) return -1;
    return int32_t(uint16_t(g_characterTable[2 * entry] | g_characterTable[2 * entry + 1] << 8));
}

// --- Run-time fonts --------------------------------------------------------------------------------

int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last)
{
    return Append(new CFontMoldra(fileName, size, bold, italic, first, last));
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    // Past the table's 256 entries, or in a game without one, a frame draws
    // the code first + i itself.
    const std::string map = CharacterMap(sprite, [first](int32_t i) {
        const int32_t code = Font_SpriteCharacter(first + i);
        return code >= 0 ? code : first + i;
    });
    return Font_AddSpriteExt(sprite, map.c_str(), proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation)
{
    return Append(new CFontMoldra(sprite, map, proportional, separation));
}

bool Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last)
{
    // Checked here as well as in Put, so no font is built and no file is read for a bad index.
    if (index < 0 || index >= g_count) return false;
    return Put(index, new CFontMoldra(fileName, size, bold, italic, first, last));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    if (index < 0 || index >= g_count) return false;
    // Unlike Font_AddSprite, frame i draws code first + i without a look-up in the character
    // table.
    const std::string map = CharacterMap(sprite, [first](int32_t i) { return first + i; });
    return Font_ReplaceSpriteExt(index, sprite, map.c_str(), proportional, separation);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional, int32_t separation)
{
    if (index < 0 || index >= g_count) return false;
    return Put(index, new CFontMoldra(sprite, map, proportional, separation));
}

bool Font_Delete(int32_t index)
{
    // The slot stays inside the count, so later indices don't move. Font_Exists is false for it
    // afterwards, and Append never reuses it.
    if (!Font_Exists(index)) return false;
    delete g_fonts[index];
    g_fonts[index] = nullptr;
    if (g_names[index]) MEM_FREE(g_names[index]);
    g_names[index] = nullptr;
    return true;
}
