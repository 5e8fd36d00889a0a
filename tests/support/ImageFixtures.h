// Small encoded images for the decoder tests, made with the encoding side of
// libpng, libjpeg and giflib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ImageFixtures {

using Bytes = std::vector<uint8_t>;

struct PNGSpec {
    int width = 1;
    int height = 1;
    int colourType = 6;  // libpng colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int bitDepth = 8;
    Bytes samples;       // rows from the top, packed as the colour type and depth store them
    std::vector<uint8_t> palette;  // R, G, B per entry (colour type 3)
    std::vector<uint8_t> alphas;   // tRNS entries (colour type 3)
    bool interlaced = false;
};
Bytes MakePNG(const PNGSpec& spec);
// An 8-bit RGBA PNG of the pixels (rows from the top).
Bytes MakeRGBAPNG(int width, int height, const Bytes& rgba);

// A baseline JPEG of 1 (grey) or 3 (RGB) components at quality 100, or with
// `arithmetic` its arithmetic-coded form.
Bytes MakeJPEG(int width, int height, int components, const Bytes& samples, bool arithmetic = false);

// A JPEG of 4-component samples (C, M, Y, K bytes as they are to be stored),
// kept as CMYK or, with `ycck`, turned into YCCK by the encoder; with
// `adobeMarker` false the Adobe marker (which says the bytes are inverted,
// as Adobe's software stores them) is left out.  Quality 100.
Bytes MakeCMYKJPEG(int width, int height, const Bytes& stored, bool ycck, bool adobeMarker = true);

// A progressive grey JPEG of a flat width x height image: a DC scan, then a
// first AC scan of coefficients 1..63 (a few end-of-band runs) with the point
// transform `al`, written 1 + repeats times.  With al 0 each copy is
// consistent with the one before (it sends the same bits again), so libjpeg
// decodes every one of them over the whole image; with al > 0 the second
// copy asks for bits that the first already sent, a bogus progression.
Bytes MakeRepeatedScansJPEG(int width, int height, int repeats, int al = 0);

// Copies whose headers claim another size: the PNG's IHDR (its CRC made
// anew), the JPEG's first frame header.
Bytes WithPNGSize(Bytes png, uint32_t width, uint32_t height);
Bytes WithJPEGSize(Bytes jpeg, int width, int height);

struct GIFSpec {
    int screenWidth = 1;
    int screenHeight = 1;
    std::vector<uint8_t> globalTable;  // R, G, B per entry; empty: none (2, 4, ... 256 entries)
    int left = 0, top = 0, width = 1, height = 1;
    std::vector<uint8_t> localTable;   // empty: none
    Bytes indices;                     // width x height, rows from the top
    int transparent = -1;              // -1: no graphic-control extension
    bool interlaced = false;
};
Bytes MakeGIF(const GIFSpec& spec);
// The GIF with a comment extension before its first image descriptor that
// makes the file `total` bytes long (the file itself when it already is).
Bytes PaddedGIF(Bytes gif, size_t total);

// A GIF whose first frame is all of index 1 (the global table is black and
// the colour (10, 20, 30)), LZW-coded by long runs so that frames of a
// billion pixels take a few hundred kilobytes.  With `dataRows` >= 0 the
// frame's data ends after that many rows (in the order they are stored),
// a frame whose data stops.
struct FlatGIFSpec {
    int screenWidth = 1, screenHeight = 1;
    int left = 0, top = 0, width = 1, height = 1;
    bool interlaced = false;
    int64_t dataRows = -1;
};
Bytes MakeFlatGIF(const FlatGIFSpec& spec);

// The PNG with its compressed data going on past the image with `extraMiB`
// mebibytes of zeros (one zlib stream, its check value right), in IDAT
// chunks of `chunkBytes` bytes at most; a mebibyte of zeros takes about a
// kilobyte.
Bytes WithTrailingData(const Bytes& png, uint32_t extraMiB, size_t chunkBytes);

// The RGBA pixel at (x, y) of a decoded image as 0xAABBGGRR.
uint32_t PixelAt(const uint8_t* rgba, int width, int x, int y);

}  // namespace ImageFixtures
