#include "Files/Graphics/GR_Main.h"

#include <SDL2/SDL_video.h>

#include <vector>

// Stand-ins until the texture table, surfaces, text drawing, frame timing and
// the platform window land (see the header).  Start-up, loading and the run
// work without them, as in tests.  Textures are numbered in creation order so
// that the texture-page remapping of the loader has ids to write.
namespace {
int g_textureCount = 0;
std::vector<GRTextureRequest> g_requests;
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

int GR_Texture_CreateFromFileData(const uint8_t* data, size_t length, bool scale)
{
    g_requests.push_back({data, length, scale});
    return g_textureCount++;
}
const std::vector<GRTextureRequest>& GR_StandIn_TextureRequests() { return g_requests; }
bool Shader_LoadAll(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void GR_VertexFormat_FreeAll() {}
void GR_Texture_Shutdown()
{
    g_textureCount = 0;
    g_requests.clear();
}
void GR_Text_Shutdown() {}
void GR_Platform_Shutdown() {}
bool GR_HasWindow() { return false; }

void GR_Texture_InitTable() {}
int GR_Texture_CreateFromPixels(int, int, const void*, int) { return -1; }
GLTexture* GR_Texture_GetGLTexture(int) { return nullptr; }
void GR_Texture_Free(int) {}
void GR_Texture_FlushAll() {}
void GR_Surface_FreeAll() {}
void VertexBuffer_FreeAllFrozen() {}

void GR_Timing_Begin(uint32_t, const char*) {}
void GR_Timing_End() {}
void GR_Timing_Init() {}
void GR_Timing_StartFrame() {}
void GR_Timing_EndFrame() {}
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

// Stand-in until screen read-back, the PNG writer and the window sizing land.
int32_t GetScreenWidth() { return 0; }
int32_t GetScreenHeight() { return 0; }
uint8_t* GR_Screen_ReadPixels(int, int, int, int, int32_t*, int32_t*) { return nullptr; }
bool write_png_file(const char*, const uint8_t*, int32_t, int32_t) { return false; }
