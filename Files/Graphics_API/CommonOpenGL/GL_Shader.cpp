/*
 * Builds GLSL programs from two source texts and keeps them in a table that only grows, where a
 * program's handle is its index. ShaderProgram_Create copies the sources. ShaderProgram_Link then
 * compiles both stages, links them, records the attribute and built-in uniform locations, and
 * builds the sampler and uniform tables, plus an attribute table when a name list is given.
 * Selection takes two steps: ShaderManager_SetWanted marks a change and ShaderManager_ApplyPending
 * issues glUseProgram. On device loss the GL objects are dropped while the sources are kept, and
 * RestoreAll relinks every record whose program is -1.
 */
#include "Files/Graphics_API/CommonOpenGL/GL_Shader.h"

#include <cstring>

#include "Files/Code/Console.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"

namespace {

// Owned table of owned records; a handle is an index into it, and nothing is ever removed, so a
// handle stays valid until ShaderManager_FreeAll.
ShaderProgram** g_programs = nullptr;
int g_programCount = 0;
// Handle of the program last made current by ApplyPending or RestoreAll, or -1.
int g_current = -1;
int g_wanted = -1;
// True when the wanted handle differed from the current one at the last SetWanted, so ApplyPending
// has work to do.
bool g_pending = false;

const char* const kBuiltinUniformNames[SHADER_U_COUNT] = {
    "moldra_Matrices",
    "moldra_BaseTexture",
    "moldra_LightingEnabled",
    "moldra_VS_FogEnabled",
    "moldra_FogStart",
    "moldra_RcpFogRange",
    "moldra_PS_FogEnabled",
    "moldra_FogColour",
    "moldra_AlphaTestEnabled",
    "moldra_AlphaRefValue",
    "u_LightEnv.ambientcol",
    "u_LightEnv.m_dirLights_dir",
    "u_LightEnv.m_dirLights_diffusecol",
    "u_LightEnv.m_pointLights_posrange",
    "u_LightEnv.m_pointLights_diffusecol",
};

// Allocates strlen + 1 bytes so the terminator is copied too; the caller releases the copy with
// MEM_FREE.
char* CopyText(const char* text)
{
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(MEM_ALLOC(n, false));
    memcpy(copy, text, n);
    return copy;
}

// Stores a copy of an error text in the caller's slot (freeing what it held).
void StoreError(char** slot, const char* text)
{
    // A null slot means the caller wants no error text, and the console line is skipped as well.
    if (!slot) return;
    gMainConsole->Output("Copying error %s\n", text);
    if (*slot) MEM_FREE(*slot);
    *slot = CopyText(text);
}

// The info log of a shader or program (a reported length of 1 or less reads
// as 1024).
char* InfoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) length = 1024;
    char* log = static_cast<char*>(MEM_ALLOC(size_t(length) + 1, true));
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, log);
    else
        glGetShaderInfoLog(object, length, nullptr, log);
    return log;
}

void FreeText(char*& text)
{
    if (text) MEM_FREE(text);
    text = nullptr;
}

void FreeTables(ShaderProgram* p)
{
    // Each name is freed before its array, and the counts are reset to zero, so a second call
    // finds nothing to free.
    for (int i = 0; i < p->samplerCount; ++i) FreeText(p->samplers[i].name);
    if (p->samplers) MEM_FREE(p->samplers);
    p->samplers = nullptr;
    p->samplerCount = 0;
    for (int i = 0; i < p->uniformCount; ++i) FreeText(p->uniforms[i].name);
    if (p->uniforms) MEM_FREE(p->uniforms);
    p->uniforms = nullptr;
    p->uniformCount = 0;
}

void FreeAttributeTable(ShaderProgram* p)
{
    if (p->attributeLocations) MEM_FREE(p->attributeLocations);
    if (p->attributeUsages) MEM_FREE(p->attributeUsages);
    if (p->attributeUsageIndexes) MEM_FREE(p->attributeUsageIndexes);
    p->attributeLocations = p->attributeUsages = p->attributeUsageIndexes = nullptr;
    p->attributeCount = 0;
}

// Gives the column count of a matrix type; RowsOf gives the rows. For GL_FLOAT_MAT3 that is 3 and
// 3, so total is 9; vec4, mat4 and any unlisted type get 4.
int ComponentsOf(GLenum type)
{
    switch (type) {
    case GL_INT:
    case GL_FLOAT:
    case GL_BOOL: return 1;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
    case GL_FLOAT_MAT2: return 2;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
    case GL_FLOAT_MAT3: return 3;
    default: return 4;
    }
}

int RowsOf(GLenum type)
{
    switch (type) {
    case GL_FLOAT_MAT2: return 2;
    case GL_FLOAT_MAT3: return 3;
    case GL_FLOAT_MAT4: return 4;
    default: return 1;
    }
}

// The usage of an attribute name: in_Position, the colour names (in_Colour,
// in_Color and both with 0-16 after them), in_Normal; anything else is a
// texture coordinate.
int32_t UsageOfAttribute(const char* name)
{
    // Exact names are tested first; only the colour names may carry a numeric suffix.
    if (strcmp(name, "in_Position") == 0) return SHADER_USAGE_POSITION;
    if (strcmp(name, "in_Normal") == 0) return SHADER_USAGE_NORMAL;
    const char* rest = nullptr;
    if (strncmp(name, "in_Colour", 9) == 0)
        rest = name + 9;
    else if (strncmp(name, "in_Color", 8) == 0)
        rest = name + 8;
    // Traces: "in_Colour12" has rest "12", a '1' then '2' within 0-6 then the end, so it is
    // colour. "in_Color17" and "in_Colour05" fail both tests and fall through to texcoord.
    if (rest) {
        if (*rest == '\0') return SHADER_USAGE_COLOUR;
        // "0" to "16", no leading zeros beyond the single "0".
        if (rest[0] >= '0' && rest[0] <= '9') {
            if (rest[1] == '\0') return SHADER_USAGE_COLOUR;
            if (rest[0] == '1' && rest[1] >= '0' && rest[1] <= '6' && rest[2] == '\0') return SHADER_USAGE_COLOUR;
        }
    }
    return SHADER_USAGE_TEXCOORD;
}

// Samplers and uniforms of a freshly linked program.  Each 2D sampler gets a
// texture stage: "moldra_BaseTexture" stage 0, the others 1, 2, ... in
// enumeration order (0, 1, ... without a base texture).  Cube samplers are in
// neither table.
void ReadUniforms(ShaderProgram* p)
{
    GLuint program = GLuint(p->program);
    // The program in use stays in use: a program built while another one
    // draws must not switch it off.
    GLint previous = 0;
    // glUniform1i below writes to the program in use, so this one is bound briefly and the
    // previous program is restored at the end.
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(program);
    GLint n = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &n);

    char name[128];
    int samplers = 0, plain = 0, baseIndex = -1;
    // First pass only counts, so both tables can be allocated at their exact size. An array
    // uniform counts once, and its length goes into arraySize.
    for (GLint i = 0; i < n; ++i) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
        if (type == GL_SAMPLER_2D) {
            ++samplers;
            if (strcmp(name, "moldra_BaseTexture") == 0) baseIndex = i;
        } else if (type != GL_SAMPLER_CUBE) {
            ++plain;
        }
    }

    // Relinking after a device restore calls this again, so the tables from the earlier link are
    // freed first.
    FreeTables(p);
    p->samplers = samplers ? static_cast<ShaderSampler*>(MEM_ALLOC(sizeof(ShaderSampler) * samplers, true)) : nullptr;
    p->samplerCount = samplers;
    // Example: with samplers A, moldra_BaseTexture and B enumerated in that order, the base
    // texture gets 0, A gets 1 and B gets 2. Without a base texture, A gets 0 and B gets 1.
    int next = baseIndex >= 0 ? 1 : 0;
    for (GLint i = 0; i < n; ++i) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
        if (type != GL_SAMPLER_2D) continue;
        // The entry index doubles as the stage, so samplers[k].stage is always k.
        int entry = i == baseIndex ? 0 : next++;
        ShaderSampler& s = p->samplers[entry];
        s.name = CopyText(name);
        s.location = glGetUniformLocation(program, name);
        s.stage = entry;
        glUniform1i(s.location, s.stage);
    }

    p->uniforms = plain ? static_cast<ShaderUniform*>(MEM_ALLOC(sizeof(ShaderUniform) * plain, true)) : nullptr;
    p->uniformCount = plain;
    // Every slot is preset to a one-element vec4 with location -1 before the second pass fills it
    // in.
    for (int u = 0; u < plain; ++u) p->uniforms[u] = ShaderUniform{nullptr, -1, GL_FLOAT_VEC4, 4, 1, 4, 1};
    int u = 0;
    for (GLint i = 0; i < n && u < plain; ++i) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
        // Skips both sampler types, the same ones the first pass left out of `plain`, so this pass
        // fills exactly `plain` entries.
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE) continue;
        ShaderUniform& e = p->uniforms[u++];
        e.name = CopyText(name);
        e.location = glGetUniformLocation(program, name);
        e.type = type;
        e.components = ComponentsOf(type);
        e.rows = RowsOf(type);
        e.total = e.rows * e.components;
        e.arraySize = size;
    }
    glUseProgram(GLuint(previous));
}

void BuildAttributeTable(ShaderProgram* p, int count, const char* const* names)
{
    FreeAttributeTable(p);
    size_t bytes = sizeof(int32_t) * size_t(count);
    p->attributeLocations = static_cast<int32_t*>(MEM_ALLOC(bytes, true));
    p->attributeUsages = static_cast<int32_t*>(MEM_ALLOC(bytes, true));
    p->attributeUsageIndexes = static_cast<int32_t*>(MEM_ALLOC(bytes, true));
    p->attributeCount = count;
    for (int i = 0; i < count; ++i) {
        // A null name becomes an empty string; it gets whatever location GL reports for "" and
        // falls to the texcoord usage.
        const char* name = names[i] ? names[i] : "";
        p->attributeLocations[i] = glGetAttribLocation(GLuint(p->program), name);
        int32_t usage = UsageOfAttribute(name);
        int32_t index = 0;
        // The usage index counts the earlier entries with the same usage. For example,
        // in_Position, in_UV0, in_Colour, in_UV1 give usages position, texcoord, colour, texcoord
        // with indexes 0, 0, 0, 1.
        for (int j = 0; j < i; ++j)
            if (p->attributeUsages[j] == usage) ++index;
        p->attributeUsages[i] = usage;
        p->attributeUsageIndexes[i] = index;
    }
}

void DeleteGLObjects(ShaderProgram* p)
{
    if (p->program != -1) glDeleteProgram(GLuint(p->program));
    if (p->vertexShader != -1) glDeleteShader(GLuint(p->vertexShader));
    if (p->fragmentShader != -1) glDeleteShader(GLuint(p->fragmentShader));
    // All three names are then marked lost (-1), which is the mark RestoreAll relinks on.
    p->program = p->vertexShader = p->fragmentShader = -1;
}

}  // namespace

int32_t ShaderManager_CompileShader(uint32_t glType, const char* source, char** errorText)
{
    GLuint shader = glCreateShader(glType);
    if (shader == 0) {
        StoreError(errorText, "Could not create GL shader object\n");
        return 0;
    }
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // On success the GL shader name itself is returned as the result.
    if (ok == GL_TRUE) return int32_t(shader);
    char* log = InfoLog(shader, false);
    gMainConsole->Output("Error compiling shader:\n%s\n", log);
    gMainConsole->Output("\n%s\n", source);
    StoreError(errorText, log);
    MEM_FREE(log);
    // A shader that failed to compile is deleted here, so the caller only ever holds names that
    // compiled.
    glDeleteShader(shader);
    return 0;
}

bool ShaderProgram_Link(ShaderProgram* p, char** errorText, int attributeCount, const char* const* attributeNames)
{
    // A failed compile leaves 0 in the field, and ShaderProgram_Release only deletes names above
    // 0.
    p->vertexShader = ShaderManager_CompileShader(GL_VERTEX_SHADER, p->vertexSource, errorText);
    if (p->vertexShader == 0) return false;
    p->fragmentShader = ShaderManager_CompileShader(GL_FRAGMENT_SHADER, p->fragmentSource, errorText);
    if (p->fragmentShader == 0) return false;
    GLuint program = glCreateProgram();
    // Stored before the check so that a 0 from glCreateProgram is what Release sees.
    p->program = int32_t(program);
    if (program == 0) {
        StoreError(errorText, "Could not create GL program object\n");
        return false;
    }
    glAttachShader(program, GLuint(p->vertexShader));
    glAttachShader(program, GLuint(p->fragmentShader));
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    // On link failure the program and both shaders stay in the record for the caller to release.
    if (ok != GL_TRUE) {
        char* log = InfoLog(program, true);
        gMainConsole->Output("Error linking program:\n%s\n", log);
        StoreError(errorText, log);
        MEM_FREE(log);
        return false;
    }
    // Names the linked program lacks give -1.
    p->positionAttribute = glGetAttribLocation(program, "in_Position");
    p->normalAttribute = glGetAttribLocation(program, "in_Normal");
    p->texcoordAttribute = glGetAttribLocation(program, "in_TextureCoord");
    p->colourAttribute = glGetAttribLocation(program, "in_Colour");
    for (int i = 0; i < SHADER_U_COUNT; ++i)
        p->builtinUniforms[i] = glGetUniformLocation(program, kBuiltinUniformNames[i]);
    ReadUniforms(p);
    // RestoreAll relinks with no list, so the attribute table built at creation is left in place.
    if (attributeCount > 0 && attributeNames) BuildAttributeTable(p, attributeCount, attributeNames);
    return true;
}

ShaderProgram* ShaderProgram_Create(const char* vertexSource, const char* fragmentSource, char** errorText,
                                    int attributeCount, const char* const* attributeNames)
{
    if (!vertexSource || !fragmentSource) return nullptr;
    auto* p = static_cast<ShaderProgram*>(MEM_ALLOC(sizeof(ShaderProgram), true));
    // Set before linking, so a record from a failed link still reads as "not found" while Release
    // runs.
    p->positionAttribute = p->normalAttribute = p->texcoordAttribute = p->colourAttribute = -1;
    for (int32_t& location : p->builtinUniforms) location = -1;
    p->vertexSource = CopyText(vertexSource);
    p->fragmentSource = CopyText(fragmentSource);
    if (!ShaderProgram_Link(p, errorText, attributeCount, attributeNames)) {
        ShaderProgram_Release(p);
        MEM_FREE(p);
        return nullptr;
    }
    return p;
}

void ShaderProgram_Release(ShaderProgram* p)
{
    if (!p) return;
    // GL calls are made only while the device is ready; otherwise the names are just dropped.
    if (g_Device.ready) {
        if (p->program > 0) glDeleteProgram(GLuint(p->program));
        if (p->vertexShader > 0) glDeleteShader(GLuint(p->vertexShader));
        if (p->fragmentShader > 0) glDeleteShader(GLuint(p->fragmentShader));
    }
    // The record itself stays allocated, and both callers free it with MEM_FREE after this.
    p->program = p->vertexShader = p->fragmentShader = -1;
    FreeText(p->vertexSource);
    FreeText(p->fragmentSource);
    FreeTables(p);
    FreeAttributeTable(p);
}

int ShaderManager_AddProgram(const char* vertexSource, const char* fragmentSource, char** errorText,
                             int attributeCount, const char* const* attributeNames)
{
    ShaderProgram* p = ShaderProgram_Create(vertexSource, fragmentSource, errorText, attributeCount, attributeNames);
    if (!p) return -1;
    // The table grows by one slot for each program added.
    g_programs = static_cast<ShaderProgram**>(
        MEM_REALLOC(g_programs, sizeof(ShaderProgram*) * size_t(g_programCount + 1)));
    g_programs[g_programCount] = p;
    // Returns the count before incrementing it, so the first program gets handle 0.
    return g_programCount++;
}

ShaderProgram* ShaderManager_GetProgram(int handle)
{
    return handle >= 0 && handle < g_programCount ? g_programs[handle] : nullptr;
}

int ShaderManager_GetProgramCount() { return g_programCount; }

// Example: with current 2, SetWanted(5) sets pending; a later SetWanted(2) clears it again,
// because 2 is already current.
void ShaderManager_SetWanted(int handle)
{
    if (handle == g_wanted) return;
    g_pending = handle != g_current;
    g_wanted = handle;
}

void ShaderManager_ApplyPending()
{
    if (!g_pending) return;
    // A handle of -1 or out of range makes current -1 without a glUseProgram call, so the program
    // GL uses is left as it was.
    if (ShaderProgram* p = ShaderManager_GetProgram(g_wanted)) {
        g_current = g_wanted;
        if (g_Device.ready) glUseProgram(GLuint(p->program));
    } else {
        g_current = -1;
    }
    g_pending = false;
}

bool ShaderManager_ChangePending() { return g_pending; }
int ShaderManager_GetCurrent() { return g_current; }
int ShaderManager_GetWanted() { return g_wanted; }

void ShaderManager_LoseAll()
{
    // Unbinds first, so none of the programs about to be deleted is still in use.
    if (g_Device.ready) glUseProgram(0);
    for (int i = 0; i < g_programCount; ++i) {
        if (g_Device.ready)
            DeleteGLObjects(g_programs[i]);
        else
            g_programs[i]->program = g_programs[i]->vertexShader = g_programs[i]->fragmentShader = -1;
    }
}

void ShaderManager_RestoreAll()
{
    for (int i = 0; i < g_programCount; ++i) {
        ShaderProgram* p = g_programs[i];
        // Only lost records are relinked, and a null error slot means relink errors reach the
        // console only.
        if (p->program == -1) ShaderProgram_Link(p, nullptr, 0, nullptr);
    }
    // The current program was rebuilt under a new GL name, so it must be bound again.
    if (g_current != -1) {
        if (ShaderProgram* p = ShaderManager_GetProgram(g_current))
            glUseProgram(GLuint(p->program));
        else
            g_current = -1;
    }
    // A selection still pending from before the loss is dropped, and the current program stays
    // wanted.
    if (g_wanted != g_current) {
        g_wanted = g_current;
        g_pending = false;
    }
}

void ShaderManager_FreeAll()
{
    for (int i = 0; i < g_programCount; ++i) {
        ShaderProgram_Release(g_programs[i]);
        MEM_FREE(g_programs[i]);
    }
    if (g_programs) MEM_FREE(g_programs);
    g_programs = nullptr;
    g_programCount = 0;
    // Handles die with the table: nothing may stay current or wanted.
    g_current = g_wanted = -1;
    g_pending = false;
}

void Shader_SetUniformFloats(int32_t location, int components, int count, const float* values)
{
    if (location == -1 || !values) return;
    // Flushes first, so vertices queued under the old uniform value are drawn with it.
    GR_Batch_Flush();
    switch (components) {
    case 1: glUniform1fv(location, count, values); break;
    case 2: glUniform2fv(location, count, values); break;
    case 3: glUniform3fv(location, count, values); break;
    case 4: glUniform4fv(location, count, values); break;
    // Component counts outside 1-4 upload nothing.
    default: break;
    }
}

void Shader_SetUniformInts(int32_t location, int components, int count, const int32_t* values)
{
    if (location == -1 || !values) return;
    GR_Batch_Flush();
    switch (components) {
    case 1: glUniform1iv(location, count, values); break;
    case 2: glUniform2iv(location, count, values); break;
    case 3: glUniform3iv(location, count, values); break;
    case 4: glUniform4iv(location, count, values); break;
    default: break;
    }
}

void Shader_SetUniformMatrices(int32_t location, int size, int count, const float* values)
{
    if (location == -1 || !values) return;
    GR_Batch_Flush();
    switch (size) {
    // GL_FALSE means no transpose: the values must already be in column-major order.
    case 2: glUniformMatrix2fv(location, count, GL_FALSE, values); break;
    case 3: glUniformMatrix3fv(location, count, GL_FALSE, values); break;
    case 4: glUniformMatrix4fv(location, count, GL_FALSE, values); break;
    default: break;
    }
}
