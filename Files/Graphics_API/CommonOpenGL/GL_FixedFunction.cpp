/*
 * Builds GLSL programs that stand in for the fixed drawing pipeline, picks one of them for each
 * draw and feeds it the render state. CreateFixedFunctionShaders assembles each variant's text
 * from a header, the variant's defines, a common part and the family's main part. It registers the
 * text with the shader manager and keeps the handle in that family's table.
 * GR_SelectShaderForFormat turns a layout key into flags and uses the game's current program if
 * one is set; otherwise it picks a variant by fog, alpha test and light count and uploads
 * matrices, fog, alpha and lights. It then enables attribute arrays and records them, and
 * GR_DisableVertexAttributes disables exactly those.
 */
#include "Files/Graphics_API/CommonOpenGL/GL_FixedFunction.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Graphics/GR_Light.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_RenderState.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Shader.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexFormat.h"
#include "Platform/MemoryManager.h"

const char* const g_FixedFunctionHeader = "#version 120\n#define LOWPREC \n";

namespace {

// This text is placed after the variant defines, so a lit variant's MAX_VS_LIGHTS overrides the
// default of 8 here and sizes the light arrays and the loop to the count SetFixedFunctionLights
// uploads. Fog is linear in view-space z: with FogStart 100 and RcpFogRange 1/200, a vertex at z
// 200 gets 0.5. The normal is negated before lighting. A point light adds nothing at zero distance
// or at or beyond its range in posrange.w. The light sum is multiplied by the vertex colour,
// ambient is added, and each channel is capped at 1.
const char* const kVertexCommon = R"(#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5
uniform mat4 moldra_Matrices[MATRICES_MAX];
uniform bool moldra_LightingEnabled;
uniform bool moldra_VS_FogEnabled;
uniform float moldra_FogStart;
uniform float moldra_RcpFogRange;
#ifndef MAX_VS_LIGHTS
#define MAX_VS_LIGHTS 8
#endif
struct LightEnvironment {
    vec4 ambientcol;
    vec4 m_dirLights_dir[MAX_VS_LIGHTS];
    vec4 m_dirLights_diffusecol[MAX_VS_LIGHTS];
    vec4 m_pointLights_posrange[MAX_VS_LIGHTS];
    vec4 m_pointLights_diffusecol[MAX_VS_LIGHTS];
};
uniform LightEnvironment u_LightEnv;

float CalcFogFactor(vec4 pos)
{
#ifdef USE_FOG
    vec4 viewPos = moldra_Matrices[MATRIX_WORLD_VIEW] * pos;
    return (viewPos.z - moldra_FogStart) * moldra_RcpFogRange;
#else
    return 0.0;
#endif
}

vec4 DoDirLight(vec3 normal, vec4 dir, vec4 colour)
{
    return max(0.0, dot(normal, dir.xyz)) * colour;
}

vec4 DoPointLight(vec3 pos, vec3 normal, vec4 posRange, vec4 colour)
{
    vec3 toVertex = pos - posRange.xyz;
    float distance = length(toVertex);
    if (distance <= 0.0 || distance >= posRange.w) return vec4(0.0);
    return max(0.0, dot(normal, toVertex / distance)) * colour;
}

vec4 DoLighting(vec4 vertexColour, vec4 pos, vec3 normal)
{
    vec3 worldNormal = -normalize((moldra_Matrices[MATRIX_WORLD] * vec4(normal, 0.0)).xyz);
    vec3 worldPos = (moldra_Matrices[MATRIX_WORLD] * pos).xyz;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < MAX_VS_LIGHTS; ++i) {
        sum += DoDirLight(worldNormal, u_LightEnv.m_dirLights_dir[i], u_LightEnv.m_dirLights_diffusecol[i]);
        sum += DoPointLight(worldPos, worldNormal, u_LightEnv.m_pointLights_posrange[i],
                            u_LightEnv.m_pointLights_diffusecol[i]);
    }
    return min(sum * vertexColour + u_LightEnv.ambientcol, vec4(1.0));
}
)";

// The alpha test discards fragments whose alpha is at or below the reference, which
// GR_SelectShaderForFormat uploads as alphaRef/255 (128 gives about 0.502, so alpha 0.5 is
// discarded). Fog mixes towards the fog colour by the factor clamped to 0..1, so fragments nearer
// than the fog start keep their colour.
const char* const kFragmentCommon = R"(uniform sampler2D moldra_BaseTexture;
uniform bool moldra_PS_FogEnabled;
uniform vec4 moldra_FogColour;
uniform bool moldra_AlphaTestEnabled;
uniform float moldra_AlphaRefValue;

void DoAlphaTest(vec4 colour)
{
#ifdef USE_ALPHATEST
    if (colour.a <= moldra_AlphaRefValue) discard;
#endif
}

void DoFog(inout vec4 colour, float fog)
{
#ifdef USE_FOG
    colour.rgb = mix(colour.rgb, moldra_FogColour.rgb, clamp(fog, 0.0, 1.0));
#endif
}
)";

// The main parts of every family in one text each; a family's defines pick
// its attributes: FF_TEXTURED (texture coordinate) and FF_LIT (normal and
// lighting).
const char* const kVertexMain = R"(attribute vec3 in_Position;
attribute vec4 in_Colour;
#ifdef FF_LIT
attribute vec3 in_Normal;
#endif
#ifdef FF_TEXTURED
attribute vec2 in_TextureCoord;
varying vec2 v_vTexcoord;
#endif
varying vec4 v_vColour;
varying float v_fFog;
void main()
{
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = moldra_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    v_fFog = CalcFogFactor(pos);
#ifdef FF_LIT
    v_vColour = DoLighting(in_Colour, pos, in_Normal);
#else
    v_vColour = in_Colour;
#endif
#ifdef FF_TEXTURED
    v_vTexcoord = in_TextureCoord;
#endif
    gl_PointSize = 1.0;
}
)";

// Untextured families use the interpolated colour alone; textured ones multiply it by the base
// texture sample. The alpha test runs before fog, and fog only changes rgb.
const char* const kFragmentMain = R"(#ifdef FF_TEXTURED
varying vec2 v_vTexcoord;
#endif
varying vec4 v_vColour;
varying float v_fFog;
void main()
{
#ifdef FF_TEXTURED
    vec4 colour = v_vColour * texture2D(moldra_BaseTexture, v_vTexcoord);
#else
    vec4 colour = v_vColour;
#endif
    DoAlphaTest(colour);
    DoFog(colour, v_fFog);
    gl_FragColor = colour;
}
)";

// The defines that select a family's part of the main texts.
const char* const kFamilyDefines[FF_FAMILY_COUNT] = {
    "#define FF_TEXTURED\n",
    "#define FF_TEXTURED\n",
    "#define FF_TEXTURED\n#define FF_LIT\n",
    "",
};

// Variants per family: 4 from the fog and alpha-test bits, and 16 for lit, which adds four light
// buckets in bits 2-3. The tables below have these sizes, and -1 marks a variant not built.
constexpr int kVariants[FF_FAMILY_COUNT] = {4, 4, 16, 4};

int g_textured[4] = {-1, -1, -1, -1};
int g_normalUnlit[4] = {-1, -1, -1, -1};
int g_lit[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int g_colour[4] = {-1, -1, -1, -1};
// Indexed by the FF_FAMILY_* values, so the order must match the enum and kFamilyDefines.
int* const g_families[FF_FAMILY_COUNT] = {g_textured, g_normalUnlit, g_lit, g_colour};

// Attribute arrays enabled by the last selection.
constexpr int kMaxEnabled = 32;
// Locations enabled by the last GR_SelectShaderForFormat, kept so that GR_DisableVertexAttributes
// disables exactly those.
GLuint g_enabled[kMaxEnabled];
int g_enabledCount = 0;

void EnableAttribute(int32_t location)
{
    // Negative locations (an attribute the program lacks) are skipped. Once 32 are recorded,
    // further ones are not enabled, so every enabled array stays in the list.
    if (location < 0 || g_enabledCount >= kMaxEnabled) return;
    glEnableVertexAttribArray(GLuint(location));
    g_enabled[g_enabledCount++] = GLuint(location);
}

}  // namespace

char* BuildFixedFunctionShaderSource(int variant, const char* header, const char* common, const char* main, bool lit)
{
    // The longest mix (fog, alpha test and 8 lights) takes 16 + 22 + 24 = 62 characters plus the
    // terminator, well inside 96.
    char defines[96];
    int n = snprintf(defines, sizeof defines, "%s%s", (variant & 1) ? "#define USE_FOG\n" : "",
                     (variant & 2) ? "#define USE_ALPHATEST\n" : "");
    // Only lit texts get a light count. Bits 2-3 of the variant are the bucket b and the count is
    // 1 << b, so variant 11 (fog, alpha test, bucket 2) is built for 4 lights. n is where the
    // first snprintf stopped, so this appends to it.
    if (lit) snprintf(defines + n, sizeof defines - size_t(n), "#define MAX_VS_LIGHTS %d\n", 1 << ((variant >> 2) & 3));
    // The +1 is for the terminator; the text is header, defines, common, main in that order.
    size_t length = strlen(header) + strlen(defines) + strlen(common) + strlen(main) + 1;
    char* text = static_cast<char*>(MEM_ALLOC(length, false));
    snprintf(text, length, "%s%s%s%s", header, defines, common, main);
    return text;
}

void CreateFixedFunctionShaders()
{
    for (int family = 0; family < FF_FAMILY_COUNT; ++family) {
        int* indexes = g_families[family];
        // A family whose first slot is already set is taken as built and skipped, so a second call
        // builds only what FreeFixedFunctionShaders cleared.
        if (indexes[0] != -1) continue;
        bool lit = family == FF_FAMILY_LIT;
        // The family's FF_ defines go at the start of the main part, after the common text, since
        // only the main texts test them.
        std::string vertexMain = std::string(kFamilyDefines[family]) + kVertexMain;
        std::string fragmentMain = std::string(kFamilyDefines[family]) + kFragmentMain;
        for (int variant = 0; variant < kVariants[family]; ++variant) {
            char* vs = BuildFixedFunctionShaderSource(variant, g_FixedFunctionHeader, kVertexCommon,
                                                      vertexMain.c_str(), lit);
            char* fs = BuildFixedFunctionShaderSource(variant, g_FixedFunctionHeader, kFragmentCommon,
                                                      fragmentMain.c_str(), lit);
            // The texts are needed only for this call and are freed right after it.
            indexes[variant] = ShaderManager_AddProgram(vs, fs, nullptr, 0, nullptr);
            MEM_FREE(vs);
            MEM_FREE(fs);
        }
    }
}

void FreeFixedFunctionShaders()
{
    // Only the handles are reset to -1; no program is deleted here, and the next
    // CreateFixedFunctionShaders builds every family again.
    for (int family = 0; family < FF_FAMILY_COUNT; ++family)
        for (int variant = 0; variant < kVariants[family]; ++variant) g_families[family][variant] = -1;
}

int GR_FixedFunctionProgram(int family, int variant)
{
    // The unsigned casts make negative values fail the range test too, and family is checked
    // before it indexes kVariants.
    if (unsigned(family) >= unsigned(FF_FAMILY_COUNT) || unsigned(variant) >= unsigned(kVariants[family])) return -1;
    return g_families[family][variant];
}

int GR_LightBucket(int lights)
{
    // 0 or 1 light gives bucket 0, 2 gives 1, 3-4 give 2 and 5-8 give 3. Out-of-range counts are
    // clamped first, so -2 acts as 0 and 12 as 8.
    static const int kBuckets[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};
    return kBuckets[lights < 0 ? 0 : lights > 8 ? 8 : lights];
}

// The upload count is the bucket's power of two: 3 lights upload 4 entries and 5 upload 8,
// matching the MAX_VS_LIGHTS of the variant picked for that bucket.
int GR_LightUploadCount(int lights) { return 1 << GR_LightBucket(lights); }

void SetFixedFunctionLights(ShaderProgram* program, int count)
{
    // Never more than the 8 slots the local arrays hold.
    if (count > 8) count = 8;
    const GRLightEnvironment& env = g_LightEnvironment;
    float dirs[8][4], dirColours[8][4], points[8][4], pointColours[8][4];
    int dirCount = 0, pointCount = 0;
    // Enabled slots are taken in slot order. Kind 0 goes to the directional list and kind 1 to the
    // point list, each filling up to count on its own; other kinds are skipped. With 2 directional
    // and 1 point light enabled and count 4, dirs gets 2 entries and points gets 1.
    for (int i = 0; i < 8; ++i) {
        if (!(env.enabledMask & (1u << i))) continue;
        if (env.kind[i] == 0 && dirCount < count) {
            memcpy(dirs[dirCount], env.position[i], sizeof dirs[0]);
            memcpy(dirColours[dirCount], env.colour[i], sizeof dirColours[0]);
            ++dirCount;
        } else if (env.kind[i] == 1 && pointCount < count) {
            points[pointCount][0] = env.position[i][0];
            points[pointCount][1] = env.position[i][1];
            points[pointCount][2] = env.position[i][2];
            // The point entry carries the range in w, which the shader compares the
            // light-to-vertex distance against.
            points[pointCount][3] = env.range[i];
            memcpy(pointColours[pointCount], env.colour[i], sizeof pointColours[0]);
            ++pointCount;
        }
    }
    // Unused entries are filled so that every one of the count elements the shader loops over is
    // set; their zero colour makes them add nothing.
    static const float kPadVector[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const float kPadColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (; dirCount < count; ++dirCount) {
        memcpy(dirs[dirCount], kPadVector, sizeof kPadVector);
        memcpy(dirColours[dirCount], kPadColour, sizeof kPadColour);
    }
    for (; pointCount < count; ++pointCount) {
        memcpy(points[pointCount], kPadVector, sizeof kPadVector);
        memcpy(pointColours[pointCount], kPadColour, sizeof kPadColour);
    }
    // Uniforms the compiler dropped have location -1 and are not uploaded. count has to equal the
    // variant's MAX_VS_LIGHTS for the arrays to line up.
    const int32_t* u = program->builtinUniforms;
    if (u[SHADER_U_AMBIENTCOL] != -1) glUniform4fv(u[SHADER_U_AMBIENTCOL], 1, env.ambient);
    if (u[SHADER_U_DIRLIGHTS_DIR] != -1) glUniform4fv(u[SHADER_U_DIRLIGHTS_DIR], count, dirs[0]);
    if (u[SHADER_U_DIRLIGHTS_COL] != -1) glUniform4fv(u[SHADER_U_DIRLIGHTS_COL], count, dirColours[0]);
    if (u[SHADER_U_POINTLIGHTS_POSRANGE] != -1) glUniform4fv(u[SHADER_U_POINTLIGHTS_POSRANGE], count, points[0]);
    if (u[SHADER_U_POINTLIGHTS_COL] != -1) glUniform4fv(u[SHADER_U_POINTLIGHTS_COL], count, pointColours[0]);
}

uint32_t GR_LayoutFlags(int layoutKey)
{
    // A key with the format bit names a registered vertex format whose element usages set the
    // bits. An unknown format yields 0, which matches no family.
    if (layoutKey & VERTEX_FORMAT_ID_BIT) {
        const VertexFormat* f = GR_VertexFormat_Get(layoutKey);
        uint32_t flags = 0;
        for (int i = 0; f && i < f->elementCount; ++i) {
            switch (f->elements[i].usage) {
            case VFU_POSITION: flags |= 1; break;
            case VFU_COLOUR: flags |= 2; break;
            case VFU_TEXCOORD: flags |= 4; break;
            case VFU_NORMAL: flags |= 8; break;
            default: break;
            }
        }
        return flags;
    }
    // Otherwise the key is a stride: 16 is position and colour, 24 adds a texture coordinate, and
    // any other stride is taken as all four.
    return layoutKey == 16 ? 3 : layoutKey == 24 ? 7 : 15;
}

int GR_MatchFormatElement(const ShaderProgram* program, const VertexFormat* format, int attribute)
{
    int32_t usage = program->attributeUsages[attribute];
    int32_t index = program->attributeUsageIndexes[attribute];
    // The first element with the same usage and usage index wins. The usage is read from elements
    // and the index from attributes.
    for (int e = 0; e < format->elementCount; ++e)
        if (format->elements[e].usage == usage && format->attributes[e].usageIndex == index) return e;
    return -1;
}

ShaderProgram* GR_SelectShaderForFormat(int layoutKey)
{
    // The record starts over here, so a later GR_DisableVertexAttributes reaches only this
    // selection's arrays.
    g_enabledCount = 0;
    uint32_t flags = GR_LayoutFlags(layoutKey);
    // A program the game made current is used as it is: no uniform below is uploaded for it, and
    // only its attribute arrays are enabled.
    ShaderProgram* program = ShaderManager_GetProgram(ShaderManager_GetCurrent());
    if (!program) {
        const GRStateCopies& s = g_StateCopies;
        // Bit 0 is fog and bit 1 alpha test, the same bits BuildFixedFunctionShaderSource turned
        // into defines.
        int variant = (s.fog ? 1 : 0) | (s.alphaTest ? 2 : 0);
        int lights = g_LightEnvironment.lightCount;
        int handle = -1;
        bool lit = false;
        // Only the full layout can be lit. With lighting on it takes the lit table with the light
        // bucket in bits 2-3, otherwise the normal-unlit variant. Any other flag set leaves handle
        // at -1.
        if (flags == 15) {
            lit = s.lighting;
            handle = lit ? g_lit[variant | GR_LightBucket(lights) << 2] : g_normalUnlit[variant];
        } else if (flags == 7) {
            handle = g_textured[variant];
        } else if (flags == 3) {
            handle = g_colour[variant];
        }
        program = ShaderManager_GetProgram(handle);
        // Nothing fits the layout, so the draw gets no program and no arrays are enabled.
        if (!program) return nullptr;
        glUseProgram(GLuint(program->program));
        const int32_t* u = program->builtinUniforms;
        // All MATRICES_MAX matrices go up in one call from g_Matrices, in the order of the
        // MATRIX_* indexes the shader defines.
        if (u[SHADER_U_MATRICES] != -1) glUniformMatrix4fv(u[SHADER_U_MATRICES], MATRICES_MAX, GL_FALSE, g_Matrices[0].m);
        if (s.fog) {
            // A zero or negative fog range uploads a reciprocal of 1 in place of a division. Start
            // 100 and end 300 give 1/200 = 0.005.
            float range = s.fogEnd - s.fogStart;
            if (u[SHADER_U_PS_FOGENABLED] != -1) glUniform1i(u[SHADER_U_PS_FOGENABLED], 1);
            if (u[SHADER_U_VS_FOGENABLED] != -1) glUniform1i(u[SHADER_U_VS_FOGENABLED], 1);
            if (u[SHADER_U_FOGSTART] != -1) glUniform1f(u[SHADER_U_FOGSTART], s.fogStart);
            if (u[SHADER_U_RCPFOGRANGE] != -1) glUniform1f(u[SHADER_U_RCPFOGRANGE], range > 0.0f ? 1.0f / range : 1.0f);
            if (u[SHADER_U_FOGCOLOUR] != -1) glUniform4fv(u[SHADER_U_FOGCOLOUR], 1, s.fogColour);
        }
        if (s.alphaTest) {
            if (u[SHADER_U_ALPHATESTENABLED] != -1) glUniform1i(u[SHADER_U_ALPHATESTENABLED], 1);
            // The 0-255 reference becomes 0..1 so it can be compared with the fragment alpha: 128
            // gives about 0.502.
            if (u[SHADER_U_ALPHAREFVALUE] != -1) glUniform1f(u[SHADER_U_ALPHAREFVALUE], float(s.alphaRef) / 255.0f);
        }
        // Lights are uploaded only when a lit variant was chosen, with the padded count its bucket
        // expects.
        if (lit) SetFixedFunctionLights(program, GR_LightUploadCount(lights));
    }

    const VertexFormat* format = (layoutKey & VERTEX_FORMAT_ID_BIT) ? GR_VertexFormat_Get(layoutKey) : nullptr;
    // With a vertex format and a program that lists its attributes, each listed attribute the
    // format feeds is enabled. Otherwise the fixed position, normal, colour and texcoord locations
    // are enabled by the layout flags.
    if (format && program->attributeCount > 0) {
        for (int i = 0; i < program->attributeCount; ++i)
            if (program->attributeLocations[i] >= 0 && GR_MatchFormatElement(program, format, i) >= 0)
                EnableAttribute(program->attributeLocations[i]);
    } else {
        if (flags & 1) EnableAttribute(program->positionAttribute);
        if (flags & 8) EnableAttribute(program->normalAttribute);
        if (flags & 2) EnableAttribute(program->colourAttribute);
        if (flags & 4) EnableAttribute(program->texcoordAttribute);
    }
    return program;
}

void GR_DisableVertexAttributes()
{
    // Disables exactly the recorded arrays and empties the record, so a second call does nothing.
    for (int i = 0; i < g_enabledCount; ++i) glDisableVertexAttribArray(g_enabled[i]);
    g_enabledCount = 0;
}
