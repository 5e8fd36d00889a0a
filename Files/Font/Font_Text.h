#pragma once
// The text built-ins' direct entries for compiled game code: plain
// arguments, the text a 0-terminated UTF-8 text (copied for the text layer,
// which rewrites it while splitting).  Separation and width -1 mean the
// font's line height and no wrapping.  The built-ins themselves are
// registered by InitTextDrawFunctions (Font_Main.h).

#include <cstdint>

void Draw_SetFont(int32_t font);
void Draw_SetHalign(int32_t alignment);
void Draw_SetValign(int32_t alignment);
void Draw_Text(float x, float y, const char* text);
void Draw_TextTransformed(float x, float y, const char* text, float xscale, float yscale, float angle);
void Draw_TextColour(float x, float y, const char* text, int32_t colour1, int32_t colour2, int32_t colour3,
                     int32_t colour4, float alpha);
void Draw_TextExtColour(float x, float y, const char* text, int32_t separation, int32_t width, int32_t colour1,
                        int32_t colour2, int32_t colour3, int32_t colour4, float alpha);
void Draw_TextTransformedColour(float x, float y, const char* text, float xscale, float yscale, float angle,
                                int32_t colour1, int32_t colour2, int32_t colour3, int32_t colour4, float alpha);
void Draw_TextExtTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width,
                                   float xscale, float yscale, float angle, int32_t colour1, int32_t colour2,
                                   int32_t colour3, int32_t colour4, float alpha);
