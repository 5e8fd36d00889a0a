// Speaker layouts and the panning table: for each of 512 directions around
// the listener, the constant-power gains of the (at most two) channels whose
// speakers enclose that direction.

#include <cmath>
#include <cstring>

#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

struct Speaker {
    int channel;
    float degrees;
};

struct Layout {
    int count;
    Speaker speakers[8];
};

// Channels: 0 front left, 1 front right, 2 front centre, 3 low-frequency,
// 4 back left, 5 back right, 6 back centre, 7 side left, 8 side right.
// Angles: 0 ahead, positive to the right.  The 8-speaker list puts the
// low-frequency channel last, at 0 degrees, and is used in this order.
constexpr Layout kMono = {1, {{2, 0}}};
constexpr Layout kStereo = {2, {{0, -90}, {1, 90}}};
constexpr Layout kQuad = {4, {{4, -135}, {0, -45}, {1, 45}, {5, 135}}};
constexpr Layout k51 = {5, {{4, -110}, {0, -30}, {2, 0}, {1, 30}, {5, 110}}};
constexpr Layout k61 = {6, {{7, -90}, {0, -30}, {2, 0}, {1, 30}, {8, 90}, {6, 180}}};
constexpr Layout k71 = {8, {{4, -150}, {7, -90}, {0, -30}, {2, 0}, {1, 30}, {8, 90}, {5, 150}, {3, 0}}};

const Layout* LayoutFor(ALenum format)
{
    switch (format) {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_MONO16:
    case AL_FORMAT_MONO_FLOAT32:
        return &kMono;
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_STEREO_FLOAT32:
        return &kStereo;
    case AL_FORMAT_QUAD8:
    case AL_FORMAT_QUAD16:
    case AL_FORMAT_QUAD32:
        return &kQuad;
    case AL_FORMAT_51CHN8:
    case AL_FORMAT_51CHN16:
    case AL_FORMAT_51CHN32:
        return &k51;
    case AL_FORMAT_61CHN8:
    case AL_FORMAT_61CHN16:
    case AL_FORMAT_61CHN32:
        return &k61;
    case AL_FORMAT_71CHN8:
    case AL_FORMAT_71CHN16:
    case AL_FORMAT_71CHN32:
        return &k71;
    default:
        return nullptr;
    }
}

// The angle of direction index p: each quadrant of 128 steps spans pi/2.
float DirectionAngle(int p)
{
    if (p < 128) return std::atan(float(p) / float(128 - p));
    if (p < 256) return kHalfPi + std::atan(float(p - 128) / float(256 - p));
    if (p < 384) return std::atan(float(p - 256) / float(384 - p)) - kPi;
    return std::atan(float(p - 384) / float(512 - p)) - kHalfPi;
}

}  // namespace

void QKOpenAL_InitSpeakerLayout(ALCdevice_struct* device)
{
    const Layout* layout = LayoutFor(device->format);
    // Every format the output negotiates has a layout; anything else plays
    // as stereo, like an unknown channel count.
    if (!layout) layout = &kStereo;

    float angles[8];
    device->speakerCount = layout->count;
    for (int s = 0; s < kQKMaxChannels; ++s) device->speakerToChannel[s] = 0;
    for (int s = 0; s < layout->count; ++s) {
        device->speakerToChannel[s] = layout->speakers[s].channel;
        angles[s] = layout->speakers[s].degrees * kPi / 180.0f;
    }

    const int count = layout->count;
    const int* channel = device->speakerToChannel;
    for (int p = 0; p < kQKPanningRows; ++p) {
        float* row = device->panningTable[p];
        memset(row, 0, sizeof(float) * kQKMaxChannels);
        if (count == 1) {
            row[channel[0]] = 1.0f;
            continue;
        }
        float t = DirectionAngle(p);
        bool done = false;
        for (int s = 0; s + 1 < count && !done; ++s) {
            if (angles[s] <= t && t < angles[s + 1]) {
                float alpha = (t - angles[s]) * kHalfPi / (angles[s + 1] - angles[s]);
                row[channel[s]] = std::cos(alpha);
                row[channel[s + 1]] = std::sin(alpha);
                done = true;
            }
        }
        if (done) continue;
        // Between the last speaker and the first, across the back.
        int last = count - 1;
        if (t < angles[0]) t += kTwoPi;
        float alpha = (t - angles[last]) * kHalfPi / (angles[0] + kTwoPi - angles[last]);
        row[channel[last]] = std::cos(alpha);
        row[channel[0]] = std::sin(alpha);
    }
}
