/*
 * Reads the shader chunk of the game data into a table of CShader records, builds each record's
 * vertex and fragment texts into a shader-manager program, and sends values to the uniforms of the
 * selected shader's program. Shader_LoadAll walks the chunk's offset list and hands each non-zero
 * offset to ReadRecord. ReadRecord checks every field against the data span, then calls
 * Shader_Create to append the record and Shader_Load to build it and look up its sampler stage and
 * six engine uniform handles. Selection takes two steps: Shader_SetCurrent only records the wanted
 * shader, and Shader_Apply flushes the batch, makes it current and sends the matrices and light
 * values. The uniform setters resolve handles against the current shader's program, so they reach
 * a shader only after Shader_Apply has made it current.
 */
#include "Files/Graphics_API/CommonOpenGL/GL_ShaderResource.h"

#include <cstring>
#include <type_traits>

#include "Files/Code/Console.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Light.h"
#include "Files/Graphics/GR_ShaderNames.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Shader.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"

namespace {

// Grows by one pointer per Shader_Create. An entry's index equals its shader's id, because the id
// is taken from the count before the append.
CShader** g_shaders = nullptr;  // memory-manager block of g_shaderCount
int32_t g_shaderCount = 0;

// The shader Shader_Apply last made current; the uniform setters resolve handles against its
// program.
CShader* g_current = nullptr;
// The shader chosen by Shader_SetCurrent and not yet applied.
CShader* g_wanted = nullptr;
// True when the last Shader_SetCurrent chose a shader other than the current one.
bool g_pending = false;

// Indexed by the SHADER_BUILTIN_* values; Shader_Load looks up each name to fill builtinUniforms
// in the same order.
const char* const kBuiltinNames[SHADER_BUILTIN_COUNT] = {
    "moldra_Matrices",     "moldra_Lights_Direction", "moldra_Lights_PosRange",
    "moldra_Lights_Colour", "moldra_AmbientColour",   "moldra_LightingEnabled",
};

// Stored as the error text of a shader whose build failed without the shader manager supplying a
// text of its own.
constexpr const char* kInvalidShader = "Invalid shader";

// Returns a memory-manager copy that includes the terminator, so it must later be released through
// MEM_FREE, as Delete does.
char* CopyText(const char* text)
{
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(MEM_ALLOC(n, false));
    memcpy(copy, text, n);
    return copy;
}

// Frees only what the shader owns. Its name, sources and attribute texts point into the game data,
// and its program belongs to the shader manager.
void Delete(CShader* s)
{
    if (s->attributeNames) MEM_FREE(s->attributeNames);
    if (s->errorText) MEM_FREE(s->errorText);
    MEM_FREE(s);
}

// The program of the current shader, or null.
ShaderProgram* CurrentProgram() { return g_current ? ShaderManager_GetProgram(g_current->program) : nullptr; }

// The entry of a handle in the current shader's program, or null.
const ShaderUniform* CurrentEntry(int32_t handle)
{
    // Negative handles, such as the -1 returned by a failed lookup, resolve to no entry.
    if (handle < 0) return nullptr;
    ShaderProgram* p = CurrentProgram();
    if (!p || handle >= p->uniformCount) return nullptr;
    return &p->uniforms[handle];
}

// --- Reading the chunk ----------------------------------------------------------------------------

bool Damaged(const char* what, uint32_t index)
{
    // Always returns false, so callers can return its result directly.
    gMainConsole->Output("The shader chunk is damaged: shader %u %s\n", index, what);
    return false;
}

// One record at `at`; false when any part of it lies outside the data.
bool ReadRecord(const GameDataSpan& data, uint32_t at, uint32_t index)
{
    GameDataReader r{data};
    // Record layout: name offset at +0, type word at +4, eight source offsets at +8 to +39,
    // attribute count at +40, and attribute text offsets from +44.
    uint32_t nameOffset = r.U32(at);
    uint32_t typeWord = r.U32(size_t(at) + 4);
    uint32_t sourceOffsets[8];
    for (int i = 0; i < 8; ++i) sourceOffsets[i] = r.U32(size_t(at) + 8 + 4 * size_t(i));
    uint32_t attributeCount = r.U32(size_t(at) + 40);
    // The reader's ok flag turns false if any of these reads ran past the data, so this one check
    // covers all of them.
    if (!r.ok) return Damaged("lies outside the file", index);
    size_t list = size_t(at) + 44;
    // The division avoids overflow. For example, with 100 bytes of data and the list at 44, at
    // most (100 - 44) / 4 = 14 offsets fit.
    if (attributeCount > (data.size - list) / 4) return Damaged("lists more attributes than the file holds", index);

    bool ok = true;
    const char* name = GameData_TextAt(data, nameOffset, &ok);
    if (!ok) return Damaged("has a name outside the file", index);
    const char* sources[8];
    for (int i = 0; i < 8; ++i) {
        sources[i] = GameData_TextAt(data, sourceOffsets[i], &ok);
        if (!ok) return Damaged("has a source text outside the file", index);
    }
    const char** names = nullptr;
    if (attributeCount > 0)
        names = static_cast<const char**>(MEM_ALLOC(sizeof(const char*) * attributeCount, true));
    // Stops at the first text that lies outside the data. ok then stays false, and the failure
    // path below frees the list.
    for (uint32_t i = 0; i < attributeCount && ok; ++i) names[i] = GameData_TextAt(data, r.U32(list + 4 * i), &ok);

    CShaderBlock blocks[4] = {};
    const uint8_t* extra[2] = {};
    // Bit 31 of the type word marks an extension after the attribute list. It holds a version
    // word, then four offset/length pairs from version 1, and two more offsets at +36 and +44 from
    // version 2.
    if (ok && (typeWord & 0x80000000u)) {
        size_t ext = list + 4 * size_t(attributeCount);
        int32_t version = r.I32(ext);
        if (version >= 1) {
            for (int b = 0; b < 4; ++b) {
                uint32_t offset = r.U32(ext + 4 + 8 * size_t(b));
                uint32_t length = r.U32(ext + 8 + 8 * size_t(b));
                // A zero offset, or a block that r.Has rejects, leaves that block empty instead of
                // failing the record.
                if (offset != 0 && r.Has(offset, length)) blocks[b] = CShaderBlock{data.base + offset, length};
            }
        }
        if (version >= 2) {
            for (int b = 0; b < 2; ++b) {
                uint32_t offset = r.U32(ext + 36 + 8 * size_t(b));
                if (offset != 0 && r.Has(offset, 1)) extra[b] = data.base + offset;
            }
        }
        // Catches a failed read of the version word or of any offset word.
        ok = r.ok;
    }
    if (!ok) {
        if (names) MEM_FREE(names);
        return Damaged("has an attribute or block outside the file", index);
    }

    // Bit 31 is stripped, so the stored type keeps only the low 31 bits.
    CShader* s = Shader_Create(name, int32_t(typeWord & 0x7FFFFFFFu), sources, int32_t(attributeCount), names);
    // Shader_Create kept its own copy of the list, so the temporary list is released here.
    if (names) MEM_FREE(names);
    memcpy(s->blocks, blocks, sizeof blocks);
    s->block5 = extra[0];
    s->block6 = extra[1];
    // A failed build still leaves the shader in the table. When the manager set no error text,
    // including the no-device case, a fixed text is stored, so every failed record ends with an
    // error text.
    if (!Shader_Load(s) && !s->errorText) {
        gMainConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                             s->name ? s->name : "");
        s->errorText = CopyText(kInvalidShader);
    }
    // True even when the build failed; only damaged data stops Shader_LoadAll.
    return true;
}

}  // namespace

// --- Table ------------------------------------------------------------------------------------------

bool Shader_LoadAll(const uint8_t* payload, size_t size, const GameDataSpan& data)
{
    // Starts from an empty table, so this load's ids begin at 0. If a later record is damaged, the
    // shaders read so far stay in the table.
    Shader_FreeAll();
    if (size < 4) {
        gMainConsole->Output("The shader chunk is damaged: it holds %zu bytes\n", size);
        return false;
    }
    // The chunk is a u32 count followed by that many u32 record offsets into the game data.
    uint32_t count = GameData_ReadU32(payload);
    // For example, a 12-byte chunk allows (12 - 4) / 4 = 2 offsets, so a count of 3 is refused.
    if (count > (size - 4) / 4) {
        gMainConsole->Output("The shader chunk is damaged: it lists %u shaders but holds %zu bytes\n", count, size);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = GameData_ReadU32(payload + 4 + 4 * size_t(i));
        // A zero offset appends nothing, so each later shader's id is one lower than its position
        // in the chunk's list.
        if (at != 0 && !ReadRecord(data, at, i)) return false;
    }
    return true;
}

void Shader_FreeAll()
{
    for (int32_t i = 0; i < g_shaderCount; ++i)
        if (g_shaders[i]) Delete(g_shaders[i]);
    // After the loop every entry has been deleted, and the pointer block itself goes last.
    if (g_shaders) MEM_FREE(g_shaders);
    g_shaders = nullptr;
    g_shaderCount = 0;
    // A deleted shader must not stay selected.
    g_current = g_wanted = nullptr;
    g_pending = false;
}

CShader* Shader_Create(const char* name, int32_t type, const char* const sources[8], int32_t attributeCount,
                       const char* const* attributeNames)
{
    auto* s = static_cast<CShader*>(MEM_ALLOC(sizeof(CShader), true));
    // Ids equal table indexes because the id is the count before this shader is appended.
    s->id = g_shaderCount;
    s->name = name;
    s->type = type;
    for (int i = 0; i < 8; ++i) s->sources[i] = sources ? sources[i] : nullptr;
    // -1 marks no program, no base-texture stage and no built-in uniforms until Shader_Load fills
    // them in.
    s->program = -1;
    s->baseTextureStage = -1;
    for (int32_t& h : s->builtinUniforms) h = -1;
    if (attributeCount > 0 && attributeNames) {
        s->attributeNames = static_cast<const char**>(MEM_ALLOC(sizeof(const char*) * size_t(attributeCount), true));
        memcpy(s->attributeNames, attributeNames, sizeof(const char*) * size_t(attributeCount));
        s->attributeCount = attributeCount;
    }
    // The table grows by exactly one pointer per shader created.
    g_shaders = static_cast<CShader**>(MEM_REALLOC(g_shaders, sizeof(CShader*) * size_t(g_shaderCount + 1)));
    g_shaders[g_shaderCount++] = s;
    return s;
}

bool Shader_Load(CShader* s)
{
    // Without a device there is no OpenGL to build with.
    if (!g_Device.ready) {
        s->program = -1;
        return false;
    }
    // Texts 3 and 4 (indexes 2 and 3) are the vertex and fragment sources. The manager may write
    // an error text into errorText.
    int handle = ShaderManager_AddProgram(s->sources[2], s->sources[3], &s->errorText, s->attributeCount,
                                          s->attributeNames);
    s->program = handle;
    if (handle == -1) return false;
    const ShaderProgram* p = ShaderManager_GetProgram(handle);
    // Takes the stage of the first sampler named moldra_BaseTexture; it stays -1 when there is
    // none.
    s->baseTextureStage = -1;
    for (int i = 0; i < p->samplerCount; ++i)
        if (strcmp(p->samplers[i].name, "moldra_BaseTexture") == 0) {
            s->baseTextureStage = p->samplers[i].stage;
            break;
        }
    // Runs after program is set, because Shader_GetUniform reads the program through
    // shader->program.
    for (int i = 0; i < SHADER_BUILTIN_COUNT; ++i) s->builtinUniforms[i] = Shader_GetUniform(s, kBuiltinNames[i]);
    return true;
}

// Out-of-range indexes, negative ones included, give null.
CShader* Shader_Get(int index) { return index >= 0 && index < g_shaderCount ? g_shaders[index] : nullptr; }

int32_t Shader_Find(const char* name)
{
    if (!name) return -1;
    // Linear search with the first match winning; shaders without a name never match.
    for (int32_t i = 0; i < g_shaderCount; ++i)
        if (g_shaders[i] && g_shaders[i]->name && strcmp(g_shaders[i]->name, name) == 0) return i;
    return -1;
}

int32_t Shader_GetCount() { return g_shaderCount; }
bool Shader_Exists(int32_t index) { return Shader_Get(index) != nullptr; }

const char* Shader_GetName(int32_t index)
{
    const CShader* s = Shader_Get(index);
    return s ? s->name : nullptr;
}

// --- Selection --------------------------------------------------------------------------------------

CShader* Shader_GetCurrent() { return g_current; }
CShader* Shader_GetWanted() { return g_wanted; }
bool Shader_ChangePending() { return g_pending; }

void Shader_SetCurrent(CShader* shader)
{
    // Re-choosing the wanted shader leaves the flag untouched. For example, with A current,
    // SetCurrent(B) sets pending, and a later SetCurrent(A) clears it because A is current.
    if (shader == g_wanted) return;
    g_pending = shader != g_current;
    g_wanted = shader;
}

void Shader_Apply()
{
    // Queued draws are flushed first, so they still use the old shader's program and uniforms.
    GR_Batch_Flush();
    g_pending = false;
    g_current = g_wanted;
    // -1 asks the manager for no program.
    ShaderManager_SetWanted(g_current ? g_current->program : -1);
    if (!g_current) {
        g_Device.batchStage = 0;
        return;
    }
    const int32_t* u = g_current->builtinUniforms;
    // g_current must be assigned before this call, because Shader_SetMatrices resolves its handle
    // against the current shader's program.
    Shader_SetMatrices(u[SHADER_BUILTIN_MATRICES], MATRICES_MAX, g_Matrices[0].m);
    // A shader whose program failed draws through the emulation programs,
    // which read their texture from stage 0.
    g_Device.batchStage = g_current->program == -1 ? 0 : g_current->baseTextureStage;

    const GRScriptLights& lights = g_ScriptLights;
    float ambient[4];
    // Byte i of the packed ambient value becomes component i. For example, 0xFF0080FF gives bytes
    // FF, 80, 00, FF, which map to 1.0, 0.502, 0.0 and 1.0.
    for (int i = 0; i < 4; ++i) ambient[i] = float((lights.ambient >> (8 * i)) & 0xFF) / 255.0f;
    float colours[GR_LIGHT_COUNT][4];
    for (int l = 0; l < GR_LIGHT_COUNT; ++l)
        for (int c = 0; c < 4; ++c) colours[l][c] = lights.colour[l][c] * (lights.enabled[l] ? 1.0f : 0.0f);
    // Uniforms the shader does not declare keep their -1 handle and are skipped.
    if (u[SHADER_BUILTIN_AMBIENT] != -1) Shader_SetUniformFloatArray(u[SHADER_BUILTIN_AMBIENT], 4, ambient);
    if (u[SHADER_BUILTIN_LIGHTS_DIRECTION] != -1)
        Shader_SetUniformFloatArray(u[SHADER_BUILTIN_LIGHTS_DIRECTION], 4 * GR_LIGHT_COUNT, lights.direction[0]);
    if (u[SHADER_BUILTIN_LIGHTS_COLOUR] != -1)
        Shader_SetUniformFloatArray(u[SHADER_BUILTIN_LIGHTS_COLOUR], 4 * GR_LIGHT_COUNT, colours[0]);
    if (u[SHADER_BUILTIN_LIGHTS_POSRANGE] != -1)
        Shader_SetUniformFloatArray(u[SHADER_BUILTIN_LIGHTS_POSRANGE], 4 * GR_LIGHT_COUNT, lights.posRange[0]);
    if (u[SHADER_BUILTIN_LIGHTING] != -1) {
        // Passed as doubles because the setter takes doubles; they are truncated to ints on the
        // way out.
        const double on[4] = {g_LightingEnabled ? 1.0 : 0.0, 0, 0, 0};
        Shader_SetUniformInt(u[SHADER_BUILTIN_LIGHTING], 1, on);
    }
}

void Shader_Current_SetMatrices(const Matrix44* five)
{
    // Sends MATRICES_MAX matrices starting at the first one given.
    if (g_current) Shader_SetMatrices(g_current->builtinUniforms[SHADER_BUILTIN_MATRICES], MATRICES_MAX, five[0].m);
}

// --- Uniforms -----------------------------------------------------------------------------------------

int32_t Shader_GetUniform(const CShader* shader, const char* name)
{
    const ShaderProgram* p = shader ? ShaderManager_GetProgram(shader->program) : nullptr;
    // The handle is an index into the program's uniform table. It is found by matching the GL
    // location, which needs a ready device.
    if (!p || !p->uniforms || !name || !g_Device.ready) return -1;
    GLint location = glGetUniformLocation(GLuint(p->program), name);
    // A name that is no active uniform has no location and so no entry.
    if (location == -1) return -1;
    // Returns the index of the table entry with the same location, or -1 when no entry has it.
    for (int i = 0; i < p->uniformCount; ++i)
        if (p->uniforms[i].location == location) return i;
    return -1;
}

int32_t Shader_GetSamplerIndex(const CShader* shader, const char* name)
{
    const ShaderProgram* p = shader ? ShaderManager_GetProgram(shader->program) : nullptr;
    if (!p || !p->samplers || !name) return -1;
    // The result is the matching sampler's stage, not its position in the sampler list.
    for (int i = 0; i < p->samplerCount; ++i)
        if (p->samplers[i].name && strcmp(p->samplers[i].name, name) == 0) return p->samplers[i].stage;
    return -1;
}

namespace {

// The first min(count, components) values as one element of T.
template <class T>
bool SetUniformValue(int32_t handle, int count, const double values[4])
{
    const ShaderUniform* e = CurrentEntry(handle);
    if (!e) return false;
    // Sends no more values than the entry has components, and at most 4. For example, count 3
    // against a 2-component entry sends 2 values.
    int n = count < e->components ? count : e->components;
    if (n > 4) n = 4;
    // A count of zero or less sends nothing but still reports success.
    if (n <= 0) return true;
    T converted[4];
    for (int i = 0; i < n; ++i) {
        // Integer uniforms take the values through Real_TruncInt32; float uniforms take plain
        // float casts.
        if constexpr (std::is_integral_v<T>)
            converted[i] = Real_TruncInt32(values[i]);
        else
            converted[i] = float(values[i]);
    }
    if constexpr (std::is_integral_v<T>)
        Shader_SetUniformInts(e->location, n, 1, converted);
    else
        Shader_SetUniformFloats(e->location, n, 1, converted);
    return true;
}

}  // namespace

bool Shader_SetUniformInt(int32_t handle, int count, const double values[4])
{
    return SetUniformValue<int32_t>(handle, count, values);
}

bool Shader_SetUniformFloat(int32_t handle, int count, const double values[4])
{
    return SetUniformValue<float>(handle, count, values);
}

namespace {

// Whole elements of a plain entry, or whole matrices of a matrix entry (sent
// as floats); a count that fills no matrix sends nothing.
template <class T>
bool SetUniformArray(int32_t handle, int count, const T* values)
{
    const ShaderUniform* e = CurrentEntry(handle);
    if (!e) return false;
    // A plain entry receives count / components whole elements, with any remainder dropped. For
    // example, count 10 with 4 components sends 2 elements.
    if (e->rows < 2) {
        if (e->components <= 0) return true;
        if constexpr (std::is_integral_v<T>)
            Shader_SetUniformInts(e->location, e->components, count / e->components, values);
        else
            Shader_SetUniformFloats(e->location, e->components, count / e->components, values);
    } else if (e->total != 0 && count / e->total != 0) {
        int matrices = count / e->total;
        // Integer values are converted into a temporary float buffer, because matrices are only
        // sent as floats.
        if constexpr (std::is_integral_v<T>) {
            size_t n = size_t(matrices) * size_t(e->total);
            auto* floats = static_cast<float*>(MEM_ALLOC(sizeof(float) * n, false));
            for (size_t i = 0; i < n; ++i) floats[i] = float(values[i]);
            Shader_SetUniformMatrices(e->location, e->rows, matrices, floats);
            MEM_FREE(floats);
        } else {
            Shader_SetUniformMatrices(e->location, e->rows, matrices, values);
        }
    }
    return true;
}

}  // namespace

bool Shader_SetUniformFloatArray(int32_t handle, int count, const float* values)
{
    return SetUniformArray(handle, count, values);
}

bool Shader_SetUniformIntArray(int32_t handle, int count, const int32_t* values)
{
    return SetUniformArray(handle, count, values);
}

bool Shader_SetMatrices(int32_t handle, int count, const float* values)
{
    const ShaderUniform* e = CurrentEntry(handle);
    // Accepts only entries of 4 components. The count of matrices is passed through as given.
    if (!e || e->components != 4) return false;
    Shader_SetUniformMatrices(e->location, 4, count, values);
    return true;
}
