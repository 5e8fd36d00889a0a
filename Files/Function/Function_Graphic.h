#pragma once
// The graphics built-ins: display and window queries, the drawing state and
// colours, primitives, text, sprites and backgrounds, tiles, surfaces,
// skeletons and textures, with the direct entries that compiled game code
// calls without the built-in table.
//
// InitGraphicFunctions registers the 291 names of the group, one row
// function per kind in this order; the registered argument counts are the
// documented ones (the call bridge passes whatever the call site gave).

#include <cstdint>

class CInstance;

void InitGraphicFunctions();
// The rows, in registration order.
void InitDisplayFunctions();     // display, window, screen, drawing state, colours
void InitPrimitiveFunctions();   // shapes, health bar, path, user primitives
void InitTextDrawFunctions();    // fonts, alignment, text measuring and drawing
void InitSpriteDrawFunctions();  // draw_self, draw_sprite*, draw_background*
void InitTileFunctions();        // tile_*
void InitSurfaceFunctions();     // surface_*, draw_surface*
void InitSkeletonFunctions();    // skeleton_*, draw_skeleton*
void InitTextureFunctions();     // texture handles, uvs, samplers

// --- Switches owned here ---------------------------------------------------------------------------
// draw_enable_swf_aa and draw_set_swf_aa_level (0..1): read by the vector
// sprite drawing.
extern bool g_SWFAntiAlias;
extern float g_SWFAntiAliasLevel;

// --- Colours ---------------------------------------------------------------------------------------
// red + green x 256 + blue x 65536 in 32-bit arithmetic, nothing masked.
int32_t Draw_MakeColour(int32_t red, int32_t green, int32_t blue);
void Draw_SetBlendMode(int32_t mode);

// --- Direct entries of sprites ---------------------------------------------------------------------
// A negative sub-image takes the integer part of the instance's image_index;
// a sprite that does not resolve draws nothing.
void Draw_Self(CInstance* instance);
void Draw_Sprite(CInstance* instance, int32_t sprite, int32_t subimage, float x, float y);
void Draw_SpriteExt(CInstance* instance, int32_t sprite, int32_t subimage, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha);
void Draw_SpritePart(CInstance* instance, int32_t sprite, int32_t subimage, float left, float top, float width,
                     float height, float x, float y);

// --- Surfaces --------------------------------------------------------------------------------------
bool Surface_SetTarget(int32_t id);

// --- Texture values --------------------------------------------------------------------------------
// A script texture value is -1, a texture id or the address of a page
// entry the texture table knows.  The one classifier: the texture id it
// stands for (a page entry's page) and the entry, or false for -1 and for
// anything that is neither (never dereferenced).
struct QKTPageEntry;
bool TextureValue_Resolve(intptr_t value, int32_t* textureId, const QKTPageEntry** entry);
