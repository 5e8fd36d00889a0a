/*
 * Turns Direct3D-style render-state and sampler-state ids and values into OpenGL calls. Some
 * states go straight to GL; alpha test, alpha reference, fog and lighting are only kept in
 * g_StateCopies for other code to read. Blend factors and stencil settings, whose GL calls take
 * several values at once, keep each part in g_StateCopies and resend the whole set when one
 * changes. Sampler settings are stored per stage and reach GL only when
 * GR_D3D_ApplySamplerParameters runs for the bound texture.
 */
#include "Files/Graphics_API/CommonOpenGL/GL_RenderState.h"

#include <cstring>

#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"

GRStateCopies g_StateCopies;
GRSamplerSettings g_SamplerSettings;

uint32_t GR_GLBlendFactor(uint32_t value)
{
    static const uint32_t kFactors[12] = {GL_ZERO,
                                          GL_ZERO,
                                          GL_ONE,
                                          GL_SRC_COLOR,
                                          GL_ONE_MINUS_SRC_COLOR,
                                          GL_SRC_ALPHA,
                                          GL_ONE_MINUS_SRC_ALPHA,
                                          GL_DST_ALPHA,
                                          GL_ONE_MINUS_DST_ALPHA,
                                          GL_DST_COLOR,
                                          GL_ONE_MINUS_DST_COLOR,
                                          GL_SRC_ALPHA_SATURATE};
    // Values 0 and 1 both map to GL_ZERO, and any value of 12 or more falls back to GL_ZERO.
    return value < 12 ? kFactors[value] : GL_ZERO;
}

uint32_t GR_GLCompareFunc(uint32_t value)
{
    static const uint32_t kFuncs[8] = {GL_ALWAYS, GL_NEVER,    GL_LESS,   GL_EQUAL,
                                       GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL};
    // Any value of 8 or more falls back to GL_ALWAYS.
    return value < 8 ? kFuncs[value] : GL_ALWAYS;
}

uint32_t GR_GLStencilOp(uint32_t value)
{
    static const uint32_t kOps[9] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR,
                                     GL_DECR, GL_INVERT, GL_INCR, GL_DECR};
    // Values 0 and 1 both keep, 7 and 8 give the same increment and decrement as 4 and 5, and 9 or
    // more keeps.
    return value < 9 ? kOps[value] : GL_KEEP;
}

namespace {

void Enable(GLenum cap, uint32_t value)
{
    if (value != 0)
        glEnable(cap);
    else
        glDisable(cap);
}

void SendCullMode(uint32_t mode)
{
    // Only modes 1 and 2 turn culling on; any other value turns it off.
    if (mode != 1 && mode != 2) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    // Drawing into a texture is upside down compared with the window, which
    // swaps the winding of every face.
    bool windowTarget = g_RenderTargetSign > 0;
    // Mode 1 on the window gives counter-clockwise fronts, mode 1 on a texture target clockwise,
    // and mode 2 the opposite of each.
    bool ccw = (mode == 1) == windowTarget;
    glFrontFace(ccw ? GL_CCW : GL_CW);
}

float FloatOf(uint32_t bits)
{
    float f;
    // The state value carries a float's bit pattern (fog start and end); memcpy reinterprets it
    // without an aliasing cast.
    memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

void GR_D3D_SetRenderState(int id, uint32_t value)
{
    GRStateCopies& c = g_StateCopies;
    switch (id) {
    case RS_ZENABLE: Enable(GL_DEPTH_TEST, value); break;
    case RS_ZWRITEENABLE: glDepthMask(value != 0 ? GL_TRUE : GL_FALSE); break;
    case RS_ALPHATESTENABLE: c.alphaTest = value != 0; break;
    case RS_SRCBLEND:
        c.blendSrc = GR_GLBlendFactor(value);
        // glBlendFunc takes both factors, so the stored other factor is sent with the new one.
        glBlendFunc(c.blendSrc, c.blendDest);
        break;
    case RS_DESTBLEND:
        c.blendDest = GR_GLBlendFactor(value);
        glBlendFunc(c.blendSrc, c.blendDest);
        break;
    case RS_CULLMODE:
        c.cullMode = value;
        SendCullMode(value);
        break;
    case RS_ZFUNC: glDepthFunc(GR_GLCompareFunc(value)); break;
    case RS_ALPHAREF: c.alphaRef = int(value); break;
    case RS_ALPHABLENDENABLE: Enable(GL_BLEND, value); break;
    case RS_FOGENABLE: c.fog = value != 0; break;
    case RS_FOGCOLOR:
        // The low three bytes are red, green and blue in that order; alpha is fixed at 1.
        c.fogColour[0] = float(value & 0xFF) / 255.0f;
        c.fogColour[1] = float((value >> 8) & 0xFF) / 255.0f;
        c.fogColour[2] = float((value >> 16) & 0xFF) / 255.0f;
        c.fogColour[3] = 1.0f;
        break;
    case RS_FOGSTART: c.fogStart = FloatOf(value); break;
    case RS_FOGEND: c.fogEnd = FloatOf(value); break;
    case RS_LIGHTING: c.lighting = value != 0; break;
    case RS_COLORWRITEENABLE:
        // Bits 0 to 3 enable writes of red, green, blue and alpha.
        glColorMask((value & 1) != 0, (value & 2) != 0, (value & 4) != 0, (value & 8) != 0);
        break;
    case RS_STENCILENABLE: Enable(GL_STENCIL_TEST, value); break;
    case RS_STENCILFAIL:
    case RS_STENCILZFAIL:
    case RS_STENCILPASS:
        (id == RS_STENCILFAIL ? c.stencilFail : id == RS_STENCILZFAIL ? c.stencilDepthFail : c.stencilPass) = value;
        glStencilOp(GR_GLStencilOp(c.stencilFail), GR_GLStencilOp(c.stencilDepthFail), GR_GLStencilOp(c.stencilPass));
        break;
    case RS_STENCILFUNC:
    case RS_STENCILREF:
    case RS_STENCILMASK:
        (id == RS_STENCILFUNC ? c.stencilFunc : id == RS_STENCILREF ? c.stencilRef : c.stencilReadMask) = value;
        glStencilFunc(GR_GLCompareFunc(c.stencilFunc), GLint(c.stencilRef), c.stencilReadMask);
        break;
    case RS_STENCILWRITEMASK: glStencilMask(value); break;
    default: break;
    }
}

void GR_D3D_SetSamplerState(int stage, int kind, uint32_t value)
{
    // The unsigned cast also rejects negative stages, leaving stages 0 to 8.
    if (unsigned(stage) >= 9u) return;
    GRSamplerSettings& s = g_SamplerSettings;
    switch (kind) {
    case SS_MAGFILTER: s.magFilter[stage] = value; break;
    case SS_MINFILTER: s.minFilter[stage] = value; break;
    case SS_ADDRESSU: s.addressU[stage] = value; break;
    case SS_ADDRESSV: s.addressV[stage] = value; break;
    default: break;
    }
    // The active texture stage is switched even for a kind that stores nothing.
    SetActiveTextureStage(stage);
}

void GR_D3D_ApplySamplerParameters(int stage)
{
    if (unsigned(stage) >= 9u) return;
    const GRSamplerSettings& s = g_SamplerSettings;
    // A nonzero filter setting selects nearest sampling and 0 linear; an address setting of 1
    // clamps to the edge and any other value repeats.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, s.magFilter[stage] != 0 ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, s.minFilter[stage] != 0 ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, s.addressU[stage] == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, s.addressV[stage] == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
}
