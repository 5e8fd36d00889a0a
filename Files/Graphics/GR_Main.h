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

// Start-up phase 1: the window at the header's size.
void GR_Window_InitSize(int width, int height);

// Reads the SHDR chunk; false when the chunk is damaged.
bool Shader_LoadAll(const uint8_t* payload, size_t size, const GameDataSpan& data);

// End of run.
void GR_VertexFormat_FreeAll();
void GR_Text_Shutdown();
void GR_Platform_Shutdown();
// A game window exists (GR_Platform_Shutdown closes it).
bool GR_HasWindow();

// Textures, surfaces, read-back and the PNG writer.
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"

// Stand-in until frozen vertex buffers land: there are none to free.
void VertexBuffer_FreeAllFrozen();

// Stand-in until the draw colour lands: the current draw alpha is 1.
float GR_Draw_GetAlpha();

// --- Timing bars, cursor, text and window of the frame loop -----------------------------------
// Stand-in until the frame timing, the window and text drawing land: nothing
// is drawn; the calls that tests look at are recorded in GR_StandIn_Frames.

// Opens and closes a marker of the timing bar (colour 0xAARRGGBB).
void GR_Timing_Begin(uint32_t colour, const char* label);
void GR_Timing_End();
// Frame timing of the scene bracket and its set-up.
void GR_Timing_Init();
void GR_Timing_StartFrame();
void GR_Timing_EndFrame();
// 0 shows the system cursor, -1 hides it.
void GR_Window_SetCursor(int cursor);
// Back to the default font, alignment and colour of text drawing.
void GR_Text_Reset();
// The game window is shown (window_get_visible).
bool GR_Window_IsVisible();

struct GRStandInFrames {
    int cursor = 0;     // last GR_Window_SetCursor argument
    int textResets = 0;
    bool windowVisible = true;  // what GR_Window_IsVisible answers
};
GRStandInFrames& GR_StandIn_Frames();

// Stand-in until the game view and the window control land: the window's
// size in pixels is the one given to GR_Window_InitSize, the display is as
// large as the window, the platform display reset succeeds, and the GL
// context of this thread is whatever SDL made current (the tests' offscreen
// context): the device is ready only when there is one.
int GR_Window_GetWidth();
int GR_Window_GetHeight();
int GR_Platform_DisplayWidth();
int GR_Platform_DisplayHeight();
bool GraphicsResetM();
bool GR_Platform_MakeContextCurrent();

// Stand-in until the window sizing lands (screen snapshots): the screen is
// the window.
int32_t GetScreenWidth();
int32_t GetScreenHeight();
