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

// Core initialisation: the built-in image table (BuiltinImages_Init) and the
// circle table (GR_Draw_InitCircleTable).  Drawing, text, the overlays and
// the view map are in their own headers, included here for the frame loop,
// start-up and teardown.
#include "Files/Graphics/BuiltinImages.h"
#include "Files/Graphics/GR_Debug.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Text.h"
#include "Files/Graphics/GR_ViewMap.h"

// Start-up phase 1: the window at the header's size.
void GR_Window_InitSize(int width, int height);

// Reads the SHDR chunk; false when the chunk is damaged.
bool Shader_LoadAll(const uint8_t* payload, size_t size, const GameDataSpan& data);

// End of run.
void GR_VertexFormat_FreeAll();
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

// --- Cursor and window of the frame loop --------------------------------------------------------
// Stand-in until the window lands: the calls that tests look at are recorded
// in GR_StandIn_Frames.

// 0 shows the system cursor, -1 hides it.
void GR_Window_SetCursor(int cursor);
// The game window is shown (window_get_visible).
bool GR_Window_IsVisible();

struct GRStandInFrames {
    int cursor = 0;     // last GR_Window_SetCursor argument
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
