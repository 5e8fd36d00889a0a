#include "Files/Graphics/GR_Main.h"

#include <SDL2/SDL_video.h>

#include <vector>

// Stand-ins until frozen vertex buffers and the platform window land (see the
// header).  Start-up, loading and the run work without them, as in tests.
namespace {
GRStandInFrames g_frames;
int g_windowWidth = 0, g_windowHeight = 0;
}

void GR_Window_InitSize(int width, int height)
{
    g_windowWidth = width;
    g_windowHeight = height;
}

bool Shader_LoadAll(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void GR_VertexFormat_FreeAll() {}
void GR_Platform_Shutdown() {}
bool GR_HasWindow() { return false; }

void VertexBuffer_FreeAllFrozen() {}

void GR_Window_SetCursor(int cursor) { g_frames.cursor = cursor; }
bool GR_Window_IsVisible() { return g_frames.windowVisible; }
GRStandInFrames& GR_StandIn_Frames() { return g_frames; }

int GR_Window_GetWidth() { return g_windowWidth; }
int GR_Window_GetHeight() { return g_windowHeight; }
int GR_Platform_DisplayWidth() { return g_windowWidth; }
int GR_Platform_DisplayHeight() { return g_windowHeight; }
bool GraphicsResetM() { return true; }
bool GR_Platform_MakeContextCurrent() { return SDL_GL_GetCurrentContext() != nullptr; }
