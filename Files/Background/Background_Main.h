#pragma once
// The background table as start-up and the game data loader see it.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

// Empties the table (start of the chunk walk).
void Background_Clear();
// Reads the chunk's records; false when the chunk is damaged.
bool Background_Load(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Makes the textures of every background (start-up phase 2).
void Background_InitTextures();
// Frees the table (end of run).
void Background_FreeAll();

// The background table as rooms see it.
//
// Stand-in until backgrounds land: a table of sizes and tile-set fields that
// tests fill; drawing treats the image as opaque white (a rectangle in the
// blend colour and alpha).  The background task replaces it with the whole
// record and keeps these names.
struct QKTPageEntry;
class CBackground {
public:
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // The image repeated over the clip rectangle (x, y, width, height) in
    // the tiled directions, from (x, y).
    void DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float clipX, float clipY,
                   float clipWidth, float clipHeight, uint32_t colour, float alpha);
    // The part (left, top, width, height) at (x, y), scaled.
    void DrawPart(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    // The part scaled and rotated (degrees) about (x, y), four corner colours.
    void DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    int32_t m_width = 0;
    int32_t m_height = 0;
    // Its own texture (-1: none) or its place on a texture page.
    int32_t m_textureId = -1;
    const QKTPageEntry* m_pPageEntry = nullptr;
    // Tile set: tile size, borders around each tile, tiles per row of the
    // image, tile count, frames per tile with their table (tile t, frame f:
    // entry t x framesPerTile + f names the tile image; 0 draws nothing) and
    // the frame length.
    int32_t m_tileWidth = 0, m_tileHeight = 0;
    int32_t m_tileHBorder = 0, m_tileVBorder = 0;
    int32_t m_tileColumns = 0;
    int32_t m_tileCount = 0;
    int32_t m_framesPerTile = 0;
    const int32_t* m_pFrameTable = nullptr;
    int64_t m_frameLength = 0;
};
bool Background_Exists(int32_t index);
// The background of that index, or null outside the table.
CBackground* Background_Get(int32_t index);
// Stand-in: adds a background of that size; its index.
int32_t Background_StandIn_Add(int32_t width, int32_t height);
void Background_StandIn_Clear();
// Stand-in until backgrounds land: the slots of the table; the stand-in
// records have no names (null).
int32_t Background_GetCount();
const char* Background_GetName(int32_t index);
