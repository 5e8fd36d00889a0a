#pragma once
// The game's shader resources (the SHDR chunk): one CShader per record, its
// id the index in the shader table.  Loading builds each resource's vertex
// and fragment source (texts 3 and 4) into a program of the shader manager
// (GL_Shader.h); a resource that fails to build stays in the table with its
// error text and program -1, and drawing while it is selected uses the
// emulation programs.
//
// Selection: Shader_SetCurrent records the wanted shader; Shader_Apply makes
// it current, asks the manager for its program (switched at the next batch
// flush) and sends it the engine's uniforms: the five transform matrices,
// the ambient colour, the eight lights and the lighting switch.  Every later
// matrix change re-sends the matrices (Shader_Current_SetMatrices).
//
// The shader built-ins (InitShaderFunctions) work on the table and the
// current shader through the functions below; their uniform handles are
// indexes into the program's uniform table.

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"

struct Matrix44;

// The six engine uniforms a game shader may declare.
enum : int {
    SHADER_BUILTIN_MATRICES = 0,     // "moldra_Matrices"
    SHADER_BUILTIN_LIGHTS_DIRECTION, // "moldra_Lights_Direction"
    SHADER_BUILTIN_LIGHTS_POSRANGE,  // "moldra_Lights_PosRange"
    SHADER_BUILTIN_LIGHTS_COLOUR,    // "moldra_Lights_Colour"
    SHADER_BUILTIN_AMBIENT,          // "moldra_AmbientColour"
    SHADER_BUILTIN_LIGHTING,         // "moldra_LightingEnabled"
    SHADER_BUILTIN_COUNT,
};

struct CShaderBlock {
    const uint8_t* data;  // in the loaded game data; null when absent
    uint32_t length;
};

struct CShader {
    int32_t id;
    const char* name;        // in the loaded game data
    int32_t type;            // the record's type word without bit 31
    const char* sources[8];  // texts 1-8; 3 the vertex and 4 the fragment source
    CShaderBlock blocks[4];
    const uint8_t* block5;
    const uint8_t* block6;
    char* errorText;         // memory-manager copy; null when the shader built
    int32_t attributeCount;
    const char** attributeNames;  // memory-manager copy of the list (texts in the game data)
    int32_t program;         // shader-manager handle, -1 when building failed
    int32_t baseTextureStage;  // stage of "moldra_BaseTexture"; -1 without it
    int32_t builtinUniforms[SHADER_BUILTIN_COUNT];  // uniform handles, -1 when absent
};

// --- Table ------------------------------------------------------------------------------------
// Reads the SHDR chunk: every earlier shader is deleted, then each record is
// appended (skipped 0 offsets take no id) and built.  False, after a console
// line, when the chunk or a record does not lie inside the game data.
bool Shader_LoadAll(const uint8_t* payload, size_t size, const GameDataSpan& data);
// Deletes every shader and forgets the current and wanted shader (their
// programs belong to the shader manager).
void Shader_FreeAll();
// Appends a new shader (program -1, no error text) with a copy of the
// attribute-name list.
CShader* Shader_Create(const char* name, int32_t type, const char* const sources[8], int32_t attributeCount,
                       const char* const* attributeNames);
// Builds the shader's program from texts 3 and 4; false when there is none.
bool Shader_Load(CShader* shader);
// The shader of an index, or null.
CShader* Shader_Get(int index);
// The index of the first shader whose name equals `name`, -1 when none.
int32_t Shader_Find(const char* name);
// (Shader_GetCount, Shader_Exists and Shader_GetName: GR_ShaderNames.h.)

// --- Selection --------------------------------------------------------------------------------
CShader* Shader_GetCurrent();
CShader* Shader_GetWanted();
bool Shader_ChangePending();
// Records the wanted shader (null: none); a change is pending when it is not
// the current one.
void Shader_SetCurrent(CShader* shader);
// Flushes the batch, makes the wanted shader current and sends it the engine
// uniforms; without a shader the batch binds its texture on stage 0.
void Shader_Apply();
// Sends the five current matrices to the current shader, if any.
void Shader_Current_SetMatrices(const Matrix44* fiveMatrices);

// --- Uniforms by handle, into the current shader's program ------------------------------------
// A handle names an entry of the program's uniform table.  Each answers false
// and sends nothing for a negative or too large handle, no current shader,
// or a shader without program.
int32_t Shader_GetUniform(const CShader* shader, const char* name);
int32_t Shader_GetSamplerIndex(const CShader* shader, const char* name);
// The first min(count, the entry's components) values (at most 4), as one
// element.
bool Shader_SetUniformInt(int32_t handle, int count, const double values[4]);
bool Shader_SetUniformFloat(int32_t handle, int count, const double values[4]);
// As many whole elements (or matrices) as `count` values fill.
bool Shader_SetUniformFloatArray(int32_t handle, int count, const float* values);
bool Shader_SetUniformIntArray(int32_t handle, int count, const int32_t* values);
// `count` 4 x 4 matrices; only into an entry of 4 components.
bool Shader_SetMatrices(int32_t handle, int count, const float* values);

// Registers the shader and texture-stage built-ins.
void InitShaderFunctions();
