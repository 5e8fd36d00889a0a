#include "Files/Graphics_API/CommonOpenGL/GL_PVRTC.h"

#include <cstring>
#include <vector>

#include "Files/Graphics_API/Image_Limits.h"

namespace {

// A colour with 5-bit red, green and blue and 4-bit alpha, the precision the
// format interpolates at.
struct Colour {
    int r, g, b, a;
};

int Widen4To5(int v) { return (v << 1) | (v >> 3); }
int Widen3To5(int v) { return (v << 2) | (v >> 1); }

// Colour B: the high half of the colour word.
Colour UnpackB(uint32_t word)
{
    const uint32_t c = word >> 16;
    if (c & 0x8000) return {int((c >> 10) & 31), int((c >> 5) & 31), int(c & 31), 15};
    return {Widen4To5(int((c >> 8) & 15)), Widen4To5(int((c >> 4) & 15)), Widen4To5(int(c & 15)),
            int((c >> 12) & 7) << 1};
}

// Colour A: the low half, whose bit 0 is the mode flag instead of a colour
// bit, so its blue has one bit fewer.
Colour UnpackA(uint32_t word)
{
    const uint32_t c = word & 0xFFFF;
    if (c & 0x8000) return {int((c >> 10) & 31), int((c >> 5) & 31), Widen4To5(int((c >> 1) & 15)), 15};
    return {Widen4To5(int((c >> 8) & 15)), Widen4To5(int((c >> 4) & 15)), Widen3To5(int((c >> 1) & 7)),
            int((c >> 12) & 7) << 1};
}

uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

const int kWeights[4] = {0, 3, 5, 8};

// How the unstored texels of a 2 bpp block in mode 1 are filled.
enum Fill : uint8_t { kStored, kBoth, kAcross, kDown };

// Integer division rounding toward minus infinity.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void PVRTC_GridSize(bool twoBpp, int width, int height, int* blocksAcross, int* blocksDown)
{
    const int across = width / (twoBpp ? 8 : 4);
    const int down = height / 4;
    if (blocksAcross) *blocksAcross = across < 2 ? 2 : across;
    if (blocksDown) *blocksDown = height >= 8 ? down : 2;
}

size_t PVRTC_DataSize(bool twoBpp, int width, int height)
{
    int across, down;
    PVRTC_GridSize(twoBpp, width, height, &across, &down);
    return size_t(across) * size_t(down) * 8;
}

uint32_t PVRTC_BlockIndex(uint32_t x, uint32_t y, uint32_t blocksAcross, uint32_t blocksDown)
{
    const uint32_t smaller = blocksAcross < blocksDown ? blocksAcross : blocksDown;
    uint32_t index = 0, shift = 0;
    for (uint32_t bit = 1; bit < smaller; bit <<= 1, ++shift) {
        index |= (y & bit) << shift;
        index |= (x & bit) << (shift + 1);
    }
    // The bits of the longer side that the shorter one has no partner for
    // follow above the interleaved ones.
    const uint32_t longer = blocksAcross > blocksDown ? x : y;
    if (blocksAcross != blocksDown) index |= (longer >> shift) << (2 * shift);
    return index;
}

bool DecompressPVRTC(const uint8_t* data, size_t length, bool twoBpp, int width, int height, uint8_t* out)
{
    if (!data || !out || !Image_SizeAccepted(width, height)) return false;
    if (length < PVRTC_DataSize(twoBpp, width, height)) return false;
    int across, down;
    PVRTC_GridSize(twoBpp, width, height, &across, &down);
    const int bw = twoBpp ? 8 : 4, bh = 4;
    const int gridWidth = across * bw, gridHeight = down * bh;
    const size_t blockCount = size_t(across) * size_t(down);

    // Per block: colours A and B and the modulation word; a block whose
    // twiddled position falls outside the data (grids whose sides are not
    // powers of two) stays zero.
    std::vector<Colour> colourA(blockCount), colourB(blockCount);
    std::vector<uint32_t> mode(blockCount), modulation(blockCount);
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            const size_t at = size_t(by) * size_t(across) + size_t(bx);
            const uint32_t index = PVRTC_BlockIndex(uint32_t(bx), uint32_t(by), uint32_t(across), uint32_t(down));
            if (index >= blockCount) {
                colourA[at] = colourB[at] = {0, 0, 0, 0};
                continue;
            }
            const uint8_t* block = data + size_t(index) * 8;
            const uint32_t colours = ReadU32(block + 4);
            modulation[at] = ReadU32(block);
            mode[at] = colours & 1;
            colourA[at] = UnpackA(colours);
            colourB[at] = UnpackB(colours);
        }
    }

    // Per texel of the grid: its weight out of 8 and whether it punches
    // through (alpha 0).
    std::vector<uint8_t> weight(size_t(gridWidth) * size_t(gridHeight));
    std::vector<uint8_t> punch(weight.size());
    std::vector<uint8_t> fill(weight.size(), kStored);
    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            const size_t at = size_t(by) * size_t(across) + size_t(bx);
            uint32_t bits = modulation[at];
            if (!twoBpp) {
                for (int j = 0; j < 4; ++j) {
                    for (int i = 0; i < 4; ++i) {
                        const int v = int(bits >> (2 * (j * 4 + i))) & 3;
                        const size_t t = size_t(by * 4 + j) * size_t(gridWidth) + size_t(bx * 4 + i);
                        if (mode[at]) {
                            weight[t] = uint8_t(v == 0 ? 0 : v == 3 ? 8 : 4);
                            punch[t] = v == 2;
                        } else {
                            weight[t] = uint8_t(kWeights[v]);
                        }
                    }
                }
            } else if (!mode[at]) {
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 8; ++i)
                        weight[size_t(by * 4 + j) * size_t(gridWidth) + size_t(bx * 8 + i)] =
                            ((bits >> (j * 8 + i)) & 1) ? 8 : 0;
            } else {
                // The low bit of the first stored value chooses the fill of
                // the unstored texels; when set, the low bit of the tenth
                // value says which direction, and both borrowed bits take the
                // high bit of their value.
                Fill how = kBoth;
                if (bits & 1) {
                    how = (bits & (1u << 20)) ? kDown : kAcross;
                    bits = (bits & (1u << 21)) ? (bits | (1u << 20)) : (bits & ~(1u << 20));
                }
                bits = (bits & 2) ? (bits | 1u) : (bits & ~1u);
                for (int j = 0; j < 4; ++j) {
                    for (int i = 0; i < 8; ++i) {
                        const size_t t = size_t(by * 4 + j) * size_t(gridWidth) + size_t(bx * 8 + i);
                        if (((i ^ j) & 1) == 0) {
                            weight[t] = uint8_t(kWeights[bits & 3]);
                            bits >>= 2;
                        } else {
                            fill[t] = how;
                        }
                    }
                }
            }
        }
    }
    if (twoBpp) {
        // Unstored texels borrow from their stored neighbours, across block
        // edges and around the grid's.
        auto stored = [&](int x, int y) {
            x = (x + gridWidth) % gridWidth;
            y = (y + gridHeight) % gridHeight;
            return int(weight[size_t(y) * size_t(gridWidth) + size_t(x)]);
        };
        std::vector<uint8_t> filled(weight);
        for (int y = 0; y < gridHeight; ++y) {
            for (int x = 0; x < gridWidth; ++x) {
                const size_t t = size_t(y) * size_t(gridWidth) + size_t(x);
                const int across2 = stored(x - 1, y) + stored(x + 1, y);
                const int down2 = stored(x, y - 1) + stored(x, y + 1);
                switch (fill[t]) {
                case kBoth: filled[t] = uint8_t((across2 + down2 + 2) / 4); break;
                case kAcross: filled[t] = uint8_t((across2 + 1) / 2); break;
                case kDown: filled[t] = uint8_t((down2 + 1) / 2); break;
                default: break;
                }
            }
        }
        weight.swap(filled);
    }

    // Each texel: A and B interpolated from the four block centres around
    // it, blended by the weight, scaled to 8 bits with rounding.
    const int area = bw * bh;
    for (int y = 0; y < height; ++y) {
        const int gy = y % gridHeight;
        const int py = gy - bh / 2;
        const int by0 = FloorDiv(py, bh);
        const int fy = py - by0 * bh;
        const int row0 = (by0 + down) % down, row1 = (by0 + 1) % down;
        for (int x = 0; x < width; ++x) {
            const int gx = x % gridWidth;
            const int px = gx - bw / 2;
            const int bx0 = FloorDiv(px, bw);
            const int fx = px - bx0 * bw;
            const int col0 = (bx0 + across) % across, col1 = (bx0 + 1) % across;
            const size_t corners[4] = {size_t(row0) * size_t(across) + size_t(col0),
                                       size_t(row0) * size_t(across) + size_t(col1),
                                       size_t(row1) * size_t(across) + size_t(col0),
                                       size_t(row1) * size_t(across) + size_t(col1)};
            const int w[4] = {(bw - fx) * (bh - fy), fx * (bh - fy), (bw - fx) * fy, fx * fy};
            int a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const Colour& ca = colourA[corners[k]];
                const Colour& cb = colourB[corners[k]];
                a[0] += w[k] * ca.r, a[1] += w[k] * ca.g, a[2] += w[k] * ca.b, a[3] += w[k] * ca.a;
                b[0] += w[k] * cb.r, b[1] += w[k] * cb.g, b[2] += w[k] * cb.b, b[3] += w[k] * cb.a;
            }
            const size_t t = size_t(gy) * size_t(gridWidth) + size_t(gx);
            const int m = weight[t];
            uint8_t* pixel = out + (size_t(y) * size_t(width) + size_t(x)) * 4;
            for (int c = 0; c < 4; ++c) {
                const int64_t blended = int64_t(a[c]) * (8 - m) + int64_t(b[c]) * m;  // out of 8 * area * max
                const int64_t max = (c == 3 ? 15 : 31) * int64_t(8) * area;
                pixel[c] = uint8_t((blended * 255 + max / 2) / max);
            }
            if (punch[t]) pixel[3] = 0;
        }
    }
    return true;
}
