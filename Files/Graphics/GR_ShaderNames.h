#pragma once
// The shader table by index, as the script object model's resource names see
// it (the table itself: GL_ShaderResource.h).

#include <cstdint>

int32_t Shader_GetCount();
bool Shader_Exists(int32_t index);
// The name held by the shader's record, or null.
const char* Shader_GetName(int32_t index);
