#include "Files/Graphics/GR_Main.h"

#include <vector>

// Stand-ins until frozen vertex buffers, text drawing, frame timing and the
// draw colour land (see the header).  Start-up, loading and the run work
// without them, as in tests.
namespace {
GRStandInFrames g_frames;
}

void BuiltinImages_Init() {}
void GR_Draw_InitCircleTable() {}

bool Shader_LoadAll(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void GR_VertexFormat_FreeAll() {}
void GR_Text_Shutdown() {}

void VertexBuffer_FreeAllFrozen() {}

void GR_Timing_Begin(uint32_t, const char*) {}
void GR_Timing_End() {}
void GR_Timing_Init() {}
void GR_Timing_StartFrame() {}
// GR_Timing_EndFrame: in GR_Debug.cpp, with the debug-overlay stand-ins.
void GR_Text_Reset() { ++g_frames.textResets; }
GRStandInFrames& GR_StandIn_Frames() { return g_frames; }

float GR_Draw_GetAlpha() { return 1.0f; }
