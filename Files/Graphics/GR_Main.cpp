#include "Files/Graphics/GR_Main.h"

#include <vector>

// Stand-ins until the texture table, surfaces, text drawing and frame timing
// land (see the header).  Start-up, loading and the run
// work without them, as in tests.  Textures are numbered in creation order so
// that the texture-page remapping of the loader has ids to write.
namespace {
int g_textureCount = 0;
std::vector<GRTextureRequest> g_requests;
GRStandInFrames g_frames;
}

void BuiltinImages_Init() {}
void GR_Draw_InitCircleTable() {}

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
void GR_Text_Reset() { ++g_frames.textResets; }
GRStandInFrames& GR_StandIn_Frames() { return g_frames; }

// Stand-in until screen read-back and the PNG writer land.
uint8_t* GR_Screen_ReadPixels(int, int, int, int, int32_t*, int32_t*) { return nullptr; }
bool write_png_file(const char*, const uint8_t*, int32_t, int32_t) { return false; }
