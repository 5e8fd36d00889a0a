#include "Files/Graphics/GR_ShaderNames.h"

// Stand-in until shader resources land (see the header).
int32_t Shader_GetCount() { return 0; }
bool Shader_Exists(int32_t) { return false; }
const char* Shader_GetName(int32_t) { return nullptr; }
