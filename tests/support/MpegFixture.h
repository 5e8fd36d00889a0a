// Small MPEG audio files for the music player's tests, written without an
// encoder: Layer I frames at 48 kHz, mono, 128 kbit/s (128 bytes, 384 sample
// frames each), whose one used subband carries a slow wave, so the decoded
// samples are audible (not silence); and the smallest frames there are,
// whole or damaged.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace MpegFixture {

// `frames` frames: frames x 384 sample frames once decoded.
inline std::vector<uint8_t> LayerOneTone(int frames)
{
    std::vector<uint8_t> file;
    int bit = 0;
    auto put = [&](uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i, ++bit) {
            if (bit % 8 == 0) file.push_back(0);
            if ((value >> i) & 1) file.back() |= uint8_t(0x80 >> (bit % 8));
        }
    };
    for (int f = 0; f < frames; ++f) {
        const int start = bit;
        put(0xFFFF, 16);  // sync, MPEG-1, Layer I, no CRC
        put(0x44, 8);     // 128 kbit/s, 48 kHz, no padding
        put(0xC0, 8);     // single channel
        for (int sb = 0; sb < 32; ++sb) put(sb == 2 ? 5 : 0, 4);  // 6-bit samples in subband 2
        put(8, 6);                                                 // its scale factor
        for (int s = 0; s < 12; ++s) put(uint32_t(32 + 31 * std::sin((f * 12 + s) * 0.7)), 6);
        while (bit - start < 128 * 8) put(0, 1);
    }
    return file;
}

// The smallest frames: MPEG-2 Layer III at 24 kHz, 8 kbit/s, stereo, 24
// bytes each, whose side information holds nothing, so each decodes to 576
// sample frames of silence (2,304 bytes): 96 bytes of samples a byte.
inline std::vector<uint8_t> SmallestFrames(int frames)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(frames) * 24);
    for (int f = 0; f < frames; ++f) {
        out.insert(out.end(), {0xFF, 0xF3, 0x14, 0x00});
        out.insert(out.end(), 20, 0);
    }
    return out;
}

// The same frames with random bytes after each header: side information
// that claims more than the frame holds, so no frame decodes and each is
// filled with silence.  The decoder's cost of a damaged frame grows with
// its place in the stream.
inline std::vector<uint8_t> DamagedFrames(int frames)
{
    std::mt19937 random(1);
    std::vector<uint8_t> out;
    out.reserve(size_t(frames) * 24);
    for (int f = 0; f < frames; ++f) {
        out.insert(out.end(), {0xFF, 0xF3, 0x14, 0x00});
        for (int i = 0; i < 20; ++i) out.push_back(uint8_t(random()));
    }
    return out;
}

}  // namespace MpegFixture
