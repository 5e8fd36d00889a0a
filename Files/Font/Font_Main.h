#pragma once
// The font table: every font of the running game by index, the fonts of the
// game data's FONT chunk first, then the fonts added while the game runs
// (always appended, named "__newfont<index>").  An empty slot (a record
// offset of 0, or a deleted font) holds no font and no name, and is not
// reused by additions.  The table also keeps the FreeType library of the
// TrueType fonts and the sprite-font character table (the chunk's last 512
// bytes: 256 character codes).

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

class CFontMoldra;
typedef struct FT_LibraryRec_* FT_Library;

// (Re)initialises the FreeType library ("Error while initialising FreeType
// %d\n" when it cannot) and empties the table (start of the chunk walk, and
// the game's end).
void Font_Init();
// Reads the FONT chunk; false, after a console line, when the chunk or a
// record is damaged.
bool Font_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Makes the textures of every font (start-up phase 2).
void Font_InitTextures();
void Font_FreeTextures();
// Frees the table (end of run).
void Font_FreeAll();
// The library every TrueType face is opened with (null when it could not
// be initialised).
FT_Library Font_GetFreeType();

// --- Queries ---------------------------------------------------------------------------------------
int32_t Font_GetCount();
// Slots allocated (grows by 5 when an addition finds the table full).
int32_t Font_GetCapacity();
// The index names a loaded font.
bool Font_Exists(int32_t index);
// The slot's name, "<undefined>" when no font is there.
const char* Font_GetName(int32_t index);
// The font of the index, or null.
CFontMoldra* Font_Get(int32_t index);
// The lowest index holding a font of that name (exact, case-sensitive); -1.
int32_t Font_Find(const char* name);
// The sprite-font character table entry, or -1 without a table.
int32_t Font_SpriteCharacter(int32_t entry);

// --- Run-time fonts --------------------------------------------------------------------------------
// Each addition gives its new index, also when the font could not be loaded
// (it then has no glyphs).
int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
// Frame i of the sprite draws the character of table entry first + i (the
// code first + i itself past the table or without one).  The sprite must
// exist (the built-ins check).
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* map, bool proportional, int32_t separation);
// The new font in place of the slot's (which keeps its name); false for an
// index out of range.
bool Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last);
// Frame i draws the character first + i.
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* map, bool proportional, int32_t separation);
// False for an index out of range or an empty slot.
bool Font_Delete(int32_t index);

// --- Built-ins -------------------------------------------------------------------------------------
// Registers the text built-ins (draw_set_font, the alignments, string_width
// and string_height with their _ext forms, the draw_text forms).
void InitTextDrawFunctions();
