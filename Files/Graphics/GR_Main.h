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

// The window (start-up size, caption, cursor, sizes, display size, context).
#include "Files/Graphics/GR_Window.h"

// The game's shader resources (Shader_LoadAll reads the SHDR chunk) and the
// vertex formats (GR_VertexFormat_FreeAll at the end of the run), with their
// built-in registrars.
#include "Files/Graphics_API/CommonOpenGL/GL_ShaderResource.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexFormat.h"

// Textures, surfaces, read-back and the PNG writer.
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ImagePNG.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ReadBack.h"

// Vertex buffers: the device's shutdown deletes the GPU copies of the frozen
// ones (VertexBuffer_FreeAllFrozen).
#include "Files/Buffer/Buffer_Vertex.h"
