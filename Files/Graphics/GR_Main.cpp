#include "Files/Graphics/GR_Main.h"

#include <vector>

#include "Files/Graphics/GR_Debug.h"

// Stand-in until the renderer and the platform window land: no window, no
// GL context.  Start-up, loading and the run work without them, as in tests.
// Textures are numbered in creation order so that the texture-page remapping
// of the loader has ids to write.
namespace {
int g_textureCount = 0;
std::vector<GRTextureRequest> g_requests;
GRStandInFrames g_frames;
}

void BuiltinImages_Init() {}
void GR_Draw_InitCircleTable() {}
void GR_Window_InitSize(int, int) {}
void GR_Display_SetAll(int, int, int, int) {}
bool GR_D3D_Init(int, int, uint32_t) { return true; }
void GR_EndInitHook() {}
void Start_Frame() { ++g_frames.started; }
int GR_Texture_CreateFromFileData(const uint8_t* data, size_t length, bool scale)
{
    g_requests.push_back({data, length, scale});
    return g_textureCount++;
}
const std::vector<GRTextureRequest>& GR_StandIn_TextureRequests() { return g_requests; }
bool Shader_LoadAll(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void GR_VertexFormat_FreeAll() {}
void GR_D3D_ReleaseResources() {}
void GR_Texture_Shutdown()
{
    g_textureCount = 0;
    g_requests.clear();
}
void GR_Text_Shutdown() {}
void GR_D3D_Shutdown() {}
void GR_Platform_Shutdown() {}
bool GR_HasWindow() { return false; }

void End_Frame(bool present)
{
    ++g_frames.ended;
    GR_Timing_EndFrame();  // the overlays of the frame end
    if (present) ++g_frames.presented;
}
void GR_D3D_Reset() { ++g_frames.resets; }
void GR_D3D_ResetPending() { ++g_frames.resetsPending; }
void GR_Timing_Begin(uint32_t, const char*) {}
void GR_Timing_End() {}
void GR_Window_SetCursor(int cursor) { g_frames.cursor = cursor; }
void GR_Texture_SetInterpolation(bool interpolate) { g_frames.interpolate = interpolate; }
void GR_Text_Reset() { ++g_frames.textResets; }
void GR_RenderStates_Reset() { ++g_frames.renderStateResets; }
bool GR_Window_IsVisible() { return g_frames.windowVisible; }
GRStandInFrames& GR_StandIn_Frames() { return g_frames; }

// Stand-in until screen read-back, the PNG writer and the window sizing land.
int32_t GetScreenWidth() { return 0; }
int32_t GetScreenHeight() { return 0; }
uint8_t* GR_Screen_ReadPixels(int, int, int, int, int32_t*, int32_t*) { return nullptr; }
bool write_png_file(const char*, const uint8_t*, int32_t, int32_t) { return false; }
