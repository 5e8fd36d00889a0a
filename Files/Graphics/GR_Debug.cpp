#include "Files/Graphics/GR_Debug.h"

#include <cstdarg>
#include <cstdio>

#include "Files/Graphics/GR_Main.h"
#include "Files/Runner/Runner_Globals.h"
#include "Files/Sound/QKOpenAL/QKOpenAL.h"

// Stand-in until the timing overlay lands (see the header).
namespace {
std::vector<GRDebugCall> g_calls;
constexpr int kCharWidth = 8;
constexpr float kLineHeight = 14.0f;
}  // namespace

std::vector<GRDebugCall>& GR_StandIn_DebugCalls() { return g_calls; }

int GR_Debug_TextWidth(const char* text, int maxChars)
{
    int width = 0;
    for (int i = 0; text && text[i] && i < maxChars; ++i) width += kCharWidth;
    return width;
}

int GR_Debug_Printf(float x, float y, uint32_t outlineColour, uint32_t textColour, const char* format, ...)
{
    if (!format) return 0;
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_calls.push_back({GRDebugCall::kText, x, y, 0.0f, 0.0f, outlineColour, textColour, text});
    return GR_Debug_TextWidth(text, 0x7FFFFFFF) + 2;
}

void GR_Debug_FillRect(float x, float y, float width, float height, uint32_t colour)
{
    g_calls.push_back({GRDebugCall::kRect, x, y, width, height, 0, colour, {}});
}

float GR_Debug_LineHeight() { return kLineHeight; }

void GR_Timing_EndFrame()
{
    if (DebugDisplayFlags & 16) QKOpenAL_DrawDebug();
}
