/*
 * Implements the gpu_* script built-ins and three light queries, each reading or writing the
 * single shared g_RenderStateManager through States(). Setters check the argument count, or accept
 * one single-row array through Values, report errors without stopping, and answer -1; getters
 * answer reals or arrays built with make_real_array_result. gpu_get_state and gpu_set_state
 * translate between the manager and a ds_map, both keyed by the kStateKeys names and by sampler
 * prefixes followed by a stage number, so both directions rely on the same tables. Float-valued
 * states such as fog start and end are held as raw 32-bit patterns, written through FloatBits and
 * read back through BitsFloat. InitGPUStateFunctions and InitLightQueryFunctions register the two
 * row tables with their argument counts.
 */
#include "Files/Graphics_API/CommonOpenGL/GL_FunctionGPU.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Graphics/GR_Light.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Support/DS_Map.h"

namespace {

// Every built-in here goes through this one global manager, so a gpu_push_state or gpu_pop_state
// changes what all later setters and getters see.
RenderStateManager& States() { return g_RenderStateManager; }

// Calls RValue_Release on the result's prior contents before the real is stored in it.
void SetReal(RValue* result, double v)
{
    RValue_Release(result);
    *result = RValue_MakeReal(v);
}

// Copies the bytes rather than casting pointers, so the float's bit pattern is kept exactly; for
// example, 1.0f gives 0x3F800000.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The inverse of FloatBits, used by the getters to turn a stored fog start or end word back into a
// float.
float BitsFloat(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

// A state value from a script number: the low 32 bits of the truncated
// 64-bit integer, so that values above 0x7FFFFFFF (a fog colour with its
// alpha byte) keep their bits instead of collapsing to 0x80000000.
uint32_t StateWord(const RValue* v)
{
    // NaN and infinities become 0. Otherwise the value goes through int64 first, so 4278190335
    // (0xFF0000FF) keeps all 32 bits rather than passing through a signed 32-bit conversion.
    double d = RValue_ToReal(v);
    return Real_IsNotFinite(d) ? 0u : uint32_t(uint64_t(Real_TruncInt64(d)));
}

// The n values of a setter: its arguments, or the first row of a single
// one-dimensional array argument.  Null after the report of a wrong count or
// of an array of another length.
const RValue* Values(int argc, RValue* args, int n, const char* badCount, const char* badArray)
{
    // An exact count means the arguments themselves are the n values. With n of 1 and one
    // argument, this branch wins even if that argument is an array.
    if (argc == n) return args;
    // Only an array with exactly one row is tried. If it has more rows, or RValue_ArrayRowOf gives
    // null for length n, the array message is reported.
    if (argc == 1 && (args[0].kind & KIND_MASK) == VALUE_ARRAY) {
        const RValue* row = RValue_ArrayRowCount(&args[0]) == 1 ? RValue_ArrayRowOf(&args[0], n) : nullptr;
        if (!row) Error_Report(badArray, false);
        return row;
    }
    // Any other count is reported, including a single non-array argument when n is above 1.
    Error_Report(badCount, false);
    return nullptr;
}

// A getter that takes no arguments: false after its report.
bool NoArguments(int argc, const char* name)
{
    if (argc == 0) return true;
    // The message is cut to 128 bytes by snprintf if the name is very long.
    char message[128];
    snprintf(message, sizeof message, "%s() - shouldn't take any arguments", name);
    Error_Report(message, false);
    return false;
}

// --- State keys of the snapshot maps --------------------------------------------------------------

struct StateKey {
    const char* name;
    int state;
    bool real;  // a 32-bit float, answered as a real
};

// Shared by gpu_get_state, which writes these names as map keys, and ApplyKey, which matches them,
// so renaming an entry changes both directions together. The 18 entries are followed by the
// sampler keys.
const StateKey kStateKeys[] = {
    {"blendenable", RS_ALPHABLENDENABLE, false},
    {"ztestenable", RS_ZENABLE, false},
    {"zfunc", RS_ZFUNC, false},
    {"zwriteenable", RS_ZWRITEENABLE, false},
    {"fogenable", RS_FOGENABLE, false},
    {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true},
    {"fogend", RS_FOGEND, true},
    {"cullmode", RS_CULLMODE, false},
    {"srcblend", RS_SRCBLEND, false},
    {"destblend", RS_DESTBLEND, false},
    {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false},
    {"sepalphaenable", RS_SEPARATEALPHABLENDENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false},
    {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHAREF, false},
    {"alphatestfunc", RS_ALPHAFUNC, false},
};

// Sampler kinds 0-3 in that order.
const char* const kSamplerPrefixes[RenderStateManager::kSamplerKinds] = {"magfilter", "minfilter", "addressu",
                                                                         "addressv"};

// The stage of a sampler key's tail: decimal digits naming 0-7, else -1.
int StageOf(const char* digits)
{
    // A bare prefix such as "magfilter", with no digits after it, is rejected.
    if (*digits == '\0') return -1;
    int stage = 0;
    for (const char* c = digits; *c; ++c) {
        if (*c < '0' || *c > '9') return -1;
        stage = stage * 10 + (*c - '0');
        // The check runs after each digit, so a value that grows past the stage count stops at
        // once. Leading zeros pass: "minfilter03" gives stage 3.
        if (stage >= RenderStateManager::kStages) return -1;
    }
    return stage;
}

// Named states are tried first; fogstart and fogend are stored as float bits of the real, and the
// rest as StateWord integers.
void ApplyKey(const char* key, const RValue* value)
{
    for (const StateKey& k : kStateKeys)
        if (strcmp(key, k.name) == 0) {
            States().SetRenderState(k.state, k.real ? FloatBits(float(RValue_ToReal(value))) : StateWord(value));
            return;
        }
    // Keys that match no name and no prefix are ignored. After the first matching prefix the
    // function returns, whether or not the stage digits are valid.
    for (int kind = 0; kind < RenderStateManager::kSamplerKinds; ++kind) {
        size_t n = strlen(kSamplerPrefixes[kind]);
        if (strncmp(key, kSamplerPrefixes[kind], n) != 0) continue;
        int stage = StageOf(key + n);
        if (stage >= 0) States().SetSamplerState(stage, kind, StateWord(value));
        return;
    }
}

// The two CInstance parameters are never used by these built-ins.
#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int argc, RValue* args)

// --- Setters ----------------------------------------------------------------------------------------

// One argument into one render state, read as an integer or as a bool.
void SetOne(RValue* result, int argc, RValue* args, int state, bool asBool, const char* badCount)
{
    // The result is -1 whether or not the state is written; a wrong count only adds the report.
    SetReal(result, -1.0);
    if (argc != 1) {
        Error_Report(badCount, false);
        return;
    }
    // asBool reads the argument as a bool, turned into 0 or 1, for zwriteenable and
    // alphatestenable; the others take the raw int32.
    States().SetRenderState(state, asBool ? uint32_t(Argument_GetBool(args, 0)) : uint32_t(Argument_GetInt32(args, 0)));
}

#define TRUE_FALSE "(takes a single true\f" "alse parameter)"

BUILTIN(F_GpuSetBlendEnable)
{
    SetOne(result, argc, args, RS_ALPHABLENDENABLE, false,
           "gpu_set_blendenable() - wrong number of parameters " TRUE_FALSE);
}
BUILTIN(F_GpuSetZTestEnable)
{
    SetOne(result, argc, args, RS_ZENABLE, false, "gpu_set_ztestenable() - wrong number of parameters " TRUE_FALSE);
}
BUILTIN(F_GpuSetZFunc) { SetOne(result, argc, args, RS_ZFUNC, false, "gpu_set_zfunc() - should be passed a single parameter"); }
BUILTIN(F_GpuSetZWriteEnable)
{
    SetOne(result, argc, args, RS_ZWRITEENABLE, true, "gpu_set_zwriteenable() - wrong number of parameters " TRUE_FALSE);
}
BUILTIN(F_GpuSetCullMode)
{
    SetOne(result, argc, args, RS_CULLMODE, false, "gpu_set_cullmode() - should be passed a single parameter");
}
BUILTIN(F_GpuSetAlphaTestEnable)
{
    SetOne(result, argc, args, RS_ALPHATESTENABLE, true,
           "gpu_set_alphatestenable() - wrong number of parameters " TRUE_FALSE);
}
BUILTIN(F_GpuSetAlphaTestRef)
{
    SetOne(result, argc, args, RS_ALPHAREF, false, "gpu_set_alphatestref() - should be passed a single parameter");
}
BUILTIN(F_GpuSetAlphaTestFunc)
{
    SetOne(result, argc, args, RS_ALPHAFUNC, false, "gpu_set_alphatestfunc() - should be passed a single parameter");
}

#undef TRUE_FALSE

BUILTIN(F_GpuSetFog)
{
    SetReal(result, -1.0);
    // Takes four arguments or a single row of four values, in the order enable, colour, start,
    // end.
    const RValue* v = Values(argc, args, 4, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
                             "gpu_set_fog() - invalid array (must be 4 values)");
    if (!v) return;
    int32_t enable = Argument_GetInt32(v, 0);
    States().SetRenderState(RS_FOGENABLE, uint32_t(enable));
    // With fog disabled, the stored colour, start and end are left as they were.
    if (enable == 0) return;
    // The top byte is forced to 0xFF, so 0x0000FF is stored as 0xFF0000FF.
    States().SetRenderState(RS_FOGCOLOR, uint32_t(Argument_GetInt32(v, 1)) | 0xFF000000u);
    // Start and end are stored as float bit patterns, not as integers.
    States().SetRenderState(RS_FOGSTART, FloatBits(Argument_GetFloat(v, 2)));
    States().SetRenderState(RS_FOGEND, FloatBits(Argument_GetFloat(v, 3)));
}

BUILTIN(F_GpuSetBlendMode)
{
    SetReal(result, -1.0);
    if (argc != 1) {
        Error_Report("gpu_set_blendmode() - should be passed a single parameter", false);
        return;
    }
    GR_SetBlendMode(Argument_GetInt32(args, 0));
    // The simple blend modes turn separate alpha blending off, so any factors set earlier by the
    // sepalpha setter stop taking effect.
    States().SetRenderState(RS_SEPARATEALPHABLENDENABLE, 0);
}

BUILTIN(F_GpuSetBlendModeExt)
{
    SetReal(result, -1.0);
    const RValue* v = Values(argc, args, 2, "gpu_set_blendmode_ext() - should be passed two parameters",
                             "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (!v) return;
    GR_SetBlendModeExt(uint32_t(Argument_GetInt32(v, 0)), uint32_t(Argument_GetInt32(v, 1)));
    States().SetRenderState(RS_SEPARATEALPHABLENDENABLE, 0);
}

BUILTIN(F_GpuSetBlendModeExtSepAlpha)
{
    SetReal(result, -1.0);
    const RValue* v = Values(argc, args, 4, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                             "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (!v) return;
    // The order matches the script arguments: source, destination, source alpha, destination
    // alpha.
    const int states[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};
    for (int i = 0; i < 4; ++i) States().SetRenderState(states[i], uint32_t(Argument_GetInt32(v, i)));
    States().SetRenderState(RS_SEPARATEALPHABLENDENABLE, 1);
}

BUILTIN(F_GpuSetColourWriteEnable)
{
    SetReal(result, -1.0);
    const RValue* v = Values(argc, args, 4, "gpu_set_colourwriteenable() - should be passed four parameters",
                             "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (!v) return;
    uint32_t mask = 0;
    // Argument i sets bit i when nonzero; for example (1, 0, 1, 1) gives mask 0b1101, which is 13.
    for (int i = 0; i < 4; ++i)
        if (Argument_GetInt32(v, i) != 0) mask |= 1u << i;
    States().SetRenderState(RS_COLORWRITEENABLE, mask);
}

BUILTIN(F_GpuSetTexFilter)
{
    SetReal(result, -1.0);
    if (argc != 1) {
        Error_Report("gpu_set_texfilter() - should be passed a single parameter", false);
        return;
    }
    GR_Texture_SetInterpolation(Argument_GetBool(args, 0));
}

BUILTIN(F_GpuSetTexFilterExt)
{
    SetReal(result, -1.0);
    if (argc != 2) {
        Error_Report("gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)", false);
        return;
    }
    GR_Texture_SetInterpolationExt(Argument_GetInt32(args, 0), Argument_GetBool(args, 1));
}

BUILTIN(F_GpuSetTexRepeat)
{
    SetReal(result, -1.0);
    if (argc != 1) {
        Error_Report("gpu_set_texrepeat() - should be passed a single parameter", false);
        return;
    }
    GR_Texture_SetRepeat(Argument_GetBool(args, 0));
}

BUILTIN(F_GpuSetTexRepeatExt)
{
    SetReal(result, -1.0);
    if (argc != 2) {
        Error_Report("gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)", false);
        return;
    }
    GR_Texture_SetRepeatExt(Argument_GetInt32(args, 0), Argument_GetBool(args, 1));
}

// --- Getters ----------------------------------------------------------------------------------------

double State(int id) { return double(States().GetRenderState(id)); }
double IsSet(int id) { return States().GetRenderState(id) != 0 ? 1.0 : 0.0; }

// After a count error the answer is 0, not the state.
void GetOne(RValue* result, int argc, const char* name, double value)
{
    SetReal(result, NoArguments(argc, name) ? value : 0.0);
}

// The comma expression only marks args as unused before the call.
BUILTIN(F_GpuGetBlendEnable) { (void)args, GetOne(result, argc, "gpu_get_blendenable", IsSet(RS_ALPHABLENDENABLE)); }
BUILTIN(F_GpuGetZTestEnable) { (void)args, GetOne(result, argc, "gpu_get_ztestenable", IsSet(RS_ZENABLE)); }
BUILTIN(F_GpuGetZFunc) { (void)args, GetOne(result, argc, "gpu_get_zfunc", State(RS_ZFUNC)); }
BUILTIN(F_GpuGetZWriteEnable) { (void)args, GetOne(result, argc, "gpu_get_zwriteenable", IsSet(RS_ZWRITEENABLE)); }
BUILTIN(F_GpuGetCullMode) { (void)args, GetOne(result, argc, "gpu_get_cullmode", State(RS_CULLMODE)); }
BUILTIN(F_GpuGetBlendModeSrc) { (void)args, GetOne(result, argc, "gpu_get_blendmode_src", State(RS_SRCBLEND)); }
BUILTIN(F_GpuGetBlendModeDest) { (void)args, GetOne(result, argc, "gpu_get_blendmode_dest", State(RS_DESTBLEND)); }
BUILTIN(F_GpuGetBlendModeSrcAlpha)
{
    (void)args, GetOne(result, argc, "gpu_get_blendmode_srcalpha", State(RS_SRCBLENDALPHA));
}
BUILTIN(F_GpuGetBlendModeDestAlpha)
{
    (void)args, GetOne(result, argc, "gpu_get_blendmode_destalpha", State(RS_DESTBLENDALPHA));
}
BUILTIN(F_GpuGetAlphaTestEnable) { (void)args, GetOne(result, argc, "gpu_get_alphatestenable", IsSet(RS_ALPHATESTENABLE)); }
BUILTIN(F_GpuGetAlphaTestRef) { (void)args, GetOne(result, argc, "gpu_get_alphatestref", State(RS_ALPHAREF)); }
BUILTIN(F_GpuGetAlphaTestFunc) { (void)args, GetOne(result, argc, "gpu_get_alphatestfunc", State(RS_ALPHAFUNC)); }

BUILTIN(F_GpuGetFog)
{
    (void)argc, (void)args;
    // Takes no argument check and answers [enabled, colour, start, end]. The colour keeps the 0xFF
    // top byte added by the setter.
    const double v[4] = {IsSet(RS_FOGENABLE), State(RS_FOGCOLOR), double(BitsFloat(States().GetRenderState(RS_FOGSTART))),
                         double(BitsFloat(States().GetRenderState(RS_FOGEND)))};
    make_real_array_result(result, 4, v);
}

BUILTIN(F_GpuGetBlendMode)
{
    (void)args;
    SetReal(result, -1.0);
    if (!NoArguments(argc, "gpu_get_blendmode")) return;
    uint32_t src = States().GetRenderState(RS_SRCBLEND), dest = States().GetRenderState(RS_DESTBLEND);
    // Answers -1 unless the colour and alpha factors match in pairs.
    if (src != States().GetRenderState(RS_SRCBLENDALPHA) || dest != States().GetRenderState(RS_DESTBLENDALPHA)) return;
    const struct {
        uint32_t src, dest;
        int mode;
    } kModes[] = {{1, 4, 3}, {5, 2, 1}, {5, 4, 2}, {5, 6, 0}};
    for (const auto& m : kModes)
        if (src == m.src && dest == m.dest) SetReal(result, m.mode);
}

void StateArray(RValue* result, int argc, const char* name, std::initializer_list<int> states)
{
    if (!NoArguments(argc, name)) {
        SetReal(result, -1.0);
        return;
    }
    // Four slots, which is the longest list any caller passes.
    double v[4];
    int n = 0;
    for (int s : states) v[n++] = State(s);
    make_real_array_result(result, n, v);
}

BUILTIN(F_GpuGetBlendModeExt)
{
    (void)args, StateArray(result, argc, "gpu_get_blendmode_ext", {RS_SRCBLEND, RS_DESTBLEND});
}
BUILTIN(F_GpuGetBlendModeExtSepAlpha)
{
    (void)args;
    StateArray(result, argc, "gpu_get_blendmode_ext_sepalpha",
               {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA});
}

BUILTIN(F_GpuGetColourWriteEnable)
{
    (void)args;
    if (!NoArguments(argc, "gpu_get_colorwriteenable_r")) {
        SetReal(result, 0.0);
        return;
    }
    // Unpacks bits 0-3 in argument order, the reverse of the setter's packing, so 13 gives [1, 0,
    // 1, 1].
    uint32_t mask = States().GetRenderState(RS_COLORWRITEENABLE);
    double v[4];
    for (int i = 0; i < 4; ++i) v[i] = (mask >> i) & 1u;
    make_real_array_result(result, 4, v);
}

// Only the magfilter and addressu states are read. A stage counts as linear or repeating when that
// word is 0; the minfilter and addressv states do not affect the answer.
double StageFilterLinear(int stage) { return States().GetSamplerState(stage, SS_MAGFILTER) == 0 ? 1.0 : 0.0; }
double StageRepeats(int stage) { return States().GetSamplerState(stage, SS_ADDRESSU) == 0 ? 1.0 : 0.0; }

BUILTIN(F_GpuGetTexFilter) { (void)args, GetOne(result, argc, "gpu_get_texfilter", StageFilterLinear(0)); }
BUILTIN(F_GpuGetTexRepeat) { (void)args, GetOne(result, argc, "gpu_get_texrepeat", StageRepeats(0)); }

// The _ext getters: one stage argument; a stage outside 0-7 answers 0.
void GetStage(RValue* result, int argc, RValue* args, const char* badCount, double (*query)(int))
{
    // A stage outside the range answers 0 with no report, unlike a wrong count.
    SetReal(result, 0.0);
    if (argc != 1) {
        Error_Report(badCount, false);
        return;
    }
    int32_t stage = Argument_GetInt32(args, 0);
    if (stage >= 0 && stage < RenderStateManager::kStages) SetReal(result, query(stage));
}

BUILTIN(F_GpuGetTexFilterExt)
{
    GetStage(result, argc, args, "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index",
             StageFilterLinear);
}
BUILTIN(F_GpuGetTexRepeatExt)
{
    GetStage(result, argc, args, "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index",
             StageRepeats);
}

// --- Stack and snapshots ------------------------------------------------------------------------------

BUILTIN(F_GpuPushState) { (void)result, (void)argc, (void)args, States().Push(); }
BUILTIN(F_GpuPopState) { (void)result, (void)argc, (void)args, States().Pop(); }

BUILTIN(F_GpuGetState)
{
    (void)argc, (void)args;
    // Builds a new ds_map on each call and answers its id. It holds the 18 named states, then
    // kSamplerKinds × kStages sampler keys such as "addressv5".
    int id = DsMap_Create();
    for (const StateKey& k : kStateKeys) {
        uint32_t word = States().GetRenderState(k.state);
        // Fog start and end are decoded back into reals, so a map from this call can be given to
        // gpu_set_state unchanged.
        DsMap_AddReal(id, k.name, k.real ? double(BitsFloat(word)) : double(word));
    }
    // 24 bytes hold the longest prefix, "magfilter" or "minfilter", plus its stage digits.
    char key[24];
    for (int kind = 0; kind < RenderStateManager::kSamplerKinds; ++kind)
        for (int stage = 0; stage < RenderStateManager::kStages; ++stage) {
            snprintf(key, sizeof key, "%s%d", kSamplerPrefixes[kind], stage);
            DsMap_AddReal(id, key, double(States().GetSamplerState(stage, kind)));
        }
    SetReal(result, id);
}

BUILTIN(F_GpuSetState)
{
    SetReal(result, -1.0);
    if (argc != 1) {
        Error_Report("gpu_set_state() - wrong number of arguments - should take ds_map", false);
        return;
    }
    const CDS_Map* map = DsMap_Get(Argument_GetInt32(args, 0));
    if (!map) {
        Error_Report("gpu_set_state() - ds_map index is invalid", false);
        return;
    }
    // Visits every node. Keys that are not strings, or have no string data, are skipped, so a
    // partial map changes only the states it names.
    for (const CDS_MapNode* node = map->FirstNode(); node; node = map->NextNode(node)) {
        const RValue& key = node->m_key;
        if ((key.kind & KIND_MASK) != VALUE_STRING || !key.pRefString || !key.pRefString->m_pString) continue;
        ApplyKey(key.pRefString->m_pString, &node->m_value);
    }
}

// --- Light queries -------------------------------------------------------------------------------------

BUILTIN(F_DrawLightGetAmbient)
{
    (void)argc, (void)args;
    // Takes no argument check; the stored float is widened to a real.
    SetReal(result, double(g_ScriptLights.ambient));
}

BUILTIN(F_DrawLightGet)
{
    if (argc != 1) {
        Error_Report("draw_light_get() - wrong number of arguments - should take light index", false);
        return;
    }
    int32_t light = Argument_GetInt32(args, 0);
    if (light < 0 || light >= GR_LIGHT_COUNT) {
        Error_Report("draw_light_get() - light index out of range", false);
        return;
    }
    const GRScriptLights& l = g_ScriptLights;
    // Kind 1 answers the four posRange floats; every other kind answers the direction.
    const float* xyzw = l.kind[light] == 1 ? l.posRange[light] : l.direction[light];
    uint32_t colour = 0;
    for (int c = 0; c < 4; ++c) {
        // Channel c goes into byte c, so channel 0 is lowest; (1, 0.5, 0, 1) gives bytes 255, 127
        // (127.5 truncated), 0, 255, which is 0xFF007FFF.
        float scaled = l.colour[light][c] * 255.0f;
        // Truncated to a byte; out-of-range channels are clamped rather than
        // converted undefined.
        uint32_t byte = scaled >= 255.0f ? 255u : scaled > 0.0f ? uint32_t(scaled) : 0u;
        colour |= byte << (8 * c);
    }
    // Answered as [enabled, kind, x, y, z, w, colour].
    const double v[7] = {l.enabled[light] ? 1.0 : 0.0, double(l.kind[light]), xyzw[0], xyzw[1], xyzw[2], xyzw[3],
                         double(colour)};
    make_real_array_result(result, 7, v);
}

BUILTIN(F_DrawGetLighting)
{
    (void)argc, (void)args;
    SetReal(result, g_LightingEnabled ? 1.0 : 0.0);
}

#undef BUILTIN

// One registration: the script name, its routine, and the argument count given to
// Code_Function_Add.
struct Row {
    const char* name;
    BuiltinRoutine routine;
    int argc;
};

// Both colour spellings are registered for colourwriteenable, each pointing to the same routine.
const Row kGPURows[] = {
    {"gpu_set_blendenable", F_GpuSetBlendEnable, 1},
    {"gpu_set_ztestenable", F_GpuSetZTestEnable, 1},
    {"gpu_set_zfunc", F_GpuSetZFunc, 1},
    {"gpu_set_zwriteenable", F_GpuSetZWriteEnable, 1},
    {"gpu_set_fog", F_GpuSetFog, 4},
    {"gpu_set_cullmode", F_GpuSetCullMode, 1},
    {"gpu_set_blendmode", F_GpuSetBlendMode, 1},
    {"gpu_set_blendmode_ext", F_GpuSetBlendModeExt, 2},
    {"gpu_set_blendmode_ext_sepalpha", F_GpuSetBlendModeExtSepAlpha, 4},
    {"gpu_set_colourwriteenable", F_GpuSetColourWriteEnable, 4},
    {"gpu_set_colorwriteenable", F_GpuSetColourWriteEnable, 4},
    {"gpu_set_alphatestenable", F_GpuSetAlphaTestEnable, 1},
    {"gpu_set_alphatestref", F_GpuSetAlphaTestRef, 1},
    {"gpu_set_alphatestfunc", F_GpuSetAlphaTestFunc, 1},
    {"gpu_set_texfilter", F_GpuSetTexFilter, 1},
    {"gpu_set_texfilter_ext", F_GpuSetTexFilterExt, 2},
    {"gpu_set_texrepeat", F_GpuSetTexRepeat, 1},
    {"gpu_set_texrepeat_ext", F_GpuSetTexRepeatExt, 2},
    {"gpu_get_blendenable", F_GpuGetBlendEnable, 0},
    {"gpu_get_ztestenable", F_GpuGetZTestEnable, 0},
    {"gpu_get_zfunc", F_GpuGetZFunc, 0},
    {"gpu_get_zwriteenable", F_GpuGetZWriteEnable, 0},
    {"gpu_get_fog", F_GpuGetFog, 0},
    {"gpu_get_cullmode", F_GpuGetCullMode, 0},
    {"gpu_get_blendmode", F_GpuGetBlendMode, 0},
    {"gpu_get_blendmode_ext", F_GpuGetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GpuGetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", F_GpuGetBlendModeSrc, 0},
    {"gpu_get_blendmode_dest", F_GpuGetBlendModeDest, 0},
    {"gpu_get_blendmode_srcalpha", F_GpuGetBlendModeSrcAlpha, 0},
    {"gpu_get_blendmode_destalpha", F_GpuGetBlendModeDestAlpha, 0},
    {"gpu_get_colorwriteenable", F_GpuGetColourWriteEnable, 0},
    {"gpu_get_colourwriteenable", F_GpuGetColourWriteEnable, 0},
    {"gpu_get_alphatestenable", F_GpuGetAlphaTestEnable, 0},
    {"gpu_get_alphatestref", F_GpuGetAlphaTestRef, 0},
    {"gpu_get_alphatestfunc", F_GpuGetAlphaTestFunc, 0},
    {"gpu_get_texfilter", F_GpuGetTexFilter, 0},
    {"gpu_get_texfilter_ext", F_GpuGetTexFilterExt, 1},
    {"gpu_get_texrepeat", F_GpuGetTexRepeat, 0},
    {"gpu_get_texrepeat_ext", F_GpuGetTexRepeatExt, 1},
    {"gpu_push_state", F_GpuPushState, 0},
    {"gpu_pop_state", F_GpuPopState, 0},
    {"gpu_get_state", F_GpuGetState, 0},
    {"gpu_set_state", F_GpuSetState, 1},
};

const Row kLightQueryRows[] = {
    {"draw_light_get_ambient", F_DrawLightGetAmbient, 0},
    {"draw_light_get", F_DrawLightGet, 1},
    {"draw_get_lighting", F_DrawGetLighting, 0},
};

// N is deduced from the array, so adding a row to a table needs no count update.
template <size_t N>
void AddRows(const Row (&rows)[N])
{
    for (const Row& r : rows) Code_Function_Add(r.name, r.routine, r.argc);
}

}  // namespace

// Adds each gpu_* row to the built-in table.
void InitGPUStateFunctions() { AddRows(kGPURows); }
void InitLightQueryFunctions() { AddRows(kLightQueryRows); }
