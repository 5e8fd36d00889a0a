#pragma once
// Frame timing and the overlays drawn over the finished frame.
//
// Timing: every frame opens a "Total" marker at the scene begin; the frame
// step and the renderer open named markers inside it (at most 1024 a frame).
// The scene end closes the frame, measures its rate (with the time the
// previous presentation took), keeps a running minimum, maximum and average
// from the 102nd frame on, and draws in window pixels what the overlay flags
// (DebugDisplayFlags) ask for:
//   bit 0 (1)     the debug panel
//   bit 1 (2)     the timing bar and the rate line "%dfps\t\t(%d)(%d)"
//   bit 3 (8)     the panel's menu
//   bit 4 (0x10)  the audio debug display
//   bit 5 (0x20)  the audio synchronisation display
//
// Overlay text uses the built-in overlay font (the glyph sheet of built-in
// image 15, characters 32 to 136, line height 15).  Colours here are
// 0xAABBGGRR words.

#include <cstdint>
#include <string>
#include <vector>

struct GLTexture;

// --- Timing markers -----------------------------------------------------------------------------
// Bar span, no open markers; makes the overlay font texture when missing.
void GR_Timing_Init();
// Scene begin: a new frame with its "Total" marker; the texture-switch
// counter goes to 0.
void GR_Timing_StartFrame();
// Opens a marker (starting the frame when none is); ignored beyond 1024.
void GR_Timing_Begin(uint32_t colour, const char* label);
// Closes the innermost open marker; nothing when none is open.
void GR_Timing_End();
// Scene end: closes the frame, updates the rates and draws the overlays.
void GR_Timing_EndFrame();
// The timing bar of the frame's markers (nothing while the debugger holds
// the game).
void GR_Timing_DrawBars();

struct GRTimingMarker {
    int64_t start, end;  // microseconds
    uint32_t colour;
    const char* label;
};
// The markers of the current (or last) frame, in the order they were opened.
int GR_Timing_MarkerCount();
const GRTimingMarker* GR_Timing_GetMarker(int index);
int64_t GR_Timing_FrameStart();
// The rate of the last frame (frames per second), and the running figures.
float GR_Timing_GetRate();
int32_t GR_Timing_GetMinRate();
int32_t GR_Timing_GetMaxRate();
int32_t GR_Timing_GetAverageRate();
int32_t GR_Timing_GetFrameCounter();
// Frames measured, minimum, maximum and average back to their start values.
void GR_Timing_ResetStatistics();
// Writes the three rates to the console between dashed lines.
void GR_Timing_PrintSummary();

// --- Window space -------------------------------------------------------------------------------
// Saves depth test, cull mode, lighting, fog and the projection and view
// matrices, then sets up drawing in window pixels (origin top left) with
// blending on, the world matrix identity and the overlay font bound.
void GR_BeginWindowSpace();
// Restores what GR_BeginWindowSpace saved (blending stays on).
void GR_EndWindowSpace();

// --- Overlay text and shapes ----------------------------------------------------------------------
// The overlay font texture (made from built-in image 15 when missing).
GLTexture* GR_Debug_GetFontTexture();
// Forgets the texture (the text layer's shutdown; the texture table has
// freed it).
void GR_Debug_ForgetFontTexture();
// Draws up to `maxChars` characters of 8-bit text; TAB moves to the next
// multiple of 64.  The horizontal distance advanced.
float GR_Debug_DrawString(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                          int maxChars);
// printf-style text at (x, y): outlined in the outline colour at the four
// diagonal neighbours, then in the text colour.  The text width + 2; a null
// format draws nothing.  Formatted text is cut at 2047 characters.
int GR_Debug_Printf(float x, float y, uint32_t outlineColour, uint32_t textColour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Centred on a screen of that width, no outline.
void GR_Debug_PrintCentred(float y, int screenWidth, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Centred and outlined.
void GR_Debug_PrintCentredOutlined(float y, int screenWidth, uint32_t outlineColour, uint32_t textColour,
                                   const char* format, ...) __attribute__((format(printf, 5, 6)));
void GR_Debug_PrintAt(float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Sum of the glyph widths of the first `maxChars` characters (a character
// outside 32..136 counts 0).
int GR_Debug_TextWidth(const char* text, int maxChars);
// The overlay font's line height (the at sign's height + 2).
float GR_Debug_LineHeight();
// An untextured rectangle (a 4-vertex strip at depth 0).
void GR_Debug_FillRect(float x, float y, float width, float height, uint32_t colour);

// --- Debug panel --------------------------------------------------------------------------------
void GR_Debug_DrawOverlay();
// Once a frame: the hidden tap sequences that show the panel and its menu,
// and the panel's buttons.
void GR_Debug_CheckTapGesture();
// True when the point lies inside the rectangle (edges included).
bool GR_Debug_TapInRect(int x, int y, int left, int top, int right, int bottom);
// Where the tap sequences have got to (tests).
int GR_Debug_TapProgress();
void GR_Debug_ResetTaps();

// --- Call log -----------------------------------------------------------------------------------
// With a log set, every GR_Debug_Printf, GR_Debug_PrintCentred,
// GR_Debug_PrintAt and GR_Debug_FillRect call is also appended to it (what an
// overlay drew, for its tests; the two plain prints log outline colour 0);
// null stops logging.
struct GRDebugCall {
    enum Kind { kText, kRect } kind;
    float x, y;
    float width, height;     // rectangles
    uint32_t outlineColour;  // text
    uint32_t colour;         // text colour or rectangle colour
    std::string text;
};
void GR_Debug_SetCallLog(std::vector<GRDebugCall>* log);
