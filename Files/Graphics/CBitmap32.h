#pragma once
// CBitmap32: the runner's in-memory image of 32-bit pixels with alpha.
// Sprites and backgrounds keep their frames as CBitmap32 objects and turn
// them into textures (GR_Texture_CreateFromBitmap).
//
// Each pixel is one word 0xAARRGGBB (bytes blue, green, red, alpha in memory),
// rows from the top, width pixels each.  A pixel is transparent when its word
// is below 0x01000000.  Script colours (0x00BBGGRR) become pixels as
// 0xFF000000 | red << 16 | green << 8 | blue.
//
// Stream form (32-bit little-endian integers), read by the stream constructor:
//   800: width, height, a length L and L bytes of which the first
//        width x height x 4 are the pixels;
//   540: a valid flag; when valid width, height, then a compressed block (a
//        length L and L bytes of one zlib stream inflating to the pixels).
// Any other version gives an invalid bitmap and nothing more is read.  Pixels
// the block does not hold stay 0.
//
// No operation reports an error: an unusable source gives an invalid bitmap
// (no pixels, 0 x 0) and members on an invalid bitmap do nothing.

#include <cstdint>

class CStream;
class TBitmap;

class CBitmap32 {
public:
    // The stream form at the stream's position (see above).  A size that is
    // negative or beyond the decoder limits gives an invalid bitmap; the
    // stream still moves past the pixel block.
    explicit CBitmap32(CStream* stream);
    CBitmap32(const CBitmap32& other);
    // The w x h rectangle at (x, y) of the source; invalid unless it lies
    // inside a valid source.
    CBitmap32(const CBitmap32& source, int x, int y, int w, int h);
    // max(w, 1) x max(h, 1) pixels of the script colour, opaque.
    CBitmap32(int w, int h, uint32_t colour);
    // A gradient from colour 1 to colour 2 (script colours), opaque; kind 0
    // across, 1 down, 2 towards the centre (rectangle), 3 ellipse rings,
    // 4 across towards the middle column, 5 down towards the middle row;
    // another kind is black.
    CBitmap32(int w, int h, uint32_t colour1, uint32_t colour2, int kind);
    // From a 24-bit (format 6) or 32-bit (format 7) TBitmap, every pixel made
    // opaque; another format or null is invalid.  Then the flags: remove
    // background, and only with it, smooth edges.
    CBitmap32(TBitmap* bitmap, bool removeBackground, bool smooth);
    // With keepAlpha: only from a 32-bit TBitmap, rows copied as they are
    // (alpha kept); else as the constructor above.  Then the flags.
    CBitmap32(TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
    virtual ~CBitmap32();
    CBitmap32& operator=(const CBitmap32&) = delete;

    bool IsValid() const { return m_valid; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    uint32_t* GetPixels() const { return m_pixels; }

    struct PixelArray {
        int32_t byteLength;
        uint32_t* pixels;
    };
    PixelArray GetPixelArray() const { return {m_byteLength, m_pixels}; }

    // Nearest-neighbour resize in place; nothing for an invalid bitmap, an
    // unchanged size or a size below 1.
    void Stretch(int width, int height);
    // Over the overlapping area each alpha becomes min(own alpha, mean of the
    // other's red, green and blue).
    void SetAlphaFrom(const CBitmap32* other);
    void SetAlpha(uint8_t alpha);

    // {left, top, right, bottom} of the pixels with alpha above 0; starts at
    // {width - 1, height - 1, 0, 0}, so no opaque pixel gives left > right;
    // {0, 0, 0, 0} for an invalid or empty bitmap.
    struct Bounds {
        int32_t left, top, right, bottom;
    };
    Bounds GetOpaqueBounds() const;

    // New TBitmaps (the caller deletes them); null when invalid.
    TBitmap* ToTBitmap24() const;
    TBitmap* ToTBitmap32() const;

    // Colour key on the bottom-left pixel's RGB, then BleedColour.
    void RemoveBackground();
    // Each transparent pixel, in scan order, takes 0x20 of alpha from every
    // pixel of its 3 x 3 neighbourhood that has at least 0x20.
    void SmoothEdges();
    // Each transparent pixel takes the RGB of its first opaque neighbour:
    // left, right, above, below.
    void BleedColour();
    void Assign(const CBitmap32& other);
    // Writes the version 540 form.
    void WriteToStream(CStream* stream) const;
    // Writes the bitmap as an 8-bit RGBA PNG at a file path; false after a
    // console line on failure.
    bool write_png_file(const char* path) const;

    // The pixel of a script colour (0x00BBGGRR).
    static uint32_t PixelFromColour(uint32_t colour)
    {
        return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    }

private:
    // Makes the bitmap valid with w x h zero pixels; false (and invalid) when
    // the size cannot be held.
    bool Allocate(int w, int h);
    void Clear();
    void FromTBitmap(TBitmap* bitmap, bool keepAlpha);
    void ApplyFlags(bool removeBackground, bool smooth);

    bool m_valid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_byteLength = 0;
    uint32_t* m_pixels = nullptr;
};
