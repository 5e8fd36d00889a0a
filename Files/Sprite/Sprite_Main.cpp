#include "Files/Sprite/Sprite_Main.h"

// Stand-in until sprites exist: the table stays empty and the chunk is
// accepted unread.
void Sprite_Clear() {}
bool Sprite_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void Sprite_InitTextures() {}
void Sprite_FreeAll() {}
void Sprite_EndStub() {}
