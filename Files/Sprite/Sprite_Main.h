#pragma once
// The sprite table as start-up and the game data loader see it.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

// Empties the table (start of the chunk walk).
void Sprite_Clear();
// Reads the chunk's records; false when the chunk is damaged.
bool Sprite_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Makes the textures of every sprite (start-up phase 2).
void Sprite_InitTextures();
// Frees the table (end of run).
void Sprite_FreeAll();
// A teardown step that does nothing.
void Sprite_EndStub();
// The sprite table as the rest of the runner sees it.

#include <cstdint>
#include <vector>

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

// --- Drawing ------------------------------------------------------------------------------------
class CInstance;
// The instance whose sprite is being drawn (the room drawing sets it around
// an instance's default drawing), or null.
extern CInstance* DrawingInstance;

// Frame `frame` at (x, y) around the sprite's origin, scaled, rotated by
// `angle` degrees, blended with a script colour (0x00BBGGRR) and alpha.
void SpriteDraw(CSprite* sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                uint32_t colour, float alpha);
// The frame unscaled, unrotated, white and opaque.
void SpriteDrawSimple(CSprite* sprite, int frame, float x, float y);

// Stand-in until sprite drawing lands: a frame draws as an opaque white
// image of the sprite's size (a rectangle in the blend colour and alpha),
// and every draw is recorded here for tests.
struct SpriteStandInDraw {
    enum Kind { kDraw, kSimple, kPart, kTiled } kind;
    const CSprite* sprite;
    int frame;
    float x, y, xscale, yscale, angle;
    uint32_t colour;
    float alpha;
};
std::vector<SpriteStandInDraw>& Sprite_StandIn_Draws();

// The number of slots of the sprite table.
int32_t Sprite_GetCount();
