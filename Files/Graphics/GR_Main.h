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

// --- Frame, reset, timing bars and render-state resets of the frame loop --------------
// Stand-in until the renderer lands: nothing is drawn; each call is counted
// (GR_StandIn_Frames) so that tests can see which frames began, ended and
// were presented, and what the game start and end asked of the window.

// Ends the frame; `present` asks for the finished frame to be shown.
void End_Frame(bool present);
// The display reset of display_reset and window_set_fullscreen: the countdown
// asks for ResetPending while above 1 and for Reset when it reaches 1.
void GR_D3D_Reset();
void GR_D3D_ResetPending();
// Opens and closes a marker of the timing bar (colour 0xAARRGGBB).
void GR_Timing_Begin(uint32_t colour, const char* label);
void GR_Timing_End();
// 0 shows the system cursor, -1 hides it.
void GR_Window_SetCursor(int cursor);
void GR_Texture_SetInterpolation(bool interpolate);
// Back to the default font, alignment and colour of text drawing.
void GR_Text_Reset();
// Every render state back to its default (RenderStateManager::Reset).
void GR_RenderStates_Reset();
// The game window is shown (window_get_visible).
bool GR_Window_IsVisible();

struct GRStandInFrames {
    int started = 0;    // Start_Frame calls
    int ended = 0;      // End_Frame calls
    int presented = 0;  // End_Frame calls that presented
    int resets = 0;     // GR_D3D_Reset calls
    int resetsPending = 0;
    int cursor = 0;     // last GR_Window_SetCursor argument
    bool interpolate = false;
    int textResets = 0;
    int renderStateResets = 0;
    bool windowVisible = true;  // what GR_Window_IsVisible answers
};
GRStandInFrames& GR_StandIn_Frames();

// Stand-in until screen read-back and the window sizing land (screen
// snapshots): the screen size is 0 x 0 and no pixels can be read.
int32_t GetScreenWidth();
int32_t GetScreenHeight();
// The window's pixels as w x h RGBA rows from the top (a memory-manager block
// the caller frees), or null.
uint8_t* GR_Screen_ReadPixels(int unused1, int unused2, int x, int y, int32_t* w, int32_t* h);
// write_png_file: the PNG writer.
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
