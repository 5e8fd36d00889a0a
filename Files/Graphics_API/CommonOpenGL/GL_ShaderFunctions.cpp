// The shader built-ins (selection, uniform lookup and upload, sampler stages)
// and the texture-stage built-ins.

#include <cstdint>
#include <type_traits>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ShaderResource.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Platform/MemoryManager.h"

namespace {

void SetReal(RValue* result, double v)
{
    RValue_Release(result);
    *result = RValue_MakeReal(v);
}

bool IsArray(const RValue& v) { return (v.kind & KIND_MASK) == VALUE_ARRAY; }

// The shader of a script id, or null after "Illegal shader handle".
CShader* CheckedShader(const RValue* args)
{
    CShader* s = Shader_Get(Argument_GetInt32(args, 0));
    if (!s) Error_Report("Illegal shader handle", false);
    return s;
}

// Before an upload: queued vertices drawn, a pending selection made current.
void PrepareUpload()
{
    GR_Batch_Flush();
    if (Shader_ChangePending()) Shader_Apply();
}

// Row 0 of an array argument and its length; null after the built-in's
// report for a value that is no array or an array shorter than `least`.
const RValue* ArrayArgument(const RValue& v, int least, int* length)
{
    if (!IsArray(v)) {
        Error_Report("Illegal argument type", false);
        return nullptr;
    }
    PrepareUpload();
    int n = RValue_ArrayLength(&v);
    const RValue* items = n > 0 ? RValue_ArrayRowOf(&v, n) : nullptr;
    if (n < least || !items) {
        Error_Report("Illegal array count", false);
        return nullptr;
    }
    *length = n;
    return items;
}

// A texture argument: a live texture id, no texture (-1 and any other number
// below the table's length), or a texture-page entry the texture table
// handed out whose page exists.  Anything else is unresolvable.
enum class TextureArg { Texture, None, Unresolvable };

TextureArg ResolveTexture(const RValue* args, int index, int* id)
{
    intptr_t v = Argument_GetPtrOrInt(args, index);
    if (v >= 0 && v <= INT32_MAX && GR_Texture_Exists(int(v))) {
        *id = int(v);
        return TextureArg::Texture;
    }
    if (v < intptr_t(GR_Texture_TableLength())) return TextureArg::None;
    const void* p = reinterpret_cast<const void*>(v);
    if (!GR_TPageEntry_IsLive(p)) return TextureArg::Unresolvable;
    int page = static_cast<const QKTPageEntry*>(p)->texture;
    if (!GR_Texture_Exists(page)) return TextureArg::Unresolvable;
    *id = page;
    return TextureArg::Texture;
}

// 1 / the GPU texture's width or height; 1 for anything that is no texture.
double TexelSize(const RValue* args, bool width)
{
    int id = -1;
    if (ResolveTexture(args, 0, &id) != TextureArg::Texture) return 1.0;
    const GLTexture* t = GR_Texture_GetGLTexture(id);
    if (!t) return 1.0;
    return 1.0 / double(width ? t->Width() : t->Height());
}

#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int argc, RValue* args)

BUILTIN(F_ShaderSet)
{
    (void)result, (void)argc;
    int32_t id = Argument_GetInt32(args, 0);
    CShader* shader = nullptr;
    if (id != -1) {
        shader = Shader_Get(id);
        if (!shader) {
            Error_Report("Illegal shader handle", false);
            return;
        }
    }
    Shader_SetCurrent(shader);
    if (Shader_ChangePending()) Shader_Apply();
}

BUILTIN(F_ShaderReset)
{
    (void)result, (void)args;
    if (argc != 0) {
        Error_Report("shader_set: Illegal argument count", false);
        return;
    }
    GR_Batch_Flush();
    Shader_SetCurrent(nullptr);
    if (Shader_ChangePending()) Shader_Apply();
}

BUILTIN(F_ShaderGetUniform)
{
    (void)argc;
    SetReal(result, -1.0);
    if (CShader* s = CheckedShader(args)) SetReal(result, Shader_GetUniform(s, Argument_GetString(args, 1)));
}

BUILTIN(F_ShaderGetSamplerIndex)
{
    (void)argc;
    SetReal(result, -1.0);
    if (CShader* s = CheckedShader(args)) SetReal(result, Shader_GetSamplerIndex(s, Argument_GetString(args, 1)));
}

// shader_set_uniform_i / _f: the handle, then up to four values.
void SetUniformValues(int argc, RValue* args, bool integers)
{
    if (argc < 1) return;
    PrepareUpload();
    int32_t handle = Argument_GetInt32(args, 0);
    double values[4] = {};
    for (int i = 1; i < argc && i <= 4; ++i) values[i - 1] = Argument_GetReal(args, i);
    if (integers)
        Shader_SetUniformInt(handle, argc - 1, values);
    else
        Shader_SetUniformFloat(handle, argc - 1, values);
}

BUILTIN(F_ShaderSetUniformI) { (void)result, SetUniformValues(argc, args, true); }
BUILTIN(F_ShaderSetUniformF) { (void)result, SetUniformValues(argc, args, false); }

// The array forms: (handle, array).  The first row's entries, converted to
// T, go to `send` (handle, entry count, values); a matrix array uses only
// whole matrices of 16 and needs at least one.
template <class T>
void SendArray(int argc, RValue* args, int unit, bool (*send)(int32_t, int, const T*))
{
    if (argc < 2) return;
    int n = 0;
    const RValue* items = ArrayArgument(args[1], unit, &n);
    if (!items) return;
    n -= n % unit;
    auto* values = static_cast<T*>(MEM_ALLOC(sizeof(T) * size_t(n), false));
    for (int i = 0; i < n; ++i) {
        if constexpr (std::is_integral_v<T>)
            values[i] = RValue_ToInt32(&items[i]);
        else
            values[i] = float(RValue_ToReal(&items[i]));
    }
    send(Argument_GetInt32(args, 0), n / (unit == 16 ? 16 : 1), values);
    MEM_FREE(values);
}

BUILTIN(F_ShaderSetUniformIArray) { (void)result, SendArray<int32_t>(argc, args, 1, Shader_SetUniformIntArray); }
BUILTIN(F_ShaderSetUniformFArray) { (void)result, SendArray<float>(argc, args, 1, Shader_SetUniformFloatArray); }

BUILTIN(F_ShaderSetUniformMatrix)
{
    (void)result, (void)argc;
    PrepareUpload();
    Shader_SetMatrices(Argument_GetInt32(args, 0), 1, g_Matrices[MATRIX_WORLD].m);
}

BUILTIN(F_ShaderSetUniformMatrixArray) { (void)result, SendArray<float>(argc, args, 16, Shader_SetMatrices); }

BUILTIN(F_ShaderIsCompiled)
{
    (void)argc;
    SetReal(result, 0.0);
    if (CShader* s = CheckedShader(args)) SetReal(result, s->errorText ? 0.0 : 1.0);
}

BUILTIN(F_ShadersAreSupported)
{
    (void)argc, (void)args;
    SetReal(result, GR_ShadersSupported() ? 1.0 : 0.0);
}

BUILTIN(F_TextureSetStage)
{
    (void)result, (void)argc;
    GR_Batch_Flush();
    int32_t stage = Argument_GetInt32(args, 0);
    int id = -1;
    switch (ResolveTexture(args, 1, &id)) {
    case TextureArg::Texture: SetTexture(stage, GR_Texture_GetGLTexture(id)); break;
    case TextureArg::None: SetTexture(stage, nullptr); break;
    case TextureArg::Unresolvable: break;
    }
}

BUILTIN(F_TextureGetTexelWidth)
{
    (void)argc;
    SetReal(result, TexelSize(args, true));
}

BUILTIN(F_TextureGetTexelHeight)
{
    (void)argc;
    SetReal(result, TexelSize(args, false));
}

#undef BUILTIN

}  // namespace

void InitShaderFunctions()
{
    Code_Function_Add("shader_set", F_ShaderSet, 1);
    Code_Function_Add("shader_reset", F_ShaderReset, 1);
    Code_Function_Add("shader_get_uniform", F_ShaderGetUniform, 2);
    Code_Function_Add("shader_get_sampler_index", F_ShaderGetSamplerIndex, 2);
    Code_Function_Add("shader_set_uniform_i", F_ShaderSetUniformI, -1);
    Code_Function_Add("shader_set_uniform_f", F_ShaderSetUniformF, -1);
    Code_Function_Add("shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2);
    Code_Function_Add("shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2);
    Code_Function_Add("shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1);
    Code_Function_Add("shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2);
    Code_Function_Add("shader_is_compiled", F_ShaderIsCompiled, 1);
    Code_Function_Add("shaders_are_supported", F_ShadersAreSupported, 0);
    Code_Function_Add("texture_set_stage", F_TextureSetStage, 2);
    Code_Function_Add("texture_get_texel_width", F_TextureGetTexelWidth, 1);
    Code_Function_Add("texture_get_texel_height", F_TextureGetTexelHeight, 1);
}
