#pragma once
// The shader table by index, as the script object model's resource names see
// it.
//
// Stand-in until shader resources land: the table holds no shader yet; the
// shader resources keep these names.

#include <cstdint>

int32_t Shader_GetCount();
bool Shader_Exists(int32_t index);
// The name held by the shader's record, or null.
const char* Shader_GetName(int32_t index);
