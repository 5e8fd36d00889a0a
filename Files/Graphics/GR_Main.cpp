#include "Files/Graphics/GR_Main.h"

#include <SDL2/SDL_video.h>

#include <vector>

// Stand-ins until frozen vertex buffers, text drawing, frame timing, the draw
// colour and the platform window land (see the header).  Start-up, loading
// and the run work without them, as in tests.
namespace {
GRStandInFrames g_frames;
int g_windowWidth = 0, g_windowHeight = 0;
}

void BuiltinImages_Init() {}
void GR_Draw_InitCircleTable() {}

void GR_Window_InitSize(int width, int height)
{
    g_windowWidth = width;
    g_windowHeight = height;
}

bool Shader_LoadAll(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void GR_VertexFormat_FreeAll() {}
void GR_Text_Shutdown() {}
void GR_Platform_Shutdown() {}
bool GR_HasWindow() { return false; }

void VertexBuffer_FreeAllFrozen() {}

void GR_Timing_Begin(uint32_t, const char*) {}
void GR_Timing_End() {}
void GR_Timing_Init() {}
void GR_Timing_StartFrame() {}
// GR_Timing_EndFrame: in GR_Debug.cpp, with the debug-overlay stand-ins.
void GR_Window_SetCursor(int cursor) { g_frames.cursor = cursor; }
void GR_Text_Reset() { ++g_frames.textResets; }
bool GR_Window_IsVisible() { return g_frames.windowVisible; }
GRStandInFrames& GR_StandIn_Frames() { return g_frames; }

int GR_Window_GetWidth() { return g_windowWidth; }
int GR_Window_GetHeight() { return g_windowHeight; }
int GR_Platform_DisplayWidth() { return g_windowWidth; }
int GR_Platform_DisplayHeight() { return g_windowHeight; }
bool GraphicsResetM() { return true; }
bool GR_Platform_MakeContextCurrent() { return SDL_GL_GetCurrentContext() != nullptr; }

// Stand-in until the window sizing lands.
int32_t GetScreenWidth() { return GR_Window_GetWidth(); }
int32_t GetScreenHeight() { return GR_Window_GetHeight(); }

float GR_Draw_GetAlpha() { return 1.0f; }
