#include "Files/Graphics/GR_Main.h"

// Stand-ins until frozen vertex buffers and shader resources land (see the
// header).  Start-up, loading and the run work without them, as in tests.
bool Shader_LoadAll(const uint8_t*, size_t, const GameDataSpan&) { return true; }
void GR_VertexFormat_FreeAll() {}

void VertexBuffer_FreeAllFrozen() {}
