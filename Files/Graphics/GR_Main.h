#pragma once
// The graphics device, window, textures and shaders as start-up, the game
// data loader and teardown see them.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

// Core initialisation.
void BuiltinImages_Init();
void GR_Draw_InitCircleTable();

// Start-up phase 1: the window at the header's size.
void GR_Window_InitSize(int width, int height);
// Start-up phase 2.
void GR_Display_SetAll(int width, int height, int frequency, int depth);
bool GR_D3D_Init(int width, int height, uint32_t optionFlags);
void GR_EndInitHook();
void Start_Frame();

// A texture from an encoded image of `length` bytes; its id.
int GR_Texture_CreateFromFileData(const uint8_t* data, size_t length, bool scale);
// Reads the SHDR chunk; false when the chunk is damaged.
bool Shader_LoadAll(const uint8_t* payload, size_t size, const GameDataSpan& data);

// End of run.
void GR_VertexFormat_FreeAll();
void GR_D3D_ReleaseResources();
void GR_Texture_Shutdown();
void GR_Text_Shutdown();
void GR_D3D_Shutdown();
void GR_Platform_Shutdown();
// A game window exists (GR_Platform_Shutdown closes it).
bool GR_HasWindow();

// Stand-in until textures land: every texture request since the last
// GR_Texture_Shutdown, for tests.
#include <vector>
struct GRTextureRequest {
    const uint8_t* data;
    size_t length;
    bool scale;
};
const std::vector<GRTextureRequest>& GR_StandIn_TextureRequests();

// Stand-in until screen read-back, the PNG writer and the window sizing land
// (screen snapshots): the screen size is 0 x 0, no pixels can be read and no
// PNG is written.
int32_t GetScreenWidth();
int32_t GetScreenHeight();
// The window's pixels as w x h RGBA rows from the top (a memory-manager block
// the caller frees), or null.
uint8_t* GR_Screen_ReadPixels(int unused1, int unused2, int x, int y, int32_t* w, int32_t* h);
// Writes RGBA pixels as a PNG file in the save area; true when written.
bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
