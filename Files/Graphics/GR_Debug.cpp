/*
 * Measures frame time and draws the runner's debug overlay. Each frame GR_Timing_StartFrame opens
 * a "Total" marker, nested GR_Timing_Begin and GR_Timing_End pairs record timed spans in a fixed
 * table, and GR_Timing_EndFrame closes the total, updates the rate statistics, checks the tap
 * gestures and then, between GR_BeginWindowSpace and GR_EndWindowSpace, draws the bars, text and
 * panels chosen by DebugDisplayFlags. Text comes from the built-in glyph sheet through the vertex
 * batcher, and most text and rectangle calls can also be recorded in a log the caller supplies.
 * The window-space pair saves render state and restores it, so the two calls must be paired and
 * cannot nest.
 */
#include "Files/Graphics/GR_Debug.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Object_Class.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/QKOpenAL/QKOpenAL.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Support/Support_Various.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"

namespace {

// --- Timing state ---------------------------------------------------------------------------------

constexpr int kMaxMarkers = 1024;
constexpr float kBarSpan = 66666.664f;  // microseconds across the whole bar (1/15 s)
constexpr uint32_t kTotalColour = 0xFF000080u;

// This frame's markers; index 0 is the "Total" marker that StartFrame opens.
GRTimingMarker g_markers[kMaxMarkers];
int g_markerCount = 0;
// Open markers, innermost last; -1 stands for an open that was dropped (the
// table was full), so that its close closes nothing.
std::vector<int> g_open;
bool g_frameStarted = false;
int64_t g_frameStart = 0;

// Frames counted since the last reset; the min, max and average only start after 101 frames.
int32_t g_frameCounter = 0;
// Min starts at INT32_MAX and max at INT32_MIN, so the first counted rate sets both.
int32_t g_minRate = INT32_MAX;
int32_t g_maxRate = INT32_MIN;
// The average starts at 30 and is a running half-and-half blend, not a mean over all frames.
int32_t g_averageRate = 30;
float g_rate = 0.0f;

// --- Overlay font ---------------------------------------------------------------------------------

GLTexture* g_fontTexture = nullptr;
// GR_Timing_Init replaces this with the height of the '@' glyph plus 2.
float g_lineHeight = 15.0f;

constexpr int kFormatBuffer = 2048;

// Each record is 4 bytes {x, y, width, height} in sheet pixels; ch must lie in OVERLAY_FONT_FIRST
// to OVERLAY_FONT_LAST.
const uint8_t* Glyph(int ch) { return g_OverlayFontGlyphs + 4 * (ch - OVERLAY_FONT_FIRST); }

// Null unless GR_Debug_SetCallLog installs a vector; it is never freed here.
std::vector<GRDebugCall>* g_callLog = nullptr;

// --- Window space ---------------------------------------------------------------------------------

struct WindowSpaceSave {
    uint32_t depthTest, cullMode, lighting, fog;
    Matrix44 projection, view;
};
// Filled by GR_BeginWindowSpace and read back by GR_EndWindowSpace; one slot only.
WindowSpaceSave g_save;

// Falls back to 1024 x 768 when the window reports no size, so the divisions by width and height
// never see 0.
int WindowWidth()
{
    const int w = GR_Window_GetWidth();
    return w > 0 ? w : 1024;
}

int WindowHeight()
{
    const int h = GR_Window_GetHeight();
    return h > 0 ? h : 768;
}

// --- Taps -------------------------------------------------------------------------------------------

struct TapStep {
    // A tap matches a step when its 10 x 10 grid cell is within tolerance cells of the step's
    // column and row.
    uint8_t column, row, tolerance;
};
// Show the panel: the four corners clockwise from the top left, then the top
// left, the bottom right and the middle.
const TapStep kShowSequence[7] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1}, {0, 0, 1}, {9, 9, 1}, {4, 4, 1}};
// Open the menu: the bottom corners twice, the middle, then the top corners.
const TapStep kMenuSequence[8] = {{0, 9, 1}, {9, 9, 1}, {0, 9, 1}, {9, 9, 1}, {4, 4, 1}, {5, 5, 1}, {0, 0, 1}, {9, 0, 1}};
// Shared by both sequences: it counts the matched steps of whichever sequence is being fed.
int g_tapProgress = 0;

// Feeds one tap to a sequence; true when it completes.
bool FeedSequence(const TapStep* steps, int length, int x, int y)
{
    const int screenWidth = GetScreenWidth(), screenHeight = GetScreenHeight();
    if (screenWidth <= 0 || screenHeight <= 0) return false;
    // The screen maps to a 10 x 10 grid: on a screen 1000 pixels wide, x = 955 is column 9.
    const int column = int(float(x) / float(screenWidth) * 10.0f);
    const int row = int(float(y) / float(screenHeight) * 10.0f);
    if (column < 0 || column > 9 || row < 0 || row > 9) return false;
    // Progress left past the end, for example at 7 from the 8-step menu sequence when the 7-step
    // one is fed, restarts at 0.
    if (g_tapProgress >= length) g_tapProgress = 0;
    const TapStep& want = steps[g_tapProgress];
    if (std::abs(column - int(want.column)) <= want.tolerance && std::abs(row - int(want.row)) <= want.tolerance) {
        if (++g_tapProgress == length) {
            g_tapProgress = 0;
            return true;
        }
        return false;
    }
    // Any miss restarts from the first step; the missed tap is not tried again as a first step.
    g_tapProgress = 0;
    return false;
}

// vsnprintf cuts the text at kFormatBuffer and always ends it with a terminator.
void FormatV(char* out, const char* format, va_list args) { vsnprintf(out, kFormatBuffer, format, args); }

void Log(GRDebugCall::Kind kind, float x, float y, float w, float h, uint32_t outline, uint32_t colour,
         const char* text)
{
    // A null text is logged as an empty string.
    if (g_callLog) g_callLog->push_back({kind, x, y, w, h, outline, colour, text ? text : ""});
}

}  // namespace

// --- Timing -----------------------------------------------------------------------------------------

void GR_Timing_Init()
{
    g_open.clear();
    g_frameStarted = false;
    GR_Debug_GetFontTexture();
    // Line height is the '@' glyph's height plus 2: a 13-pixel glyph gives 15.
    g_lineHeight = float(Glyph('@')[3]) + 2.0f;
}

void GR_Timing_StartFrame()
{
    g_open.clear();
    g_frameStarted = true;
    g_frameStart = Clock_RealNow();
    g_markerCount = 0;
    g_TextureSwitchCount = 0;
    // Opened last, after the table and texture-switch count are cleared, so "Total" becomes marker
    // 0.
    GR_Timing_Begin(kTotalColour, "Total");
}

void GR_Timing_Begin(uint32_t colour, const char* label)
{
    // A Begin outside a frame starts one itself, which also opens "Total".
    if (!g_frameStarted) GR_Timing_StartFrame();
    if (g_markerCount >= kMaxMarkers) {
        // When the table is full, -1 is pushed so that the matching End still pops once and the
        // nesting stays in step.
        g_open.push_back(-1);
        return;
    }
    const int64_t now = Clock_RealNow();
    g_markers[g_markerCount] = GRTimingMarker{now, now, colour, label};
    g_open.push_back(g_markerCount++);
}

void GR_Timing_End()
{
    // An End with nothing open is ignored.
    if (g_open.empty()) return;
    const int index = g_open.back();
    g_open.pop_back();
    if (index >= 0) g_markers[index].end = Clock_RealNow();
}

void GR_Timing_EndFrame()
{
    if (!g_frameStarted) GR_Timing_StartFrame();
    // Only the innermost open marker is closed; with balanced calls that is "Total", and any inner
    // marker left open keeps end equal to start.
    if (!g_open.empty()) {
        const int index = g_open.back();
        if (index >= 0) g_markers[index].end = Clock_RealNow();
    }
    g_open.clear();

    const GRTimingMarker& total = g_markers[0];
    // presentTime is added to the measured total: a total of 16667 microseconds and no present
    // time gives g_rate 59.998 and rate 59.
    int64_t frameTime = total.end - total.start + int64_t(g_Device.presentTime);
    // A frame measured as taking no time counts as one microsecond: the rate
    // stays a finite number.
    if (frameTime < 1) frameTime = 1;
    g_rate = 1000000.0f / float(frameTime);
    const int32_t rate = int32_t(g_rate);
    // The first 101 frames after a reset are left out of the min, max and average.
    if (g_frameCounter >= 101) {
        if (rate < g_minRate) g_minRate = rate;
        if (rate > g_maxRate) g_maxRate = rate;
        // (previous + rate) / 2 in 64 bits: 30 and 60 give 45.
        g_averageRate = int32_t((int64_t(g_averageRate) + rate) / 2);
    }
    if (g_frameCounter < INT32_MAX) ++g_frameCounter;

    // Taps are checked before drawing, so a toggle already shows in this frame's overlay.
    GR_Debug_CheckTapGesture();
    GR_BeginWindowSpace();
    if (DebugDisplayFlags & 2) {
        GR_Timing_DrawBars();
        // The frame rate, then the texture-switch count and the number of batches drawn in
        // parentheses.
        GR_Debug_Printf(0.0f, 0.0f, 0xFF000000u, 0xFFFFFFFFu, "%dfps\t\t(%d)(%d)", rate, g_TextureSwitchCount,
                        GR_Batch_BatchesDrawn());
    }
    if (DebugDisplayFlags & 1) GR_Debug_DrawOverlay();
    if (DebugDisplayFlags & 16) QKOpenAL_DrawDebug();
    if (DebugDisplayFlags & 32) Audio_DrawSyncDebug();
    GR_EndWindowSpace();
    // The next Begin or EndFrame will start a fresh frame.
    g_frameStarted = false;
}

void GR_Timing_DrawBars()
{
    if (g_Paused) return;
    const float width = float(GetScreenWidth());
    if (g_markerCount > 0) {
        auto* v = static_cast<SVertexColour*>(
            GR_Batch_AllocVerts(PR_TRIANGLELIST, nullptr, VERTEX_STRIDE_COLOUR, 6 * g_markerCount));
        if (v) {
            for (int i = 0; i < g_markerCount; ++i, v += 6) {
                const GRTimingMarker& m = g_markers[i];
                // Times are measured from the frame start and kBarSpan fills the screen width: a
                // marker ending 16667 microseconds in reaches a quarter of the width.
                const float x1 = float(m.start - g_frameStart) / kBarSpan * width;
                const float x2 = float(m.end - g_frameStart) / kBarSpan * width;
                const uint32_t c = m.colour;
                // Two triangles per marker, from y 10 to y 20.
                v[0] = {x1, 10.0f, 0.5f, c};
                v[1] = {x2, 10.0f, 0.5f, c};
                v[2] = {x2, 20.0f, 0.5f, c};
                v[3] = {x2, 20.0f, 0.5f, c};
                v[4] = {x1, 20.0f, 0.5f, c};
                v[5] = {x1, 10.0f, 0.5f, c};
            }
        }
    }
    // Lines at 1/60 s intervals.
    const int quarter = int(width) / 4;
    // Five ticks from y 8 to y 20, at multiples of a quarter of the width.
    auto* l = static_cast<SVertexColour*>(GR_Batch_AllocVerts(PR_LINELIST, nullptr, VERTEX_STRIDE_COLOUR, 10));
    if (!l) return;
    for (int i = 0; i < 5; ++i) {
        const float x = float(quarter * i);
        l[2 * i] = {x, 8.0f, 0.4f, 0xFFFFFFFFu};
        l[2 * i + 1] = {x, 20.0f, 0.4f, 0xFFFFFFFFu};
    }
}

int GR_Timing_MarkerCount() { return g_markerCount; }
const GRTimingMarker* GR_Timing_GetMarker(int index)
{
    return index >= 0 && index < g_markerCount ? &g_markers[index] : nullptr;
}
int64_t GR_Timing_FrameStart() { return g_frameStart; }
float GR_Timing_GetRate() { return g_rate; }
int32_t GR_Timing_GetMinRate() { return g_minRate; }
int32_t GR_Timing_GetMaxRate() { return g_maxRate; }
int32_t GR_Timing_GetAverageRate() { return g_averageRate; }
int32_t GR_Timing_GetFrameCounter() { return g_frameCounter; }

// Also drops the markers and open stack, so a frame in progress is abandoned.
void GR_Timing_ResetStatistics()
{
    g_frameCounter = 0;
    g_minRate = INT32_MAX;
    g_maxRate = INT32_MIN;
    g_averageRate = 30;
    g_rate = 0.0f;
    g_markerCount = 0;
    g_open.clear();
    g_frameStarted = false;
}

void GR_Timing_PrintSummary()
{
    gMainConsole->Output("---------------------------------------------------------------\n");
    gMainConsole->Output("minFPS, maxFPS, avgFPS\n");
    gMainConsole->Output("%d, %d, %d\n", g_minRate, g_maxRate, g_averageRate);
    gMainConsole->Output("---------------------------------------------------------------\n");
}

// --- Window space -----------------------------------------------------------------------------------

void GR_BeginWindowSpace()
{
    RenderStateManager& rs = g_RenderStateManager;
    // Saves depth test, culling, lighting, fog and the projection and view matrices for
    // GR_EndWindowSpace.
    g_save.depthTest = rs.GetRenderState(RS_ZENABLE);
    g_save.cullMode = rs.GetRenderState(RS_CULLMODE);
    g_save.lighting = rs.GetRenderState(RS_LIGHTING);
    g_save.fog = rs.GetRenderState(RS_FOGENABLE);
    GR_Matrix_Get(MATRIX_PROJECTION, g_save.projection);
    GR_Matrix_Get(MATRIX_VIEW, g_save.view);

    const int w = WindowWidth(), h = WindowHeight();
    Matrix44 view, projection, identity;
    Matrix44_Identity(view);
    // Half the window size, by integer division, is subtracted in x and y with a fraction of a
    // pixel added; z moves by 16000 inside the 1 to 32000 range of the ortho volume built next.
    view.m[12] = -float(w / 2) - 1.0f / float(w);
    view.m[13] = 1.0f / float(h) - float(h / 2);
    view.m[14] = 16000.0f;
    Matrix44_BuildOrtho(projection, float(w), -float(h), 1.0f, 32000.0f);
    GR_Matrix_Set(MATRIX_VIEW, view);
    GR_Matrix_Set(MATRIX_PROJECTION, projection);

    rs.SetRenderState(RS_CULLMODE, 0);
    rs.SetRenderState(RS_ZENABLE, 0);
    rs.SetRenderState(RS_LIGHTING, 0);
    rs.SetRenderState(RS_FOGENABLE, 0);
    // Alpha blending and the identity world matrix are not among the saved values, so they remain
    // after GR_EndWindowSpace.
    rs.SetRenderState(RS_ALPHABLENDENABLE, 1);
    Matrix44_Identity(identity);
    GR_Matrix_Set(MATRIX_WORLD, identity);
    // The font sheet is bound on the batch stage here and unbound by GR_EndWindowSpace.
    SetTexture(g_Device.batchStage, GR_Debug_GetFontTexture());
}

void GR_EndWindowSpace()
{
    SetTexture(g_Device.batchStage, nullptr);
    RenderStateManager& rs = g_RenderStateManager;
    rs.SetRenderState(RS_ZENABLE, g_save.depthTest);
    rs.SetRenderState(RS_CULLMODE, g_save.cullMode);
    rs.SetRenderState(RS_LIGHTING, g_save.lighting);
    rs.SetRenderState(RS_FOGENABLE, g_save.fog);
    GR_Matrix_Set(MATRIX_PROJECTION, g_save.projection);
    GR_Matrix_Set(MATRIX_VIEW, g_save.view);
}

// --- Overlay text and shapes ----------------------------------------------------------------------

GLTexture* GR_Debug_GetFontTexture()
{
    // Created on first use; GR_Debug_ForgetFontTexture only drops the pointer, so the next call
    // creates a new texture.
    if (!g_fontTexture) g_fontTexture = BuiltinImages_CreateTexture(BUILTIN_IMAGE_OVERLAY_FONT);
    return g_fontTexture;
}

void GR_Debug_ForgetFontTexture() { g_fontTexture = nullptr; }

float GR_Debug_DrawString(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                          int maxChars)
{
    if (!text || maxChars <= 0) return 0.0f;
    int count = 0;
    while (count < maxChars && text[count]) ++count;
    if (count == 0) return 0.0f;
    // Start positions are truncated toward zero to whole pixels.
    const float startX = std::trunc(x);
    float pen = startX;
    const float top = std::trunc(y);
    // Six vertices are reserved for every character up front; tabs, spaces and characters outside
    // the font use none, and the surplus is returned at the end.
    auto* v = static_cast<SVertexTextured*>(
        GR_Batch_AllocVerts(PR_TRIANGLELIST, GR_Debug_GetFontTexture(), VERTEX_STRIDE_TEXTURED, 6 * count));
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const int ch = static_cast<unsigned char>(text[i]);
        if (ch == '\t') {
            // A tab moves the pen to the next multiple of 64, so 70 goes to 128, while a pen
            // already on a multiple stays there.
            pen = std::trunc((pen + 63.0f) / 64.0f) * 64.0f;
            continue;
        }
        if (ch < OVERLAY_FONT_FIRST || ch > OVERLAY_FONT_LAST) continue;
        const uint8_t* g = Glyph(ch);
        const float w = float(g[2]) * xscale, h = float(g[3]) * yscale;
        // A space, or a failed allocation, still advances the pen, so the returned width stays
        // right.
        if (ch != ' ' && v) {
            // Texture coordinates divide by the 256 x 128 sheet size.
            const float u0 = float(g[0]) / 256.0f, v0 = float(g[1]) / 128.0f;
            const float u1 = float(g[0] + g[2]) / 256.0f, v1 = float(g[1] + g[3]) / 128.0f;
            SVertexTextured* q = v + 6 * used++;
            q[0] = {pen, top, 0.7f, colour, u0, v0};
            q[1] = {pen + w, top, 0.7f, colour, u1, v0};
            q[2] = {pen + w, top + h, 0.7f, colour, u1, v1};
            q[3] = {pen + w, top + h, 0.7f, colour, u1, v1};
            q[4] = {pen, top + h, 0.7f, colour, u0, v1};
            q[5] = {pen, top, 0.7f, colour, u0, v0};
        }
        pen += w;
    }
    if (v && used < count) GR_Batch_ReturnVerts(6 * (count - used));
    // The advance in pixels, tab jumps included.
    return pen - startX;
}

int GR_Debug_Printf(float x, float y, uint32_t outlineColour, uint32_t textColour, const char* format, ...)
{
    if (!format) return 0;
    char text[kFormatBuffer];
    va_list args;
    va_start(args, format);
    FormatV(text, format, args);
    va_end(args);
    Log(GRDebugCall::kText, x, y, 0.0f, 0.0f, outlineColour, textColour, text);
    // The outline is the text drawn four times at diagonal one-pixel offsets, then once on top in
    // the text colour.
    GR_Debug_DrawString(x - 1.0f, y - 1.0f, 1.0f, 1.0f, outlineColour, text, INT_MAX);
    GR_Debug_DrawString(x + 1.0f, y - 1.0f, 1.0f, 1.0f, outlineColour, text, INT_MAX);
    GR_Debug_DrawString(x - 1.0f, y + 1.0f, 1.0f, 1.0f, outlineColour, text, INT_MAX);
    GR_Debug_DrawString(x + 1.0f, y + 1.0f, 1.0f, 1.0f, outlineColour, text, INT_MAX);
    GR_Debug_DrawString(x, y, 1.0f, 1.0f, textColour, text, INT_MAX);
    // Two is added for the one-pixel outline on each side; tab jumps are not counted in the width.
    return GR_Debug_TextWidth(text, INT_MAX) + 2;
}

void GR_Debug_PrintCentred(float y, int screenWidth, uint32_t colour, const char* format, ...)
{
    if (!format) return;
    char text[kFormatBuffer];
    va_list args;
    va_start(args, format);
    FormatV(text, format, args);
    va_end(args);
    // Centred at (screenWidth + 1 - width) / 2: a 101-pixel text on a 320-pixel screen starts at
    // 110.
    const float x = float(screenWidth + 1 - GR_Debug_TextWidth(text, INT_MAX)) * 0.5f;
    Log(GRDebugCall::kText, x, y, 0.0f, 0.0f, 0, colour, text);
    GR_Debug_DrawString(x, y, 1.0f, 1.0f, colour, text, INT_MAX);
}

void GR_Debug_PrintCentredOutlined(float y, int screenWidth, uint32_t outlineColour, uint32_t textColour,
                                   const char* format, ...)
{
    if (!format) return;
    char text[kFormatBuffer];
    va_list args;
    va_start(args, format);
    FormatV(text, format, args);
    va_end(args);
    const float x = float(screenWidth + 1 - GR_Debug_TextWidth(text, INT_MAX)) * 0.5f;
    // Passing the text through "%s" keeps any % in it from being formatted a second time;
    // GR_Debug_Printf does the logging.
    GR_Debug_Printf(x, y, outlineColour, textColour, "%s", text);
}

void GR_Debug_PrintAt(float x, float y, uint32_t colour, const char* format, ...)
{
    if (!format) return;
    char text[kFormatBuffer];
    va_list args;
    va_start(args, format);
    FormatV(text, format, args);
    va_end(args);
    Log(GRDebugCall::kText, x, y, 0.0f, 0.0f, 0, colour, text);
    GR_Debug_DrawString(x, y, 1.0f, 1.0f, colour, text, INT_MAX);
}

int GR_Debug_TextWidth(const char* text, int maxChars)
{
    int width = 0;
    // Unlike GR_Debug_DrawString, a tab adds no width here because it lies below the font's range.
    for (int i = 0; text && i < maxChars && text[i]; ++i) {
        const int ch = static_cast<unsigned char>(text[i]);
        if (ch >= OVERLAY_FONT_FIRST && ch <= OVERLAY_FONT_LAST) width += Glyph(ch)[2];
    }
    return width;
}

float GR_Debug_LineHeight() { return g_lineHeight; }

void GR_Debug_FillRect(float x, float y, float width, float height, uint32_t colour)
{
    Log(GRDebugCall::kRect, x, y, width, height, 0, colour, nullptr);
    // A strip of four vertices: bottom left, top left, bottom right, top right.
    auto* v = static_cast<SVertexColour*>(GR_Batch_AllocVerts(PR_TRIANGLESTRIP, nullptr, VERTEX_STRIDE_COLOUR, 4));
    if (!v) return;
    v[0] = {x, y + height, 0.0f, colour};
    v[1] = {x, y, 0.0f, colour};
    v[2] = {x + width, y + height, 0.0f, colour};
    v[3] = {x + width, y, 0.0f, colour};
}

// --- Debug panel ------------------------------------------------------------------------------------

void GR_Debug_DrawOverlay()
{
    const int w = GetScreenWidth();
    // A band 100 pixels high across the top, in black at alpha 0xC0.
    GR_Debug_FillRect(0.0f, 0.0f, float(w), 100.0f, 0xC0000000u);
    GR_Debug_PrintCentred(40.0f, w, 0xFFFFFFFFu, "Kesh Runner v%d.%d(%d)[%s]%c", 1, 0, 1268, "r32908",
                          g_ObjectSpriteMarker ? '*' : ' ');
    if (g_pGameData)
        GR_Debug_PrintCentred(54.0f, w, 0xFFFFFFFFu, "Game : %s v%d.%d", g_GameHeader.projectName.c_str(),
                              Options_GetGameMajorVersion(), Options_GetGameMinorVersion());
    // The CLOSE label sits over the hit box in GR_Debug_CheckTapGesture: x from w - 80 to w - 16,
    // y from 81 to 95.
    GR_Debug_PrintAt(float(w - 80), 80.0f, 0xFFFFFFFFu, "CLOSE");
    // Flag 8 is the menu; it lists flags 2 (FPS) and 16 (audio), whose hit boxes in
    // GR_Debug_CheckTapGesture lie under these lines.
    if (DebugDisplayFlags & 8) {
        GR_Debug_PrintAt(10.0f, 10.0f, 0xFFFFFFFFu, (DebugDisplayFlags & 2) ? "FPS : ON" : "FPS : OFF");
        GR_Debug_PrintAt(10.0f, 30.0f, 0xFFFFFFFFu, (DebugDisplayFlags & 16) ? "AUDIO : ON" : "AUDIO : OFF");
    }
}

void GR_Debug_CheckTapGesture()
{
    // Acts only on a release reported by IO_MouseButtonReleased(1, 0), with the position of touch
    // 0.
    if (!IO_MouseButtonReleased(1, 0)) return;
    int x = IO_MouseState.x[0], y = IO_MouseState.y[0];
    const int winW = WindowWidth(), winH = WindowHeight();
    if (CRoom* room = Run_Room) {
        int w = room->m_width, h = room->m_height;
        const CView* view0 = room->m_pViews[0];
        if (room->m_enableViews && view0 && view0->visible) w = int(view0->wview), h = int(view0->hview);
        // Window coordinates are scaled to the room, or to view 0 when views are on and it is
        // visible: x = 512 in a 1024-pixel window over a 320-wide view gives 160.
        x = int(int64_t(x) * w / winW);
        y = int(int64_t(y) * h / winH);
    }
    const int screenWidth = GetScreenWidth();
    // While the panel is hidden, taps only feed the show sequence.
    if (!(DebugDisplayFlags & 1)) {
        if (FeedSequence(kShowSequence, 7, x, y)) DebugDisplayFlags |= 1;
        return;
    }
    // CLOSE hides both the panel and the menu.
    if (x > screenWidth - 80 && x < screenWidth - 16 && y >= 81 && y <= 95) DebugDisplayFlags &= ~(1 | 8);
    if (!(DebugDisplayFlags & 8)) {
        if (FeedSequence(kMenuSequence, 8, x, y)) DebugDisplayFlags |= 8;
    } else if (x >= 11 && x <= 73) {
        // With the menu open, x from 11 to 73 hits the rows at y 11 to 25 and y 31 to 45, which
        // toggle FPS and audio.
        if (y >= 11 && y <= 25) DebugDisplayFlags ^= 2;
        if (y >= 31 && y <= 45) DebugDisplayFlags ^= 16;
    }
}

// Inclusive on all four edges.
bool GR_Debug_TapInRect(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x <= right && y >= top && y <= bottom;
}

int GR_Debug_TapProgress() { return g_tapProgress; }
void GR_Debug_ResetTaps() { g_tapProgress = 0; }

// Passing null stops the logging; the vector must outlive every logged call.
void GR_Debug_SetCallLog(std::vector<GRDebugCall>* log) { g_callLog = log; }
