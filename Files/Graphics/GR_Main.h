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

// Reads the SHDR chunk; false when the chunk is damaged.
bool Shader_LoadAll(const uint8_t* payload, size_t size, const GameDataSpan& data);

// End of run.
void GR_VertexFormat_FreeAll();
void GR_Text_Shutdown();

// Textures, surfaces, read-back and the PNG writer.
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"

// Stand-in until frozen vertex buffers land: there are none to free.
void VertexBuffer_FreeAllFrozen();

// Stand-in until the draw colour lands: the current draw alpha is 1.
float GR_Draw_GetAlpha();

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

