#include "Files/Font/Font_Main.h"

// Stand-in until fonts exist: the table stays empty and the chunk is
// accepted unread.
void Font_Init() {}
bool Font_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void Font_InitTextures() {}
void Font_FreeAll() {}

// Stand-in until fonts land (see the header): no index names a font, so text
// is drawn with the text layer's default font.
int32_t Font_GetCount() { return 0; }
bool Font_Exists(int32_t) { return false; }
const char* Font_GetName(int32_t) { return nullptr; }
CFontMoldra* Font_Get(int32_t) { return nullptr; }
