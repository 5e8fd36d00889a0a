/*
 * Converts colours between packed integers, RGB byte records and HSV byte records, and blends two
 * colours. A packed colour holds red in the low byte and blue in bits 16 to 23, while the RGB24
 * form that RGB24_ToHSV takes holds red in the high byte. All HSV fields are bytes, with hue
 * scaled from degrees by 255/360. Conversions go through 0..1 floats and round back with ToByte.
 */
#include "Files/Code/Colour.h"

#include <cmath>

namespace {

constexpr float kInv255 = 0.003921569f;       // 1/255
constexpr float kDegreesPerStep = 0.23529413f; // 60/255
constexpr float kHueToByte = 0.7083333f;      // 255/360
constexpr float kByteToDegrees = 1.4117647f;  // 360/255
constexpr float kByteToSector = 0.023529414f; // 6/255

// Truncated toward zero and limited to 0..255.
uint8_t TruncToByte(float scaled)
{
    // Any value not above 0, including NaN, gives 0. 127.9 gives 127.
    if (!(scaled > 0.0f)) return 0;  // NaN too
    if (scaled >= 255.0f) return 255;
    return uint8_t(scaled);
}

// A 0..1 channel as a byte: x * 255 + 0.5, truncated and limited.
uint8_t ToByte(float x) { return TruncToByte(x * 255.0f + 0.5f); }

// Nearest integer (ties to even) of a channel, keeping its low 8 bits.  A
// result outside the int range (t far outside 0..1) is reduced modulo 256
// exactly rather than through an undefined conversion.
uint8_t LowByteOfNearest(float x)
{
    // With the default rounding mode, 127.5 gives 128. Then 300 reduces to 44, and -3 gives fmod
    // -3, plus 256, which is 253.
    float r = std::nearbyint(x);
    if (!std::isfinite(r)) return 0;
    r = std::fmod(r, 256.0f);
    if (r < 0.0f) r += 256.0f;
    return uint8_t(int(r));
}

struct ChannelsF {
    float red, green, blue;
};

ChannelsF HSV_ToChannels(HSVRecord hsv)
{
    const float s = float(hsv.saturation) * kInv255;
    const float v = float(hsv.value) * kInv255;
    // With zero saturation the colour is grey: every channel equals the value.
    if (s == 0.0f) return {v, v, v};

    // The hue byte times 6/255 gives a sector from 0 to 6. A hue whose degree value computes to
    // exactly 360 is treated as 0, the same as red. Hue 128 gives about 3.012, so sector 3 with a
    // small fraction, and blue is the largest channel.
    const float f = (float(hsv.hue) * kByteToDegrees == 360.0f) ? 0.0f : float(hsv.hue) * kByteToSector;
    const int i = int(f);
    const float frac = f - float(i);
    const float p = (1.0f - s) * v;
    const float q = (1.0f - frac * s) * v;
    const float t = (1.0f - (1.0f - frac) * s) * v;
    switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    // Sector 5, and any other sector, maps to red at the top with blue falling.
    default: return {v, p, q};
    }
}

}  // namespace

RGBRecord RGB_Make(int red, int green, int blue)
{
    return {uint8_t(blue), uint8_t(green), uint8_t(red)};
}

HSVRecord HSV_Make(int hue, int saturation, int value)
{
    return {uint8_t(hue), uint8_t(saturation), uint8_t(value)};
}

int32_t RGB_ToColour(RGBRecord rgb)
{
    // The RGB record's red lands in the low byte and blue in bits 16 to 23.
    return int32_t(rgb.blue) << 16 | int32_t(rgb.green) << 8 | rgb.red;
}

RGBRecord Colour_ToRGB(int32_t colour)
{
    return {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
}

HSVRecord Colour_ToHSV(int32_t colour)
{
    const uint32_t c = uint32_t(colour);
    // Moves red to the high byte and blue to the low byte, the RGB24 layout RGB24_ToHSV reads.
    return RGB24_ToHSV(int32_t((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF)));
}

HSVRecord RGB24_ToHSV(int32_t rgb24)
{
    const int r = (rgb24 >> 16) & 0xFF, g = (rgb24 >> 8) & 0xFF, b = rgb24 & 0xFF;
    const float R = float(r) * kInv255, G = float(g) * kInv255, B = float(b) * kInv255;
    const float max = std::fmax(R, std::fmax(G, B));
    const float min = std::fmin(R, std::fmin(G, B));

    float saturation = 0.0f, hue = 0.0f;
    if (max != 0.0f) {
        const float delta = max - min;
        saturation = delta / max;
        if (saturation != 0.0f) {
            // Byte differences times 60/255, divided by delta (a 0..1 difference), give the
            // degrees within each 120-degree third. Pure green (0,255,0) gives 120 degrees, then
            // 120*255/360+0.5 = 85.5, which becomes hue 85.
            if (R == max)
                hue = float(g - b) * kDegreesPerStep / delta;
            else if (G == max)
                hue = float(b - r) * kDegreesPerStep / delta + 120.0f;
            else
                hue = float(r - g) * kDegreesPerStep / delta + 240.0f;
            if (hue < 0.0f) hue += 360.0f;
        }
    }
    HSVRecord out;
    out.hue = TruncToByte(hue * kHueToByte + 0.5f);
    out.saturation = ToByte(saturation);
    out.value = ToByte(max);
    return out;
}

RGBRecord HSV_ToRGB(HSVRecord hsv)
{
    const ChannelsF c = HSV_ToChannels(hsv);
    return {ToByte(c.blue), ToByte(c.green), ToByte(c.red)};
}

int32_t HSV_ToColour(HSVRecord hsv)
{
    return RGB_ToColour(HSV_ToRGB(hsv));
}

// t = 0 gives a and t = 1 gives b. Values of t outside 0..1 extrapolate, and LowByteOfNearest
// wraps the result modulo 256 instead of clamping it.
RGBRecord RGB_Merge(RGBRecord a, RGBRecord b, float t)
{
    const float u = 1.0f - t;
    return {LowByteOfNearest(float(b.blue) * t + float(a.blue) * u),
            LowByteOfNearest(float(b.green) * t + float(a.green) * u),
            LowByteOfNearest(float(b.red) * t + float(a.red) * u)};
}

int32_t Colour_Merge(int32_t a, int32_t b, float t)
{
    return RGB_ToColour(RGB_Merge(Colour_ToRGB(a), Colour_ToRGB(b), t));
}

// The CD functions keep no state. CD_Present reports 1 and every other query reports 0.
void CD_Init() {}
void CD_Play(int, int) {}
void CD_Stop() {}
void CD_Pause() {}
void CD_Resume() {}
void CD_SetPosition(int) {}
void CD_SetTrackPosition(int) {}
void CD_OpenDoor() {}
void CD_CloseDoor() {}
int CD_Present() { return 1; }
int CD_Number() { return 0; }
int CD_Playing() { return 0; }
int CD_Paused() { return 0; }
int CD_Track() { return 0; }
int CD_Length() { return 0; }
int CD_TrackLength() { return 0; }
int CD_Position() { return 0; }
int CD_TrackPosition() { return 0; }
