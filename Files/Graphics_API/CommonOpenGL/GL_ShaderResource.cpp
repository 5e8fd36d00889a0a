#include "Files/Graphics_API/CommonOpenGL/GL_ShaderResource.h"

#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Shader.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"

// Stand-in until shader resources land (see the header).
CShader* Shader_GetCurrent() { return nullptr; }
void Shader_SetCurrent(CShader*) {}

void Shader_Apply()
{
    GR_Batch_Flush();
    ShaderManager_SetWanted(-1);
    g_Device.batchStage = 0;
}

void Shader_Current_SetMatrices(const Matrix44*) {}

// Stand-in until shader resources land (see the header).
CShader* Shader_Get(int) { return nullptr; }
