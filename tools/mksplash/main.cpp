// mksplash: draws the splash picture the application shows while it starts
// ("splash.png" in the bundle's resources) and writes it as an 8-bit RGBA
// PNG.  The picture is generated, not drawn by hand: a dark backdrop that
// brightens towards the middle, a ring and a ship-like chevron inside it.
//
//   mksplash <out.png> [width height]

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    Put32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
    Put32(out, uint32_t(crc));
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// Coverage of a point by a band of half-width w around distance d (smooth
// over one pixel).
float Band(float d, float w) { return Clamp01(w + 0.5f - std::fabs(d)); }

// Signed distance of a point from the segment a-b.
float Segment(float px, float py, float ax, float ay, float bx, float by)
{
    float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    float t = Clamp01((wx * vx + wy * vy) / (vx * vx + vy * vy));
    float dx = wx - t * vx, dy = wy - t * vy;
    return std::sqrt(dx * dx + dy * dy);
}

std::vector<uint8_t> Draw(int width, int height)
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    float cx = width * 0.5f, cy = height * 0.5f, unit = float(height < width ? height : width);
    float ringRadius = unit * 0.30f, ringWidth = unit * 0.018f;
    // The chevron: a nose and two swept wings.
    float nose = unit * 0.17f, wing = unit * 0.13f, stroke = unit * 0.022f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float dx = (px - cx) / unit, dy = (py - cy) / unit;
            float glow = Clamp01(1.0f - std::sqrt(dx * dx + dy * dy) * 1.6f);
            float r = 0.03f + 0.05f * glow, g = 0.04f + 0.09f * glow, b = 0.08f + 0.16f * glow;
            float dist = std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
            float ring = Band(dist - ringRadius, ringWidth);
            float chevron = 0.0f;
            chevron = std::fmax(chevron, Band(Segment(px, py, cx, cy - nose, cx - wing, cy + wing), stroke));
            chevron = std::fmax(chevron, Band(Segment(px, py, cx, cy - nose, cx + wing, cy + wing), stroke));
            chevron = std::fmax(chevron, Band(Segment(px, py, cx - wing, cy + wing, cx, cy + wing * 0.35f), stroke));
            chevron = std::fmax(chevron, Band(Segment(px, py, cx + wing, cy + wing, cx, cy + wing * 0.35f), stroke));
            // The ring in cyan, the chevron in warm orange over it.
            r += ring * (0.15f - r), g += ring * (0.80f - g), b += ring * (0.95f - b);
            r += chevron * (1.00f - r), g += chevron * (0.55f - g), b += chevron * (0.15f - b);
            uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(Clamp01(r) * 255.0f + 0.5f);
            p[1] = uint8_t(Clamp01(g) * 255.0f + 0.5f);
            p[2] = uint8_t(Clamp01(b) * 255.0f + 0.5f);
            p[3] = 255;
        }
    }
    return rgba;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: mksplash <out.png> [width height]\n");
        return 2;
    }
    int width = argc == 4 ? atoi(argv[2]) : 960;
    int height = argc == 4 ? atoi(argv[3]) : 540;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        fprintf(stderr, "mksplash: the size must be 1 to 8192 on each side\n");
        return 2;
    }
    std::vector<uint8_t> rgba = Draw(width, height);
    // Rows with filter byte 0 in front of each.
    std::vector<uint8_t> raw;
    raw.reserve(rgba.size() + size_t(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint8_t* row = &rgba[size_t(y) * size_t(width) * 4];
        raw.insert(raw.end(), row, row + size_t(width) * 4);
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK) {
        fprintf(stderr, "mksplash: compression failed\n");
        return 1;
    }
    packed.resize(packedSize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, uint32_t(width));
    Put32(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});

    std::string path = argv[1];
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(png.data(), 1, png.size(), f) != png.size()) {
        fprintf(stderr, "mksplash: cannot write %s\n", path.c_str());
        if (f) fclose(f);
        return 1;
    }
    fclose(f);
    return 0;
}
