#pragma once
// The graphics device, window, textures and shaders as start-up, the game
// data loader, the frame loop and teardown see them.  The device, the frame
// and the render states are in GR_Device.h and GR_RenderStates.h; this file
// adds the pieces of other graphics areas that they call.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_RenderStates.h"

struct GLTexture;

// Core initialisation.
void BuiltinImages_Init();
void GR_Draw_InitCircleTable();

// The window (start-up size, caption, cursor, sizes, display size, context).
#include "Files/Graphics/GR_Window.h"

// A texture from an encoded image of `length` bytes; its id.
int GR_Texture_CreateFromFileData(const uint8_t* data, size_t length, bool scale);
// Reads the SHDR chunk; false when the chunk is damaged.
bool Shader_LoadAll(const uint8_t* payload, size_t size, const GameDataSpan& data);

// End of run.
void GR_VertexFormat_FreeAll();
void GR_Texture_Shutdown();
void GR_Text_Shutdown();

// Stand-in until textures land: every texture request since the last
// GR_Texture_Shutdown, for tests.
#include <vector>
struct GRTextureRequest {
    const uint8_t* data;
    size_t length;
    bool scale;
};
const std::vector<GRTextureRequest>& GR_StandIn_TextureRequests();

// Stand-in until the texture table, surfaces and frozen vertex buffers land:
// no texture table (ids are -1, no texture object), no surfaces, no frozen
// buffers.
void GR_Texture_InitTable();
int GR_Texture_CreateFromPixels(int width, int height, const void* data, int byteCount);
GLTexture* GR_Texture_GetGLTexture(int id);
void GR_Texture_Free(int id);
void GR_Texture_FlushAll();
void GR_Surface_FreeAll();
void VertexBuffer_FreeAllFrozen();

// --- Timing bars and text of the frame loop ----------------------------------------------------
// Stand-in until the frame timing and text drawing land: nothing is drawn;
// the calls that tests look at are recorded in GR_StandIn_Frames.

// Opens and closes a marker of the timing bar (colour 0xAARRGGBB).
void GR_Timing_Begin(uint32_t colour, const char* label);
void GR_Timing_End();
// Frame timing of the scene bracket and its set-up.
void GR_Timing_Init();
void GR_Timing_StartFrame();
void GR_Timing_EndFrame();
// Back to the default font, alignment and colour of text drawing.
void GR_Text_Reset();

struct GRStandInFrames {
    int textResets = 0;
};
GRStandInFrames& GR_StandIn_Frames();

// Stand-in until screen read-back and the PNG writer land: no pixels can be
// read and no PNG is written.
// The window's pixels as w x h RGBA rows from the top (a memory-manager block
// the caller frees), or null.
uint8_t* GR_Screen_ReadPixels(int unused1, int unused2, int x, int y, int32_t* w, int32_t* h);
// Writes RGBA pixels as a PNG file in the save area; true when written.
bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
