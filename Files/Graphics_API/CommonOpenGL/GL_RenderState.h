#pragma once
// The one place where a numbered render or sampler state becomes OpenGL.
//
// Value numberings:
//   blend factors (states 6, 7, 34, 35): 1 zero, 2 one, 3 source colour,
//     4 one minus source colour, 5 source alpha, 6 one minus source alpha,
//     7 destination alpha, 8 one minus destination alpha, 9 destination
//     colour, 10 one minus destination colour, 11 source alpha saturate;
//     anything else zero.
//   compare functions (states 9, 29): 1 never, 2 less, 3 equal, 4 less or
//     equal, 5 greater, 6 not equal, 7 greater or equal, anything else always.
//   stencil operations (26-28): 1 keep, 2 zero, 3 replace, 4 and 7
//     increment (saturating), 5 and 8 decrement (saturating), 6 invert,
//     anything else keep.
//   cull modes (8): 1 and 2 cull with the front face chosen by the render
//     target orientation (counter-clockwise / clockwise for mode 1 on the
//     window, the other way round into a texture); anything else no culling.
//
// Alpha test, fog and lighting have no fixed-function switch under the
// shader pipeline: their states are copied into GRStateCopies, which the
// emulation programs upload as uniforms.

#include <cstdint>

struct GRStateCopies {
    bool alphaTest = false;
    int alphaRef = 0;  // 0-255
    bool fog = false;
    float fogColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    bool lighting = false;
    uint32_t cullMode = 0;
    // Kept so that each of the related states can re-issue the whole call.
    uint32_t stencilFunc = 0, stencilRef = 0, stencilReadMask = 0;
    uint32_t stencilFail = 0, stencilDepthFail = 0, stencilPass = 0;
    uint32_t blendSrc = 0, blendDest = 0;  // GL factors
};
extern GRStateCopies g_StateCopies;

// Per-stage sampler settings (stages 0-8): filters (0 linear, else
// nearest) and addressing (1 clamp to edge, else repeat).
struct GRSamplerSettings {
    uint32_t magFilter[9] = {};
    uint32_t minFilter[9] = {};
    uint32_t addressU[9] = {};
    uint32_t addressV[9] = {};
};
extern GRSamplerSettings g_SamplerSettings;

// Ids outside 1-32 and those without an OpenGL meaning do nothing.
void GR_D3D_SetRenderState(int id, uint32_t value);
// Stores the setting (stage 9 and up ignored) and re-applies the stage's
// settings through SetActiveTextureStage.
void GR_D3D_SetSamplerState(int stage, int kind, uint32_t value);
// Sets the four sampler parameters of the texture bound to the active unit
// from the stage's settings (the texture binder calls it after each bind).
void GR_D3D_ApplySamplerParameters(int stage);

// The OpenGL value of a numbered blend factor, compare function or stencil
// operation.
uint32_t GR_GLBlendFactor(uint32_t value);
uint32_t GR_GLCompareFunc(uint32_t value);
uint32_t GR_GLStencilOp(uint32_t value);
