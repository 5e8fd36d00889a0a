// mkimages: writes the C++ source of the runner's compiled-in image table.
//
//     mkimages <output.cpp>
//
// The table (little-endian): u32 count (17), then count x {u32 size, u32
// offset}, then the entries, each starting on a 128-byte boundary (the first
// at 256).  Entries 0 to 15 are raw images {"RAW ", width, height, format 0,
// RGBA rows from the top}; entry 16 is a PNG file.
//
//   0        64 x 64    a soft dot (no user in the runner)
//   1 - 14   64 x 64    the particle shapes, in the order of the shape
//                       constants: pixel, disk, square, line, star, circle,
//                       ring, sphere, flare, spark, explosion, cloud, smoke,
//                       snow (white, the alpha is the shape)
//   15       256 x 128  the overlay font's glyph sheet (white glyphs whose
//                       alpha is their coverage)
//   16       64 x 64    a PNG of exactly 3018 bytes (no user in the runner)
//
// The source also holds the overlay font's glyph table: {x, y, width, height}
// of characters 32 to 136 on the sheet, matching the sheet pixel for pixel.
// Every glyph rectangle is 15 pixels high except the at sign's (13): the body
// of a glyph is 7 rows from row 3, descenders reach rows 10 and 11.  The
// advance of a glyph is its rectangle's width, one empty column included.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// --- Images -------------------------------------------------------------------------------------

struct Image {
    int width, height;
    std::vector<float> alpha;  // 0..1 per pixel; the colour is white
    Image(int w, int h) : width(w), height(h), alpha(size_t(w) * size_t(h), 0.0f) {}
    float& At(int x, int y) { return alpha[size_t(y) * size_t(width) + size_t(x)]; }
};

void PutU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutU32BE(Bytes& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

uint8_t AlphaByte(float a) { return uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f)); }

Bytes RawImage(const Image& image)
{
    Bytes out = {'R', 'A', 'W', ' '};
    PutU32(out, uint32_t(image.width));
    PutU32(out, uint32_t(image.height));
    PutU32(out, 0);
    for (float a : image.alpha) {
        const uint8_t alpha = AlphaByte(a);
        out.insert(out.end(), {255, 255, 255, alpha});
    }
    return out;
}

// Shapes are sampled at pixel centres relative to the image centre.
template <class F>
Image Shape(F f)
{
    Image image(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) image.At(x, y) = std::clamp(f(float(x) + 0.5f - 32.0f, float(y) + 0.5f - 32.0f), 0.0f, 1.0f);
    return image;
}

// Deterministic value noise in 0..1.
float Hash(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFu) / 65535.0f;
}

float Noise(float x, float y, int seed)
{
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = Hash(x0, y0, seed), b = Hash(x0 + 1, y0, seed);
    const float c = Hash(x0, y0 + 1, seed), d = Hash(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float Fractal(float x, float y, int seed, int octaves)
{
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += Noise(x, y, seed + i) * amplitude;
        total += amplitude;
        x *= 2, y *= 2, amplitude *= 0.5f;
    }
    return sum / total;
}

float Radius(float x, float y) { return std::sqrt(x * x + y * y); }

// 1 inside, 0 outside, a one-pixel ramp at the edge.
float Edge(float distanceInside) { return std::clamp(distanceInside + 0.5f, 0.0f, 1.0f); }

// Distance from (x, y) to the segment from (ax, ay) to (bx, by).
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float px = ax + t * dx - x, py = ay + t * dy - y;
    return std::sqrt(px * px + py * py);
}

bool InsideStar(float x, float y)
{
    // Five points, outer radius 30, inner 12, the first point up.
    float px[10], py[10];
    for (int i = 0; i < 10; ++i) {
        const float r = (i % 2 == 0) ? 30.0f : 12.0f;
        const float a = float(M_PI) * (-0.5f + float(i) / 5.0f);
        px[i] = r * std::cos(a), py[i] = r * std::sin(a);
    }
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++) {
        if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) inside = !inside;
    }
    return inside;
}

std::vector<Image> ParticleShapes()
{
    std::vector<Image> shapes;
    // pixel: a 2 x 2 dot in the middle.
    shapes.push_back(Shape([](float x, float y) { return std::fabs(x) < 1.0f && std::fabs(y) < 1.0f ? 1.0f : 0.0f; }));
    // disk
    shapes.push_back(Shape([](float x, float y) { return Edge(30.0f - Radius(x, y)); }));
    // square
    shapes.push_back(Shape([](float x, float y) { return std::max(std::fabs(x), std::fabs(y)) < 30.0f ? 1.0f : 0.0f; }));
    // line: a horizontal bar fading at its ends
    shapes.push_back(Shape([](float x, float y) {
        return Edge(2.5f - std::fabs(y)) * std::clamp((31.0f - std::fabs(x)) / 4.0f, 0.0f, 1.0f);
    }));
    // star
    shapes.push_back(Shape([](float x, float y) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) hits += InsideStar(x - 0.375f + 0.25f * float(sx), y - 0.375f + 0.25f * float(sy));
        return float(hits) / 16.0f;
    }));
    // circle: a thin outline
    shapes.push_back(Shape([](float x, float y) { return Edge(1.5f - std::fabs(Radius(x, y) - 28.5f)); }));
    // ring: a soft band
    shapes.push_back(Shape([](float x, float y) {
        const float d = (Radius(x, y) - 22.0f) / 6.0f;
        return std::exp(-d * d);
    }));
    // sphere: bright middle falling off to the rim
    shapes.push_back(Shape([](float x, float y) {
        const float r = Radius(x, y) / 31.0f;
        return r >= 1.0f ? 0.0f : std::sqrt(1.0f - r * r);
    }));
    // flare: a glow with a cross of rays
    shapes.push_back(Shape([](float x, float y) {
        const float r = Radius(x, y);
        const float glow = std::exp(-r * r / 120.0f);
        const float rays = std::exp(-std::fabs(x) * 1.5f) + std::exp(-std::fabs(y) * 1.5f);
        return glow + rays * std::max(0.0f, 1.0f - r / 31.0f) * 0.8f;
    }));
    // spark: eight thin rays
    shapes.push_back(Shape([](float x, float y) {
        const float r = Radius(x, y);
        if (r < 1.0f) return 1.0f;
        const float a = std::atan2(y, x);
        const float ray = std::pow(std::fabs(std::cos(a * 4.0f)), 40.0f);
        return ray * std::max(0.0f, 1.0f - r / 31.0f) + std::exp(-r * r / 8.0f);
    }));
    // explosion: a ragged blob
    shapes.push_back(Shape([](float x, float y) {
        const float n = Fractal((x + 32.0f) / 8.0f, (y + 32.0f) / 8.0f, 11, 4);
        return (1.0f - Radius(x, y) / 31.0f) * 1.4f + (n - 0.5f) * 1.2f;
    }));
    // cloud: a soft, slowly varying blob
    shapes.push_back(Shape([](float x, float y) {
        const float n = Fractal((x + 32.0f) / 16.0f, (y + 32.0f) / 16.0f, 23, 3);
        const float fall = std::max(0.0f, 1.0f - Radius(x, y) / 31.0f);
        return fall * (0.4f + n);
    }));
    // smoke: fine noise in a soft blob
    shapes.push_back(Shape([](float x, float y) {
        const float n = Fractal((x + 32.0f) / 6.0f, (y + 32.0f) / 6.0f, 37, 4);
        const float fall = std::max(0.0f, 1.0f - Radius(x, y) / 31.0f);
        return fall * fall * (0.2f + n) * 1.3f;
    }));
    // snow: a six-armed flake
    shapes.push_back(Shape([](float x, float y) {
        float best = 1e9f;
        for (int i = 0; i < 6; ++i) {
            const float a = float(M_PI) * float(i) / 3.0f;
            const float ex = 28.0f * std::cos(a), ey = 28.0f * std::sin(a);
            best = std::min(best, SegmentDistance(x, y, 0, 0, ex, ey));
            // Two small branches on each arm.
            const float mx = 0.6f * ex, my = 0.6f * ey;
            for (int side = -1; side <= 1; side += 2) {
                const float b = a + float(side) * float(M_PI) / 4.0f;
                best = std::min(best, SegmentDistance(x, y, mx, my, mx + 8.0f * std::cos(b), my + 8.0f * std::sin(b)));
            }
        }
        return Edge(1.5f - best);
    }));
    return shapes;
}

// --- Overlay font ---------------------------------------------------------------------------------

constexpr int kFirstChar = 32, kLastChar = 136;
constexpr int kCellHeight = 15, kAtHeight = 13, kBodyTop = 3;
constexpr int kSheetWidth = 256, kSheetHeight = 128;

// 5 x 9 designs: rows 0 to 6 stand on the line, rows 7 and 8 hang below it.
// '#' is a set pixel.
struct GlyphDesign {
    int ch;
    const char* rows;  // up to 9 rows of 5, separated by spaces
};

const GlyphDesign kDesigns[] = {
    {'!', "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#.."},
    {'"', ".#.#. .#.#. .#.#."},
    {'#', ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#."},
    {'$', "..#.. .#### #.#.. .###. ..#.# ####. ..#.."},
    {'%', "##... ##..# ...#. ..#.. .#... #..## ...##"},
    {'&', ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#"},
    {'\'', "..#.. ..#.. .#..."},
    {'(', "...#. ..#.. .#... .#... .#... ..#.. ...#."},
    {')', ".#... ..#.. ...#. ...#. ...#. ..#.. .#..."},
    {'*', "..... ..#.. #.#.# .###. #.#.# ..#.. ....."},
    {'+', "..... ..#.. ..#.. ##### ..#.. ..#.. ....."},
    {',', "..... ..... ..... ..... ..... .##.. .##.. ..#.. .#..."},
    {'-', "..... ..... ..... ##### ..... ..... ....."},
    {'.', "..... ..... ..... ..... ..... .##.. .##.."},
    {'/', "..... ....# ...#. ..#.. .#... #.... ....."},
    {'0', ".###. #...# #..## #.#.# ##..# #...# .###."},
    {'1', "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###."},
    {'2', ".###. #...# ....# ...#. ..#.. .#... #####"},
    {'3', "##### ...#. ..#.. ...#. ....# #...# .###."},
    {'4', "...#. ..##. .#.#. #..#. ##### ...#. ...#."},
    {'5', "##### #.... ####. ....# ....# #...# .###."},
    {'6', "..##. .#... #.... ####. #...# #...# .###."},
    {'7', "##### ....# ...#. ..#.. .#... .#... .#..."},
    {'8', ".###. #...# #...# .###. #...# #...# .###."},
    {'9', ".###. #...# #...# .#### ....# ...#. .##.."},
    {':', "..... .##.. .##.. ..... .##.. .##.. ....."},
    {';', "..... .##.. .##.. ..... .##.. .##.. ..#.. .#..."},
    {'<', "...#. ..#.. .#... #.... .#... ..#.. ...#."},
    {'=', "..... ..... ##### ..... ##### ..... ....."},
    {'>', ".#... ..#.. ...#. ....# ...#. ..#.. .#..."},
    {'?', ".###. #...# ....# ...#. ..#.. ..... ..#.."},
    {'@', ".###. #...# ....# .##.# #.#.# #.#.# .###."},
    {'A', ".###. #...# #...# ##### #...# #...# #...#"},
    {'B', "####. #...# #...# ####. #...# #...# ####."},
    {'C', ".###. #...# #.... #.... #.... #...# .###."},
    {'D', "###.. #..#. #...# #...# #...# #..#. ###.."},
    {'E', "##### #.... #.... ####. #.... #.... #####"},
    {'F', "##### #.... #.... ####. #.... #.... #...."},
    {'G', ".###. #...# #.... #.### #...# #...# .####"},
    {'H', "#...# #...# #...# ##### #...# #...# #...#"},
    {'I', ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    {'J', "..### ...#. ...#. ...#. ...#. #..#. .##.."},
    {'K', "#...# #..#. #.#.. ##... #.#.. #..#. #...#"},
    {'L', "#.... #.... #.... #.... #.... #.... #####"},
    {'M', "#...# ##.## #.#.# #.#.# #...# #...# #...#"},
    {'N', "#...# #...# ##..# #.#.# #..## #...# #...#"},
    {'O', ".###. #...# #...# #...# #...# #...# .###."},
    {'P', "####. #...# #...# ####. #.... #.... #...."},
    {'Q', ".###. #...# #...# #...# #.#.# #..#. .##.#"},
    {'R', "####. #...# #...# ####. #.#.. #..#. #...#"},
    {'S', ".#### #.... #.... .###. ....# ....# ####."},
    {'T', "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."},
    {'U', "#...# #...# #...# #...# #...# #...# .###."},
    {'V', "#...# #...# #...# #...# #...# .#.#. ..#.."},
    {'W', "#...# #...# #...# #.#.# #.#.# #.#.# .#.#."},
    {'X', "#...# #...# .#.#. ..#.. .#.#. #...# #...#"},
    {'Y', "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#.."},
    {'Z', "##### ....# ...#. ..#.. .#... #.... #####"},
    {'[', ".###. .#... .#... .#... .#... .#... .###."},
    {'\\', "..... #.... .#... ..#.. ...#. ....# ....."},
    {']', ".###. ...#. ...#. ...#. ...#. ...#. .###."},
    {'^', "..#.. .#.#. #...#"},
    {'_', "..... ..... ..... ..... ..... ..... ..... #####"},
    {'`', ".#... ..#.. ...#."},
    {'a', "..... ..... .###. ....# .#### #...# .####"},
    {'b', "#.... #.... #.##. ##..# #...# #...# ####."},
    {'c', "..... ..... .###. #.... #.... #...# .###."},
    {'d', "....# ....# .##.# #..## #...# #...# .####"},
    {'e', "..... ..... .###. #...# ##### #.... .###."},
    {'f', "..##. .#..# .#... ###.. .#... .#... .#..."},
    {'g', "..... ..... .#### #...# #...# .#### ....# #...# .###."},
    {'h', "#.... #.... #.##. ##..# #...# #...# #...#"},
    {'i', "..#.. ..... .##.. ..#.. ..#.. ..#.. .###."},
    {'j', "...#. ..... ..##. ...#. ...#. ...#. ...#. #..#. .##.."},
    {'k', "#.... #.... #..#. #.#.. ##... #.#.. #..#."},
    {'l', ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    {'m', "..... ..... ##.#. #.#.# #.#.# #...# #...#"},
    {'n', "..... ..... #.##. ##..# #...# #...# #...#"},
    {'o', "..... ..... .###. #...# #...# #...# .###."},
    {'p', "..... ..... ####. #...# #...# ####. #.... #.... #...."},
    {'q', "..... ..... .#### #...# #...# .#### ....# ....# ....#"},
    {'r', "..... ..... #.##. ##..# #.... #.... #...."},
    {'s', "..... ..... .###. #.... .###. ....# ####."},
    {'t', ".#... .#... ###.. .#... .#... .#..# ..##."},
    {'u', "..... ..... #...# #...# #...# #..## .##.#"},
    {'v', "..... ..... #...# #...# #...# .#.#. ..#.."},
    {'w', "..... ..... #...# #...# #.#.# #.#.# .#.#."},
    {'x', "..... ..... #...# .#.#. ..#.. .#.#. #...#"},
    {'y', "..... ..... #...# #...# #...# .#### ....# #...# .###."},
    {'z', "..... ..... ##### ...#. ..#.. .#... #####"},
    {'{', "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#."},
    {'|', "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."},
    {'}', ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#..."},
    {'~', "..... ..... .#... #.#.# ...#."},
    {127, "##### ##### ##### ##### ##### ##### #####"},  // a full block
    {128, "..... ..#.. .#... ##### .#... ..#.. ....."},  // arrow left
    {129, "..... ..#.. ...#. ##### ...#. ..#.. ....."},  // arrow right
    {130, "..#.. .###. #.#.# ..#.. ..#.. ..#.. ..#.."},  // arrow up
    {131, "..#.. ..#.. ..#.. ..#.. #.#.# .###. ..#.."},  // arrow down
    {132, "..... ..... .###. .###. .###."},              // bullet
    {133, ".##.. #..#. #..#. .##.."},                    // degree
    {134, "..... ....# ...#. #.#.. .#..."},              // tick
    {135, "..... #...# .#.#. ..#.. .#.#. #...#"},        // cross
    {136, "..... ..... ..... ..... ..... ..... #.#.#"},  // ellipsis
};

struct Glyph {
    bool pixels[9][5] = {};
    int left = 0, width = 0;  // the columns used
};

Glyph ParseGlyph(const char* rows)
{
    Glyph g;
    int row = 0, col = 0;
    for (const char* p = rows; *p; ++p) {
        if (*p == ' ') {
            ++row, col = 0;
            continue;
        }
        if (row < 9 && col < 5) g.pixels[row][col] = (*p == '#');
        ++col;
    }
    int first = 5, last = -1;
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 9; ++r)
            if (g.pixels[r][c]) first = std::min(first, c), last = std::max(last, c);
    if (last < 0) first = 0, last = 0;
    g.left = first;
    g.width = last - first + 1;
    return g;
}

struct FontSheet {
    Image sheet{kSheetWidth, kSheetHeight};
    std::vector<uint8_t> glyphTable;  // 4 bytes per character
};

FontSheet BuildFont()
{
    FontSheet font;
    int penX = 0, penY = 0;
    for (int ch = kFirstChar; ch <= kLastChar; ++ch) {
        Glyph g;
        int width;
        if (ch == ' ') {
            width = 4;
        } else {
            const GlyphDesign* d = nullptr;
            for (const GlyphDesign& candidate : kDesigns)
                if (candidate.ch == ch) d = &candidate;
            if (!d) {
                fprintf(stderr, "mkimages: no design for character %d\n", ch);
                exit(1);
            }
            g = ParseGlyph(d->rows);
            // Digits keep their full width so that numbers line up.
            if (ch >= '0' && ch <= '9') g.left = 0, g.width = 5;
            width = g.width + 1;  // one empty column to the next glyph
        }
        const int height = ch == '@' ? kAtHeight : kCellHeight;
        // One empty pixel between rectangles on the sheet, so that sampling
        // half a pixel outside a glyph reads nothing of its neighbour.
        if (penX + width > kSheetWidth) penX = 0, penY += kCellHeight + 1;
        if (penY + kCellHeight > kSheetHeight) {
            fprintf(stderr, "mkimages: the glyphs do not fit on the sheet\n");
            exit(1);
        }
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < g.width; ++c)
                if (g.pixels[r][g.left + c]) font.sheet.At(penX + c, penY + kBodyTop + r) = 1.0f;
        font.glyphTable.insert(font.glyphTable.end(),
                               {uint8_t(penX), uint8_t(penY), uint8_t(width), uint8_t(height)});
        penX += width + 1;
    }
    return font;
}

// --- PNG ----------------------------------------------------------------------------------------

void PngChunk(Bytes& out, const char* type, const Bytes& data)
{
    PutU32BE(out, uint32_t(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutU32BE(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// An RGBA PNG of the image, padded with a text chunk to exactly `size` bytes.
Bytes PngOfSize(const Image& image, size_t size)
{
    Bytes raw;
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < image.width; ++x) raw.insert(raw.end(), {255, 255, 255, AlphaByte(image.alpha[size_t(y) * size_t(image.width) + size_t(x)])});
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) {
        fprintf(stderr, "mkimages: deflate failed\n");
        exit(1);
    }
    packed.resize(packedSize);

    Bytes header;
    PutU32BE(header, uint32_t(image.width));
    PutU32BE(header, uint32_t(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, not interlaced

    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", packed);
    const size_t fixed = png.size() + 12 /* tEXt */ + 12 /* IEND */;
    const char keyword[] = "Comment";
    if (fixed + sizeof keyword > size) {
        fprintf(stderr, "mkimages: the PNG does not fit in %zu bytes\n", size);
        exit(1);
    }
    Bytes text(keyword, keyword + sizeof keyword);  // keyword and its 0 byte
    text.resize(size - fixed, ' ');
    PngChunk(png, "tEXt", text);
    PngChunk(png, "IEND", {});
    return png;
}

// --- Table --------------------------------------------------------------------------------------

Bytes BuildTable(const std::vector<Bytes>& entries)
{
    Bytes table;
    PutU32(table, uint32_t(entries.size()));
    size_t offset = 256;
    std::vector<size_t> offsets;
    for (const Bytes& e : entries) {
        offsets.push_back(offset);
        PutU32(table, uint32_t(e.size()));
        PutU32(table, uint32_t(offset));
        offset = (offset + e.size() + 127) / 128 * 128;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        table.resize(offsets[i], 0);
        table.insert(table.end(), entries[i].begin(), entries[i].end());
    }
    return table;
}

void WriteArray(FILE* f, const char* declaration, const Bytes& bytes)
{
    fprintf(f, "%s = {", declaration);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0) fputs("\n", f);
        fprintf(f, "%u,", unsigned(bytes[i]));
    }
    fputs("\n};\n", f);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: mkimages <output.cpp>\n");
        return 2;
    }
    std::vector<Bytes> entries;
    entries.push_back(RawImage(Shape([](float x, float y) { return 1.0f - Radius(x, y) / 8.0f; })));
    for (const Image& shape : ParticleShapes()) entries.push_back(RawImage(shape));
    const FontSheet font = BuildFont();
    entries.push_back(RawImage(font.sheet));
    entries.push_back(PngOfSize(Shape([](float x, float y) { return 1.0f - Radius(x, y) / 31.0f; }), 3018));
    const Bytes table = BuildTable(entries);

    FILE* f = fopen(argv[1], "w");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    fputs("// Generated by tools/mkimages: the compiled-in image table and the overlay\n"
          "// font's glyph table.  Do not edit.\n\n#include <cstdint>\n\n",
          f);
    WriteArray(f, "alignas(128) extern const uint8_t g_BuiltinImageTable[]", table);
    fprintf(f, "extern const uint32_t g_BuiltinImageTableLength = %zuu;\n", table.size());
    WriteArray(f, "extern const uint8_t g_OverlayFontGlyphs[]", font.glyphTable);
    const bool ok = fclose(f) == 0;
    return ok ? 0 : 1;
}
