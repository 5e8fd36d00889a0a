#pragma once
// GLSL programs and the shader manager.  Every drawing goes through a program
// of the manager's append-only table: the emulation programs of the fixed
// pipeline and the game's shader resources.  Callers say which program they
// want (ShaderManager_SetWanted); the switch reaches OpenGL at the next
// vertex-batch flush (ShaderManager_ApplyPending).

#include <cstdint>

// Built-in uniforms whose locations every program records after linking.
enum : int {
    SHADER_U_MATRICES = 0,          // "moldra_Matrices"
    SHADER_U_BASETEXTURE,           // "moldra_BaseTexture"
    SHADER_U_LIGHTINGENABLED,       // "moldra_LightingEnabled"
    SHADER_U_VS_FOGENABLED,         // "moldra_VS_FogEnabled"
    SHADER_U_FOGSTART,              // "moldra_FogStart"
    SHADER_U_RCPFOGRANGE,           // "moldra_RcpFogRange"
    SHADER_U_PS_FOGENABLED,         // "moldra_PS_FogEnabled"
    SHADER_U_FOGCOLOUR,             // "moldra_FogColour"
    SHADER_U_ALPHATESTENABLED,      // "moldra_AlphaTestEnabled"
    SHADER_U_ALPHAREFVALUE,         // "moldra_AlphaRefValue"
    SHADER_U_AMBIENTCOL,            // "u_LightEnv.ambientcol"
    SHADER_U_DIRLIGHTS_DIR,         // "u_LightEnv.m_dirLights_dir"
    SHADER_U_DIRLIGHTS_COL,         // "u_LightEnv.m_dirLights_diffusecol"
    SHADER_U_POINTLIGHTS_POSRANGE,  // "u_LightEnv.m_pointLights_posrange"
    SHADER_U_POINTLIGHTS_COL,       // "u_LightEnv.m_pointLights_diffusecol"
    SHADER_U_COUNT,
};

// Attribute usages (the vertex-format element usages).
enum : int32_t {
    SHADER_USAGE_POSITION = 1,
    SHADER_USAGE_COLOUR = 2,
    SHADER_USAGE_NORMAL = 3,
    SHADER_USAGE_TEXCOORD = 4,
};

// An active uniform other than a sampler; a script's uniform handle is its
// index in the program's table.
struct ShaderUniform {
    char* name;
    int32_t location;
    uint32_t type;
    int32_t components;  // 1-4
    int32_t rows;        // 2-4 for matrices, else 1
    int32_t total;       // rows x components
    int32_t arraySize;
};

// A 2D sampler and the texture stage it reads.
struct ShaderSampler {
    char* name;
    int32_t location;
    int32_t stage;
};

struct ShaderProgram {
    // GL names: 0 when creation failed, -1 after the program was lost.
    int32_t vertexShader;
    int32_t fragmentShader;
    int32_t program;
    char* vertexSource;    // owned copies, kept for relinking
    char* fragmentSource;
    int32_t samplerCount;
    ShaderSampler* samplers;
    // Locations of "in_Position", "in_Normal", "in_TextureCoord", "in_Colour".
    int32_t positionAttribute;
    int32_t normalAttribute;
    int32_t texcoordAttribute;
    int32_t colourAttribute;
    // The attribute list given at creation: location, usage, usage index.
    int32_t attributeCount;
    int32_t* attributeLocations;
    int32_t* attributeUsages;
    int32_t* attributeUsageIndexes;
    int32_t builtinUniforms[SHADER_U_COUNT];
    int32_t uniformCount;
    ShaderUniform* uniforms;
};

// Compiles one stage; 0 on failure (log and source on the console, the log
// in *errorText when given).
int32_t ShaderManager_CompileShader(uint32_t glType, const char* source, char** errorText);
// A new program from the two sources, or null (either source missing, or
// building failed: the half-built record is released).
ShaderProgram* ShaderProgram_Create(const char* vertexSource, const char* fragmentSource, char** errorText,
                                    int attributeCount, const char* const* attributeNames);
bool ShaderProgram_Link(ShaderProgram* program, char** errorText, int attributeCount,
                        const char* const* attributeNames);
void ShaderProgram_Release(ShaderProgram* program);

// The handle of a new program appended to the table, or -1.
int ShaderManager_AddProgram(const char* vertexSource, const char* fragmentSource, char** errorText,
                             int attributeCount, const char* const* attributeNames);
ShaderProgram* ShaderManager_GetProgram(int handle);
int ShaderManager_GetProgramCount();
// The program that draws from the next flush on (-1: the emulation programs).
void ShaderManager_SetWanted(int handle);
// Switches to the wanted program when a change is pending (batch flush).
void ShaderManager_ApplyPending();
bool ShaderManager_ChangePending();
int ShaderManager_GetCurrent();
int ShaderManager_GetWanted();
// Device loss and restore: GL objects dropped (sources kept) / relinked.
void ShaderManager_LoseAll();
void ShaderManager_RestoreAll();
// Releases every program (game end).
void ShaderManager_FreeAll();

// Uniform uploads by location; each flushes the batch first, and does nothing
// for location -1 or null data.
void Shader_SetUniformFloats(int32_t location, int components, int count, const float* values);
void Shader_SetUniformInts(int32_t location, int components, int count, const int32_t* values);
void Shader_SetUniformMatrices(int32_t location, int size, int count, const float* values);
