#pragma once
// Colour conversions and the CD audio routines.
//
// A colour integer is 0xBBGGRR (red in the low byte).  Hue, saturation and
// value are bytes: hue 0..255 stands for 0..360 degrees (255 closes the
// circle, the same as 0), saturation and value 0..255 for 0..1.  All colour
// arithmetic is single precision, so results match byte for byte wherever the
// conversions are used (colour built-ins, text drawing, particles).

#include <cstdint>

struct RGBRecord {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
};

struct HSVRecord {
    uint8_t hue;
    uint8_t saturation;
    uint8_t value;
};

RGBRecord RGB_Make(int red, int green, int blue);      // low byte of each
HSVRecord HSV_Make(int hue, int saturation, int value);
int32_t RGB_ToColour(RGBRecord rgb);
HSVRecord Colour_ToHSV(int32_t colour);
HSVRecord RGB24_ToHSV(int32_t rgb24);                   // 0xRRGGBB
int32_t HSV_ToColour(HSVRecord hsv);
// Per channel b * t + a * (1 - t), rounded to nearest (ties to even) and cut
// to its low 8 bits; t is not limited to 0..1.
int32_t Colour_Merge(int32_t a, int32_t b, float t);

RGBRecord Colour_ToRGB(int32_t colour);
RGBRecord HSV_ToRGB(HSVRecord hsv);
RGBRecord RGB_Merge(RGBRecord a, RGBRecord b, float t);

// This runner has no CD audio: the commands do nothing, a disc is reported
// present and every query answers 0.
void CD_Init();
void CD_Play(int firstTrack, int lastTrack);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int position);
void CD_SetTrackPosition(int position);
void CD_OpenDoor();
void CD_CloseDoor();
int CD_Present();
int CD_Number();
int CD_Playing();
int CD_Paused();
int CD_Track();
int CD_Length();
int CD_TrackLength();
int CD_Position();
int CD_TrackPosition();
