#include "Files/Font/Font_Main.h"

// Stand-in until fonts exist: the table stays empty and the chunk is
// accepted unread.
void Font_Init() {}
bool Font_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void Font_InitTextures() {}
void Font_FreeAll() {}
