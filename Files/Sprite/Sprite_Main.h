#pragma once
// The sprite table as the rest of the runner sees it.

#include <cstdint>

#include "Files/Sprite/Sprite_Class.h"

bool Sprite_Exists(int32_t index);
CSprite* Sprite_Get(int32_t index);
int32_t Sprite_Find(const char* name);
// The name, "<undefined>" for an index without a sprite.
const char* Sprite_GetName(int32_t index);

// Stand-in until sprites land: tests and the loader add plain sprite records
// here (the name is copied); the index is returned.
int32_t Sprite_StandIn_Add(const char* name, int32_t width, int32_t height, int32_t xorigin, int32_t yorigin,
                           const tagQKRECT& bbox, int32_t frames, bool precise);
void Sprite_StandIn_Clear();
