#pragma once
// The one GPU render-state block.  Drawing code never talks to OpenGL about
// pipeline state: it sets wanted values by number, the manager tracks which
// wanted values differ from what OpenGL was last told, and the differences go
// to OpenGL in one sweep (Apply) when the vertex batch flushes.  A 32-deep
// stack of complete snapshots sits behind gpu_push_state / gpu_pop_state.
//
// Beside the block live the older render options that the d3d_, draw_ and
// texture_ built-ins work through and that are re-applied after a display
// reset (GR_D3D_ApplyDefaults).

#include <cstdint>

class IBuffer;

// Render state numbers.  Values are 32-bit words; fog start and end hold the
// bits of a 32-bit float.  The reserved numbers keep their places in the
// stack and in the debugger block.
enum : int {
    RS_ZENABLE = 1,             // depth test on/off
    RS_RESERVED2 = 2,
    RS_SHADEMODE = 3,           // 2 smooth, 1 flat (no effect on drawing)
    RS_ZWRITEENABLE = 4,        // depth write on/off
    RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6,            // blend factor numbering: GL_RenderState.h
    RS_DESTBLEND = 7,
    RS_CULLMODE = 8,            // 0 none, 1 and 2 the two windings
    RS_ZFUNC = 9,               // compare function 1-8
    RS_ALPHAREF = 10,           // 0-255
    RS_ALPHAFUNC = 11,          // kept, not used by drawing
    RS_ALPHABLENDENABLE = 12,
    RS_FOGENABLE = 13,
    RS_RESERVED14 = 14,
    RS_FOGCOLOR = 15,           // 0xAABBGGRR
    RS_FOGTABLEMODE = 16,       // 3 linear; no effect on drawing
    RS_FOGSTART = 17,           // float bits
    RS_FOGEND = 18,             // float bits
    RS_RESERVED19 = 19,
    RS_RESERVED20 = 20,
    RS_LIGHTING = 21,
    RS_RESERVED22 = 22,
    RS_RESERVED23 = 23,
    RS_COLORWRITEENABLE = 24,   // bit 0 red, 1 green, 2 blue, 3 alpha
    RS_STENCILENABLE = 25,
    RS_STENCILFAIL = 26,        // stencil operation numbering: GL_RenderState.h
    RS_STENCILZFAIL = 27,
    RS_STENCILPASS = 28,
    RS_STENCILFUNC = 29,
    RS_STENCILREF = 30,
    RS_STENCILMASK = 31,
    RS_STENCILWRITEMASK = 32,
    RS_SEPARATEALPHABLENDENABLE = 33,  // kept, not sent to OpenGL
    RS_SRCBLENDALPHA = 34,             // kept, not sent
    RS_DESTBLENDALPHA = 35,            // kept, not sent
};

// Sampler state kinds per texture stage.
enum : int {
    SS_MAGFILTER = 0,  // 0 linear, anything else nearest
    SS_MINFILTER = 1,
    SS_ADDRESSU = 2,   // 0 repeat, 1 clamp to edge
    SS_ADDRESSV = 3,
};

class RenderStateManager {
public:
    static constexpr int kRenderStates = 36;
    static constexpr int kStages = 8;
    static constexpr int kSamplerKinds = 4;
    static constexpr int kSamplerStates = kStages * kSamplerKinds;
    static constexpr int kStackDepth = 32;

    RenderStateManager();

    // Wanted values.  Setting a value already wanted changes nothing; else
    // the dirty bit follows whether the value differs from the applied one.
    // Render ids 0-35, stages 0-7 and kinds 0-3 only (callers stay in range).
    void SetRenderState(int id, uint32_t value)
    {
        SetState(m_wantedRender, m_appliedRender, m_renderDirty, id, value);
    }
    void SetSamplerState(int stage, int kind, uint32_t value)
    {
        SetState(m_wantedSampler, m_appliedSampler, m_samplerDirty, stage * kSamplerKinds + kind, value);
    }
    // The wanted value; 0 out of range.
    uint32_t GetRenderState(int id) const { return unsigned(id) < unsigned(kRenderStates) ? m_wantedRender[id] : 0; }
    uint32_t GetSamplerState(int stage, int kind) const
    {
        return unsigned(stage) < unsigned(kStages) && unsigned(kind) < unsigned(kSamplerKinds)
                   ? m_wantedSampler[stage * kSamplerKinds + kind]
                   : 0;
    }

    // Snapshot stack of the wanted values.  A push on a full stack and a pop
    // on an empty one report on the main console; the pop still restores
    // entry 0.
    void Push();
    void Pop();
    int Depth() const { return m_depth; }

    // Sends every dirty state to OpenGL (nothing reaches OpenGL while the
    // device is not ready, but the states count as applied all the same).
    void Apply();
    // Marks every render state and sampler states 0-9 dirty, then Apply.
    void ApplyAll();
    // A render state that was set in OpenGL without this block (the frame
    // start of the game view does so): its wanted value is sent again at
    // the next Apply, so that what OpenGL draws with follows the block.
    void ForgetApplied(int id)
    {
        if (unsigned(id) >= unsigned(kRenderStates)) return;
        // Unknown: no wanted value matches it until Apply sends one.
        m_appliedRender[id] = ~m_wantedRender[id];
        m_renderDirty |= uint64_t(1) << id;
        m_anyDirty = m_renderDirty | m_samplerDirty;
    }
    // Wanted render states 1-35 as 35 four-byte items (debugger status
    // block); answers 35.
    int Serialise(IBuffer* buffer) const;
    // Back to the defaults (also the render options); the stack depth to 0.
    void Reset();

    // Anything to apply (the vertex batch does not append while it is set).
    bool IsDirty() const { return m_anyDirty != 0; }
    uint64_t RenderDirtyMask() const { return m_renderDirty; }
    uint64_t SamplerDirtyMask() const { return m_samplerDirty; }
    uint32_t GetAppliedRenderState(int id) const
    {
        return unsigned(id) < unsigned(kRenderStates) ? m_appliedRender[id] : 0;
    }
    uint32_t GetAppliedSamplerState(int stage, int kind) const
    {
        return unsigned(stage) < unsigned(kStages) && unsigned(kind) < unsigned(kSamplerKinds)
                   ? m_appliedSampler[stage * kSamplerKinds + kind]
                   : 0;
    }

private:
    void SetState(uint32_t* wanted, const uint32_t* applied, uint64_t& dirty, int index, uint32_t value)
    {
        if (wanted[index] == value) return;
        uint64_t bit = uint64_t(1) << index;
        if (value != applied[index])
            dirty |= bit;
        else
            dirty &= ~bit;
        wanted[index] = value;
        m_anyDirty = m_renderDirty | m_samplerDirty;
    }

    uint64_t m_renderDirty = 0;
    uint64_t m_samplerDirty = 0;
    uint32_t m_appliedRender[kRenderStates] = {};
    uint32_t m_appliedSampler[kSamplerStates] = {};
    uint32_t m_wantedRender[kRenderStates] = {};
    uint32_t m_wantedSampler[kSamplerStates] = {};
    uint64_t m_anyDirty = 0;
    uint32_t m_stack[kStackDepth][kRenderStates + kSamplerStates] = {};
    int m_depth = 0;
};

extern RenderStateManager g_RenderStateManager;

// The older render options kept beside the block.
struct GRRenderOptions {
    bool hidden = true;       // hidden-surface removal (depth test in 3D mode)
    bool perspective = true;  // perspective projection of the 3D view area
    bool interpolate[RenderStateManager::kStages] = {true, true, true, true, true, true, true, true};
    bool repeat[RenderStateManager::kStages] = {};
    bool fogEnabled = false;
    uint32_t fogColour = 0;  // 0xAABBGGRR
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
};
extern GRRenderOptions g_RenderOptions;

// Every render state back to its default (RenderStateManager::Reset); the
// game end calls it.
void GR_RenderStates_Reset();

// Blend modes: 0 normal, 1 additive, 2 subtractive, 3 max; anything else 0.
void GR_SetBlendMode(int mode);
void GR_SetBlendModeExt(uint32_t src, uint32_t dest);
void GR_SetColourWriteEnable(bool r, bool g, bool b, bool a);
// Nothing while the graphics device is not ready.
void GR_SetAlphaTest(bool on);
bool GR_GetAlphaTest();
void GR_SetAlphaTestRef(uint32_t ref);
uint32_t GR_GetAlphaTestRef();

void GR_3D_SetPerspective(bool on);
// The depth test is on only in 3D mode and when `on` is exactly 1.
void GR_3D_SetHidden(int on);
void GR_3D_SetZWriteEnable(bool on);
void GR_3D_SetCulling(bool on);
void GR_3D_SetLighting(bool on);
void GR_3D_SetShading(bool smooth);

// Fog options and states; start and end are taken as 16-bit whole numbers.
void GR_SetFog(bool enable, uint32_t colour, int start, int end);

// Texture filtering and addressing per stage (stages above 7 are ignored by
// the per-stage setters; their getters answer interpolation true and repeat
// false).
void GR_Texture_SetInterpolation(bool on);
void GR_Texture_SetInterpolationExt(int stage, bool on);
bool GR_Texture_GetInterpolation();
bool GR_Texture_GetInterpolationExt(int stage);
void GR_Texture_SetRepeat(bool on);
void GR_Texture_SetRepeatExt(int stage, bool on);
bool GR_Texture_GetRepeat();
bool GR_Texture_GetRepeatExt(int stage);
// Flushes the vertex batch; nothing is stored.
void GR_Texture_SetBlending(bool on);
