#pragma once
// The game's shader resources as the matrices, the clear and the device see
// them: the current game shader and the upload of the five matrices to it.
//
// Stand-in until shader resources land: no game shader is ever current.
// Shader_SetCurrent records nothing, Shader_Apply flushes the batch, asks for
// the emulation programs and sets the batch stage to 0, and the matrix upload
// has no shader to send to.  The shader resources keep these names.

struct CShader;
struct Matrix44;

CShader* Shader_GetCurrent();
void Shader_SetCurrent(CShader* shader);
void Shader_Apply();
// Sends the five current matrices to the current game shader, if any.
void Shader_Current_SetMatrices(const Matrix44* fiveMatrices);
// The shader resource of an index, or null.
// Stand-in until shader resources land: there are none.
CShader* Shader_Get(int index);
