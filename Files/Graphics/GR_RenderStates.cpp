/*
 * Holds the global render-state block and the older render options, along with the free setters
 * that work through them. Each setter writes a wanted value with SetRenderState or
 * SetSamplerState, which keep a dirty bit per value against what was last applied. Apply, or
 * ApplyAll after device start-up, then sends the dirty values to OpenGL. Push and Pop copy the
 * wanted values into and out of the snapshot stack, and Pop restores through the setters. Reset
 * brings back the kDefaults table and the GRRenderOptions defaults.
 */
#include "Files/Graphics/GR_RenderStates.h"

#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_RenderState.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"

// Defined before the manager, so in this file's initialisation order it is constructed before the
// manager's constructor runs Reset, which writes it.
GRRenderOptions g_RenderOptions;
RenderStateManager g_RenderStateManager;

namespace {

uint32_t FloatBits(float f)
{
    uint32_t bits;
    // memcpy copies the float's bit pattern without type punning; 1.0f gives 0x3F800000, the
    // fog-end default.
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Defaults of render states 1-35 (state 0 has none).
const uint32_t kDefaults[RenderStateManager::kRenderStates] = {
    0,           // 0
    0,           // 1 depth test
    3,           // 2 reserved
    2,           // 3 shading: smooth
    1,           // 4 depth write
    0,           // 5 alpha test
    5,           // 6 source alpha
    6,           // 7 inverse source alpha
    0,           // 8 no culling
    4,           // 9 less or equal
    0,           // 10 alpha reference
    5,           // 11 greater
    1,           // 12 blending
    0,           // 13 fog
    0,           // 14 reserved
    0,           // 15 fog colour
    1,           // 16 fog table mode
    0,           // 17 fog start 0.0
    0x3F800000,  // 18 fog end 1.0
    0,           // 19 reserved
    0,           // 20 reserved
    0,           // 21 lighting
    0,           // 22 reserved
    3,           // 23 reserved
    15,          // 24 colour write mask
    0,           // 25 stencil test
    1,           // 26 keep
    1,           // 27 keep
    1,           // 28 keep
    8,           // 29 always
    0,           // 30 stencil reference
    0xFFFFFFFF,  // 31 stencil read mask
    0xFFFFFFFF,  // 32 stencil write mask
    0,           // 33 separate alpha blending
    5,           // 34
    6,           // 35
};

}  // namespace

RenderStateManager::RenderStateManager() { Reset(); }

void RenderStateManager::Reset()
{
    // State 0 has no default, so its wanted value simply copies the applied one.
    for (int i = 1; i < kRenderStates; ++i) m_appliedRender[i] = m_wantedRender[i] = kDefaults[i];
    m_wantedRender[0] = m_appliedRender[0];
    for (uint32_t& s : m_appliedSampler) s = 0;
    for (int kind = 0; kind < kSamplerKinds; ++kind) m_wantedSampler[kind] = 0;
    // All 64 bits are set, state 0 included; Apply stops at the first id of 36 or more.
    m_renderDirty = ~uint64_t(0);
    m_anyDirty = m_renderDirty | m_samplerDirty;
    m_depth = 0;
    g_RenderOptions = GRRenderOptions{};
}

void RenderStateManager::Push()
{
    // On a full stack the push is dropped and the depth stays at 32.
    if (m_depth >= kStackDepth) {
        gMainConsole->Output("GPU state stack has run out of space\n");
        return;
    }
    // Each entry holds the 36 render values followed by the 32 sampler values.
    uint32_t* entry = m_stack[m_depth];
    memcpy(entry, m_wantedRender, sizeof m_wantedRender);
    memcpy(entry + kRenderStates, m_wantedSampler, sizeof m_wantedSampler);
    ++m_depth;
}

void RenderStateManager::Pop()
{
    if (m_depth <= 0)
        gMainConsole->Output("Attempting to drop below bottom of GPU state stack\n");
    else
        --m_depth;
    // An empty stack restores entry 0 anyway.
    const uint32_t* entry = m_stack[m_depth > 0 ? m_depth : 0];
    // Restoring through the setters marks dirty only the values that differ from the applied ones;
    // nothing reaches OpenGL until the next Apply.
    for (int id = 0; id < kRenderStates; ++id) SetRenderState(id, entry[id]);
    for (int i = 0; i < kSamplerStates; ++i)
        SetSamplerState(i / kSamplerKinds, i % kSamplerKinds, entry[kRenderStates + i]);
}

void RenderStateManager::Apply()
{
    // Without a device the states count as sent: the device's start-up
    // re-sends everything (ApplyAll) once OpenGL exists.
    bool send = g_Device.ready;
    // `dirty &= dirty - 1` clears the lowest set bit and ctz finds it, so 0b10100 visits ids 2 and
    // then 4.
    for (uint64_t dirty = m_renderDirty; dirty != 0; dirty &= dirty - 1) {
        int id = __builtin_ctzll(dirty);
        if (id >= kRenderStates) break;
        if (send) GR_D3D_SetRenderState(id, m_wantedRender[id]);
        m_appliedRender[id] = m_wantedRender[id];
    }
    m_renderDirty = 0;
    for (uint64_t dirty = m_samplerDirty; dirty != 0; dirty &= dirty - 1) {
        int index = __builtin_ctzll(dirty);
        if (send) GR_D3D_SetSamplerState(index / kSamplerKinds, index % kSamplerKinds, m_wantedSampler[index]);
        m_appliedSampler[index] = m_wantedSampler[index];
    }
    m_samplerDirty = 0;
    m_anyDirty = 0;
}

void RenderStateManager::ApplyAll()
{
    if (!g_Device.ready) {
        // What Apply does without a device, without its walk over the bits:
        // every render state and sampler states 0-9 count as applied, and so
        // does any other dirty sampler state.
        memcpy(m_appliedRender, m_wantedRender, sizeof m_appliedRender);
        memcpy(m_appliedSampler, m_wantedSampler, 10 * sizeof m_appliedSampler[0]);
        for (uint64_t dirty = m_samplerDirty >> 10; dirty != 0; dirty &= dirty - 1) {
            const int index = 10 + __builtin_ctzll(dirty);
            m_appliedSampler[index] = m_wantedSampler[index];
        }
        m_renderDirty = m_samplerDirty = m_anyDirty = 0;
        return;
    }
    // Sets bits 0-35, one for each render state.
    m_renderDirty = (uint64_t(1) << kRenderStates) - 1;
    // Bits 0-9 are stage 0 and stage 1 in full, plus the magnification and minification filters of
    // stage 2; other dirty sampler bits stay as they were.
    m_samplerDirty |= (uint64_t(1) << 10) - 1;
    m_anyDirty = m_renderDirty | m_samplerDirty;
    Apply();
}

int RenderStateManager::Serialise(IBuffer* buffer) const
{
    // Starts at state 1, so state 0 is never written.
    buffer->WriteRaw(&m_wantedRender[1], 4, kRenderStates - 1);
    return kRenderStates - 1;
}

void GR_RenderStates_Reset() { g_RenderStateManager.Reset(); }

// --- Free functions over the one block --------------------------------------------------------

void GR_SetBlendMode(int mode)
{
    // Without a matching mode these are the default source-alpha and inverse-source-alpha factors.
    // The colour and alpha factors always get the same pair.
    uint32_t src = 5, dest = 6;
    switch (mode) {
    case 1: dest = 2; break;
    case 2: dest = 4; break;
    case 3: src = 1, dest = 4; break;
    default: break;
    }
    GR_SetBlendModeExt(src, dest);
}

void GR_SetBlendModeExt(uint32_t src, uint32_t dest)
{
    RenderStateManager& m = g_RenderStateManager;
    m.SetRenderState(RS_SRCBLEND, src);
    m.SetRenderState(RS_SRCBLENDALPHA, src);
    m.SetRenderState(RS_DESTBLEND, dest);
    m.SetRenderState(RS_DESTBLENDALPHA, dest);
}

void GR_SetColourWriteEnable(bool r, bool g, bool b, bool a)
{
    // Red, green, blue and alpha are bits 0-3: (true, false, true, true) gives 13, and all four
    // give 15, the default.
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, uint32_t(r) | uint32_t(g) << 1 | uint32_t(b) << 2 |
                                                                 uint32_t(a) << 3);
}

void GR_SetAlphaTest(bool on)
{
    // While the device is not ready, even the wanted value is left unchanged.
    if (!g_Device.ready) return;
    g_RenderStateManager.SetRenderState(RS_ALPHATESTENABLE, on);
}

bool GR_GetAlphaTest() { return g_RenderStateManager.GetRenderState(RS_ALPHATESTENABLE) != 0; }
void GR_SetAlphaTestRef(uint32_t ref) { g_RenderStateManager.SetRenderState(RS_ALPHAREF, ref); }
uint32_t GR_GetAlphaTestRef() { return g_RenderStateManager.GetRenderState(RS_ALPHAREF); }

void GR_3D_SetPerspective(bool on) { g_RenderOptions.perspective = on; }

void GR_3D_SetHidden(int on)
{
    g_RenderOptions.hidden = on != 0;
    // Any nonzero value sets `hidden`, but only exactly 1 turns the depth test on: with 2, hidden
    // is true and the test is off.
    g_RenderStateManager.SetRenderState(RS_ZENABLE, GR_3D_IsEnabled() && on == 1 ? 1 : 0);
}

void GR_3D_SetZWriteEnable(bool on) { g_RenderStateManager.SetRenderState(RS_ZWRITEENABLE, on); }
void GR_3D_SetCulling(bool on) { g_RenderStateManager.SetRenderState(RS_CULLMODE, on ? 2 : 0); }
void GR_3D_SetLighting(bool on) { g_RenderStateManager.SetRenderState(RS_LIGHTING, on); }
void GR_3D_SetShading(bool smooth) { g_RenderStateManager.SetRenderState(RS_SHADEMODE, smooth ? 2 : 1); }

void GR_SetFog(bool enable, uint32_t colour, int start, int end)
{
    GRRenderOptions& o = g_RenderOptions;
    o.fogEnabled = enable;
    // The top byte is replaced: 0x12345678 becomes 0xFF345678.
    o.fogColour = (colour & 0xFFFFFF) | 0xFF000000u;
    // The value is cut to 16 bits first: 70000 becomes 4464.
    o.fogStart = float(int16_t(start));
    o.fogEnd = float(int16_t(end));
    // This platform always fogs per pixel (fog mode 1).
    RenderStateManager& m = g_RenderStateManager;
    // Turning fog off changes only the enable state; colour, start and end keep their earlier
    // values.
    if (!o.fogEnabled) {
        m.SetRenderState(RS_FOGENABLE, 0);
        return;
    }
    m.SetRenderState(RS_FOGENABLE, 1);
    m.SetRenderState(RS_FOGTABLEMODE, 3);
    m.SetRenderState(RS_FOGCOLOR, o.fogColour);
    m.SetRenderState(RS_FOGSTART, FloatBits(o.fogStart));
    m.SetRenderState(RS_FOGEND, FloatBits(o.fogEnd));
}

namespace {

void SetStageFilter(int stage, bool on)
{
    g_RenderOptions.interpolate[stage] = on;
    // 0 selects linear filtering and 1 nearest. The option is stored as well, so the getters
    // answer without reading the samplers.
    g_RenderStateManager.SetSamplerState(stage, SS_MAGFILTER, on ? 0 : 1);
    g_RenderStateManager.SetSamplerState(stage, SS_MINFILTER, on ? 0 : 1);
}

void SetStageRepeat(int stage, bool on)
{
    g_RenderOptions.repeat[stage] = on;
    g_RenderStateManager.SetSamplerState(stage, SS_ADDRESSU, on ? 0 : 1);
    g_RenderStateManager.SetSamplerState(stage, SS_ADDRESSV, on ? 0 : 1);
}

}  // namespace

void GR_Texture_SetInterpolation(bool on)
{
    for (int stage = 0; stage < RenderStateManager::kStages; ++stage) SetStageFilter(stage, on);
}

void GR_Texture_SetInterpolationExt(int stage, bool on)
{
    // The unsigned comparison also rejects negative stages, since -1 becomes a huge value.
    if (unsigned(stage) < unsigned(RenderStateManager::kStages)) SetStageFilter(stage, on);
}

bool GR_Texture_GetInterpolation() { return g_RenderOptions.interpolate[0]; }

bool GR_Texture_GetInterpolationExt(int stage)
{
    return unsigned(stage) < unsigned(RenderStateManager::kStages) ? g_RenderOptions.interpolate[stage] : true;
}

void GR_Texture_SetRepeat(bool on)
{
    for (int stage = 0; stage < RenderStateManager::kStages; ++stage) SetStageRepeat(stage, on);
}

void GR_Texture_SetRepeatExt(int stage, bool on)
{
    if (unsigned(stage) < unsigned(RenderStateManager::kStages)) SetStageRepeat(stage, on);
}

bool GR_Texture_GetRepeat() { return g_RenderOptions.repeat[0]; }

bool GR_Texture_GetRepeatExt(int stage)
{
    return unsigned(stage) < unsigned(RenderStateManager::kStages) ? g_RenderOptions.repeat[stage] : false;
}

// The argument is ignored.
void GR_Texture_SetBlending(bool) { GR_Batch_Flush(); }
