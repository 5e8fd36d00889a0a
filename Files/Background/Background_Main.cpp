#include "Files/Background/Background_Main.h"

// Stand-in until backgrounds exist: the table stays empty and the chunk is
// accepted unread.
void Background_Clear() {}
bool Background_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void Background_InitTextures() {}
void Background_FreeAll() {}
