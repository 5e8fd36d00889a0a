#pragma once
// CBackground: one background image.  A background of the game data is a
// rectangle on a texture page (its page entry) and owns no pixels; one made
// or loaded at run time owns its pixels (a CBitmap32) and a texture of its
// own.  A record draws through its page entry when it has one, else through
// its texture id.
//
// Backgrounds of new-format games (layer mode) also carry a tile set, read
// from the game data only, which the tilemap drawing of rooms reads.
//
// Colours are script colours (0x00BBGGRR), alpha 0..1, angles in degrees,
// positions in room units.

#include <cstddef>
#include <cstdint>

class CBitmap32;
class TBitmap;
struct QKTPageEntry;

class CBackground {
public:
    CBackground() = default;
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Deletes the bitmap, frees the texture (id -1), drops the page entry
    // and zeroes the size, the flags and the tile-set geometry.
    void Clear();

    // --- Images ---------------------------------------------------------------------------------
    // The whole file from the save area, else the bundle; the texture is
    // freed first.  True whatever the decoding gave (the path was resolved
    // by the caller).
    bool LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // JPEG (FF D8 FF), GIF (GIF8) or PNG (89 'PNG') bytes; false, after the
    // console line "Failed to decode background data in <what>", for bytes
    // that are none of these or do not decode.
    bool LoadFromData(const uint8_t* bytes, size_t length, const char* what, bool transparent, bool smooth,
                      bool preload, bool keepAlpha);
    // The image of a bitmap of any pixel format (only its alpha with
    // keepAlpha); larger than the largest texture: an opaque red image of
    // the size cut to it, after a console line.
    void CreateFromBitmap(TBitmap* bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha);
    void CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload);
    // Gradient kinds as CBitmap32's gradient constructor.
    void CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind,
                        bool preload);
    // Alpha from the other's brightness; both need bitmaps of their own,
    // else the console line "Both bitmaps need to be duplicated first".
    void SetAlphaFrom(const CBackground* other);
    // A copy of the other (its page entry shared, its bitmap copied).
    void Assign(const CBackground* other);
    // Reads a page-entry background's pixels back into a bitmap of its own
    // and drops the entry; false when it has a bitmap already or the read
    // fails.
    bool MakeOwnBitmap();
    // The texture made again from the bitmap (-1 without one), preloaded
    // when flagged.
    void CreateTexture();
    void FreeTexture();

    // The page entry's address when there is one, else the texture id.
    intptr_t GetTexture() const;
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent; }
    bool GetSmooth() const { return m_smooth; }
    bool GetPreload() const { return m_preload; }
    const CBitmap32* GetBitmap() const { return m_pBitmap; }

    // --- Drawing --------------------------------------------------------------------------------
    // Unscaled, white, the current draw alpha.
    void DrawSimple(float x, float y);
    void Draw(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    // Nothing unless the wanted and the own size are positive.
    void DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawPart(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                  uint32_t colour, float alpha);
    // Colours top-left, top-right, bottom-right, bottom-left.
    void DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    // Copies on a grid through (x, y) over the area, in the tiled
    // directions.
    void DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float areaLeft,
                   float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha);

    // --- Fields ---------------------------------------------------------------------------------
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_transparent = false;
    bool m_smooth = false;
    bool m_preload = false;
    // Its own texture (-1: none), its pixels (run-time images) or its place
    // on a texture page (game data).
    int32_t m_textureId = -1;
    CBitmap32* m_pBitmap = nullptr;
    QKTPageEntry* m_pPageEntry = nullptr;
    // Tile set: tile size, borders around each tile, tiles per row of the
    // image, tile count, frames per tile with their table (tile t, frame f:
    // entry t x framesPerTile + f names the tile image; 0 draws nothing) and
    // the frame length, copied unchanged from the game data.
    int32_t m_tileWidth = 0, m_tileHeight = 0;
    int32_t m_tileHBorder = 0, m_tileVBorder = 0;
    int32_t m_tileColumns = 0;
    int32_t m_framesPerTile = 0;
    int32_t m_tileCount = 0;
    int64_t m_frameLength = 0;
    const int32_t* m_pFrameTable = nullptr;

private:
    // Takes the bitmap as the image: its size, its texture.
    void TakeBitmap(CBitmap32* bitmap, bool preload);
};
