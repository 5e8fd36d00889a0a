#pragma once
// Emulation of the fixed drawing pipeline (vertex colour times texture, alpha
// test, linear fog, up to eight per-vertex lights) with GLSL 1.20 programs:
// one per layout family, fog on/off, alpha test on/off and, when lit, light
// bucket.  Before every draw GR_SelectShaderForFormat picks the game's
// program or the matching variant, uploads the uniforms that the render
// states imply and enables the attribute arrays the draw feeds.
//
// Families (variant index: bit 0 fog, bit 1 alpha test; lit: bits 2-3 the
// light bucket b, built with MAX_VS_LIGHTS = 1 << b):
//   textured       4  position, texture coordinate, colour (stride 24)
//   normal, unlit  4  the same attributes (36-byte layouts, lighting off)
//   lit           16  position, normal, texture coordinate, colour
//   colour only    4  position, colour (stride 16)

#include <cstdint>

struct ShaderProgram;
struct VertexFormat;

enum : int {
    FF_FAMILY_TEXTURED = 0,
    FF_FAMILY_NORMAL_UNLIT,
    FF_FAMILY_LIT,
    FF_FAMILY_COLOUR,
    FF_FAMILY_COUNT,
};

// Shader texts shared by every variant.
extern const char* const g_FixedFunctionHeader;
// A new text (memory manager; the caller frees it): header, the variant's
// defines, common part and main part.
char* BuildFixedFunctionShaderSource(int variant, const char* header, const char* common, const char* main,
                                     bool lit);
// Builds every family whose first variant is still -1 (device creation).
void CreateFixedFunctionShaders();
// Forgets the 28 variants (their programs belong to the shader manager).
void FreeFixedFunctionShaders();
// The program handle of a variant (-1 while not built).
int GR_FixedFunctionProgram(int family, int variant);
// Uploads the enabled lights of the environment, padded to `count`.
void SetFixedFunctionLights(ShaderProgram* program, int count);
// The program that draws a layout (made current, uniforms uploaded, attribute
// arrays enabled), or null: nothing can draw it.
ShaderProgram* GR_SelectShaderForFormat(int layoutKey);
// Disables the attribute arrays the last selection enabled.
void GR_DisableVertexAttributes();
// The element of a vertex format that feeds a program's listed attribute i
// (same usage and usage index), or -1.
int GR_MatchFormatElement(const ShaderProgram* program, const VertexFormat* format, int attribute);
// The layout flags of a key: position 1, colour 2, texture coordinate 4,
// normal 8 (fixed strides: 16 -> 3, 24 -> 7, others 15).
uint32_t GR_LayoutFlags(int layoutKey);
// Light bucket and upload count for a number of enabled lights (0-8).
int GR_LightBucket(int lights);
int GR_LightUploadCount(int lights);
