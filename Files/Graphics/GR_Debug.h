#pragma once
// The debug overlay's text and rectangles.  (GR_Timing_EndFrame, declared
// in GR_Main.h, draws the overlays of the frame end with them.)

#include <cstdint>
#include <string>
#include <vector>

// Draws one line of printf-style overlay text at (x, y): outlined in the
// outline colour, then in the text colour.  Returns the width + 2.
int GR_Debug_Printf(float x, float y, uint32_t outlineColour, uint32_t textColour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// An untextured filled rectangle.
void GR_Debug_FillRect(float x, float y, float width, float height, uint32_t colour);
// Width in pixels of the first `maxChars` characters of the text.
int GR_Debug_TextWidth(const char* text, int maxChars);
// Height of one overlay text line.
float GR_Debug_LineHeight();

// Stand-in until the timing overlay lands (primitives, text and the timing
// overlay): nothing is drawn.  Each text and rectangle call is recorded, so
// that tests can read what an overlay drew; characters are 8 pixels wide and
// a line is 14 high.  GR_Timing_EndFrame draws only the OpenAL overlay (flag
// 16).
struct GRDebugCall {
    enum Kind { kText, kRect } kind;
    float x, y;
    float width, height;     // rectangles
    uint32_t outlineColour;  // text
    uint32_t colour;         // text colour or rectangle colour
    std::string text;
};
std::vector<GRDebugCall>& GR_StandIn_DebugCalls();
