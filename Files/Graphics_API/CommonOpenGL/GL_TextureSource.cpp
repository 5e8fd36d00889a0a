/*
 * Recognises a texture's encoded image from its first bytes. PNG is accepted on its signature word
 * alone; RAW and PVR are accepted only after their sides and pixel sizes are checked against the
 * length. Any other or too-short input returns the default kUnknown source.
 */
#include "Files/Graphics_API/CommonOpenGL/GL_TextureSource.h"

#include <cstring>

#include "Files/Graphics_API/CommonOpenGL/GL_PVRTC.h"

namespace {

constexpr uint32_t kPNGWord = 0x474E5089u;  // 0x89 "PNG"
constexpr uint32_t kPVRWord = 0x21525650u;  // "PVR!"
constexpr int kMaxSide = 8192;

// Copies four bytes in host order, so data need not be aligned.
uint32_t Word(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

bool SideOk(uint32_t v) { return v >= 1 && v <= uint32_t(kMaxSide); }

}  // namespace

TextureSource TextureSource_Parse(const uint8_t* data, size_t length)
{
    TextureSource s;
    if (!data || length < 4) return s;
    if (Word(data) == kPNGWord) {
        s.kind = TextureSource::kPNG;
        return s;
    }
    if (memcmp(data, "RAW ", 4) == 0) {
        if (length < 16) return s;
        const uint32_t w = Word(data + 4), h = Word(data + 8), type = Word(data + 12);
        if (!SideOk(w) || !SideOk(h)) return s;
        const size_t need = size_t(w) * size_t(h) * (type == 1 ? 2 : 4);
        // length is at least 16 here, so the subtraction cannot wrap; e.g. a 4 x 4 type 1 image
        // needs 32 bytes after the header.
        if (length - 16 < need) return s;
        s.kind = TextureSource::kRaw;
        s.width = int(w);
        s.height = int(h);
        s.rawType = int(type);
        s.pixels = data + 16;
        s.pixelBytes = length - 16;
        return s;
    }
    if (length >= 48 && Word(data + 44) == kPVRWord) {
        const uint32_t header = Word(data), h = Word(data + 4), w = Word(data + 8), bits = Word(data + 24);
        // Checking header <= length first keeps length - header below from wrapping.
        if (!SideOk(w) || !SideOk(h) || header < 48 || header > length) return s;
        const bool twoBpp = bits == 2;
        if (length - header < PVRTC_DataSize(twoBpp, int(w), int(h))) return s;
        s.kind = TextureSource::kPVR;
        s.width = int(w);
        s.height = int(h);
        s.twoBpp = twoBpp;
        s.pixels = data + header;
        s.pixelBytes = length - header;
    }
    return s;
}
