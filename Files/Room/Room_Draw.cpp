#include "Files/Room/Room_Draw.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/State/Profiler_Hooks.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_RenderStates.h"
#include "Files/Graphics/GR_Surface.h"
#include "Files/Graphics/GR_Texture.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Matrix.h"
#include "Files/Graphics_API/CommonOpenGL/GL_RenderState.h"
#include "Files/Graphics_API/CommonOpenGL/GL_ShaderResource.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Graphics_API/CommonOpenGL/GL_VertexBatch.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Layer_TileBlock.h"
#include "Files/Room/Room_ActiveOrder.h"
#include "Files/Room/Room_Camera.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_DrawLists.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_Global.h"

namespace {

int g_drawCount = 0;

// Profiler samples of the frame (engine kind): the frame and one view.
constexpr int kProfilerEngine = 6;
constexpr int kZoneDrawRoom = 12;
constexpr int kZoneDrawView = 13;

constexpr int kEventDraw = 8;
constexpr int kDrawNormal = 0, kDrawGui = 64, kDrawBegin = 72, kDrawEnd = 73, kDrawGuiBegin = 74, kDrawGuiEnd = 75,
              kDrawPre = 76, kDrawPost = 77;

constexpr float kParticlesNone = -1e8f;  // particle depths at or below this are done

bool Profiling() { return Profiler_Active; }

uint32_t WindowColourWord() { return GetWindowColour() | 0xFF000000u; }

int g_windowColourClears = 0;

// The frame's clear of the window in the window's colour, before or under
// the application surface.
void ClearWindow(uint32_t colour)
{
    ++g_windowColourClears;
    GR_Draw_Clear(colour);
}

bool DrawValid(const CInstance* instance)
{
    return instance && !instance->i_marked && !instance->i_deactivated && instance->i_visible;
}

void SetCurrentRect(const GRViewRect& rect)
{
    g_CurrentViewRect = rect;
    GR_Matrix_MarkChanged();
}

GRViewRect DeviceViewRect()
{
    return GRViewRect{g_Device.viewLeft, g_Device.viewTop, g_Device.viewRight, g_Device.viewBottom};
}

// The default drawing of an instance: its Draw handler, else its sprite.
void DrawInstance(CInstance* instance)
{
    if (Object_DrawHandlers(instance->i_object) & 1u) {
        PerformEventForInstance(instance, instance, kEventDraw, kDrawNormal);
        return;
    }
    CSprite* sprite = Sprite_Get(instance->i_spriteindex);
    if (!sprite) return;
    DrawingInstance = instance;
    if (instance->i_imagescalex == 1.0f && instance->i_imagescaley == 1.0f && instance->i_imageangle == 0.0f &&
        instance->i_imageblend == 0xFFFFFF && instance->i_imagealpha == 1.0f) {
        SpriteDrawSimple(sprite, int(std::floor(instance->i_imageindex)), instance->i_x, instance->i_y);
    } else {
        SpriteDraw(sprite, int(instance->i_imageindex), instance->i_x, instance->i_y, instance->i_imagescalex,
                   instance->i_imagescaley, instance->i_imageangle, instance->i_imageblend, instance->i_imagealpha);
    }
    DrawingInstance = nullptr;
}

bool g_directSprites = true;

// The plain sprite draw reads these fields of an instance together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CInstance, i_y) == offsetof(CInstance, i_x) + 4, "the position is x then y");
static_assert(offsetof(CInstance, i_imagescaley) == offsetof(CInstance, i_imagescalex) + 4 &&
                  offsetof(CInstance, i_imageangle) == offsetof(CInstance, i_imagescalex) + 8 &&
                  offsetof(CInstance, i_imagealpha) == offsetof(CInstance, i_imagescalex) + 12,
              "the scales, the angle and the alpha lie side by side");
#pragma GCC diagnostic pop

// The default drawing of the instances of one pass over the room's active
// list.  The commonest case, an instance without a Draw handler whose sprite
// frame is drawn plainly (scale 1, no rotation, white, alpha 1: what
// SpriteDrawSimple draws), has its quad written straight into the batch by a
// GRPlainQuadRun: the checks SpriteDrawSimple makes on every call for what
// cannot change while no game code runs (the profiler, 3D mode, the cull
// rectangle, the draw alpha, the batch's state) are made once for a run of
// such instances.  Every other instance ends the run and takes DrawInstance;
// the next plain one starts a new run.  The vertices, their order and every
// flush of the batch are those of DrawInstance.
class InstanceDrawPass {
public:
    InstanceDrawPass() = default;
    InstanceDrawPass(const InstanceDrawPass&) = delete;
    InstanceDrawPass& operator=(const InstanceDrawPass&) = delete;
    ~InstanceDrawPass() { Interrupt(); }

    void Draw(CInstance* instance)
    {
        if (!DrawPlain(instance)) {
            Interrupt();
            DrawInstance(instance);
        }
    }
    // Ends the run: before anything else draws or game code runs.
    void Interrupt()
    {
        if (!m_running) return;
        m_quads.End();
        m_running = false;
        m_keyObject = kNoObject;
    }

    // Whether an Again may be made (a run is under way and its last
    // quad was an instance's, which set the key).
    bool CanDrawAgain() const { return m_keyObject != kNoObject; }
    // Whether the instance has the key's object, sprite and frame: what
    // makes an Again worth its making.
    bool HasTheKey(const CInstance* instance) const
    {
        const float index = instance->i_imageindex;
        return instance->i_object == m_keyObject && instance->i_spriteindex == m_keySprite &&
               index >= m_keyFrameLow && index < m_keyFrameHigh;
    }

    // Draw's work for drawable instances (DrawValid) drawn as the instance
    // drawn last (the same object, sprite and frame, drawn plainly), for a
    // run of them: a handful of comparisons instead of Draw's lookups, with
    // what they compare held in locals.  Only while CanDrawAgain(), and no
    // Draw or Interrupt of the pass while it lives (it runs no game code).
    // A run is under way, so 3D mode is off (Start).
    class Again {
    public:
        explicit Again(InstanceDrawPass& pass)
            : m_repeater(pass.m_quads),
              m_object(pass.m_keyObject),
              m_sprite(pass.m_keySprite),
              m_frameLow(pass.m_keyFrameLow),
              m_frameHigh(pass.m_keyFrameHigh),
              m_cull(!pass.m_cullBypass),
              m_outsideShows(pass.m_outsideShows)
        {
#if defined(__SSE2__)
            m_cullBase = _mm_setr_ps(pass.m_cullTop, -pass.m_cullBottom, pass.m_cullLeft, -pass.m_cullRight);
            m_radius = _mm_set1_ps(pass.m_keyRadius);
            m_origin = _mm_setr_ps(pass.m_keyOriginX, pass.m_keyOriginY, 0.0f, 0.0f);
#else
            m_pass = &pass;
#endif
        }

        // True when done (drawn or culled); false, having done nothing,
        // when Draw must do it.
        [[gnu::always_inline]] bool Draw(const CInstance* instance)
        {
            if (instance->i_object != m_object || instance->i_spriteindex != m_sprite) return false;
            if (!LooksPlainBitwise(instance)) return false;
            const float index = instance->i_imageindex;
            if (!(index >= m_frameLow && index < m_frameHigh)) return false;
#if defined(__SSE2__)
            const __m128 xy = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&instance->i_x)));
            // DrawPlain's cull test, the four differences at once: each
            // a - b is a + -b exactly.
            if (m_cull) {
                const __m128 yyxx = _mm_shuffle_ps(xy, xy, _MM_SHUFFLE(0, 0, 1, 1));
                const __m128 signs = _mm_castsi128_ps(_mm_setr_epi32(INT32_MIN, 0, INT32_MIN, 0));
                const __m128 beyond = _mm_add_ps(m_cullBase, _mm_xor_ps(yyxx, signs));
                if (_mm_movemask_ps(_mm_cmplt_ps(m_radius, beyond)) != 0) {
                    if (m_outsideShows < 0) return false;
                    if (!m_outsideShows) return true;
                }
            }
            if (!m_repeater.HasRoom()) return false;
            m_repeater.Write(_mm_sub_ps(xy, m_origin));
#else
            const float x = instance->i_x, y = instance->i_y;
            if (m_cull && m_pass->Outside(x, y, m_pass->m_keyRadius)) {
                if (m_outsideShows < 0) return false;
                if (!m_outsideShows) return true;
            }
            if (!m_repeater.HasRoom()) return false;
            m_repeater.Write(x - m_pass->m_keyOriginX, y - m_pass->m_keyOriginY);
#endif
            return true;
        }

    private:
        GRPlainQuadRun::Repeater m_repeater;
        CObjectType* const m_object;
        const int32_t m_sprite;
        const float m_frameLow, m_frameHigh;
        const bool m_cull;
        const int m_outsideShows;
#if defined(__SSE2__)
        __m128 m_cullBase;  // top, -bottom, left, -right
        __m128 m_radius;
        __m128 m_origin;
#else
        const InstanceDrawPass* m_pass;
#endif
    };

private:
    bool Start()
    {
        if (!g_directSprites || GR_3D_IsEnabled() || Profiler_Active) return false;
        GR_UpdateCullBounds();
        const GRDeviceState& d = g_Device;
        m_cullBypass = g_SpriteCullBypass;
        m_cullLeft = float(d.cullLeft), m_cullTop = float(d.cullTop);
        m_cullRight = float(d.cullRight), m_cullBottom = float(d.cullBottom);
        m_outsideShows = -1;
        m_spriteIndex = -1, m_sprite = nullptr;
        m_keyObject = kNoObject;
        m_quads.Begin();
        m_running = true;
        return true;
    }

    // Scale 1, no rotation, white, alpha 1, by the fields' bytes: what the
    // comparisons of DrawPlain find, but for an angle of -0 (which DrawPlain
    // then takes).
    static bool LooksPlainBitwise(const CInstance* instance)
    {
#if defined(__SSE2__)
        // The scales, angle and alpha side by side: one comparison.
        const __m128i looks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&instance->i_imagescalex));
        const __m128i plain = _mm_setr_epi32(0x3F800000, 0x3F800000, 0, 0x3F800000);  // 1, 1, 0, 1
        return _mm_movemask_epi8(_mm_cmpeq_epi32(looks, plain)) == 0xFFFF && instance->i_imageblend == 0xFFFFFFu;
#else
        constexpr uint32_t kOne = 0x3F800000u;  // 1.0f
        return ((std::bit_cast<uint32_t>(instance->i_imagescalex) ^ kOne) |
                (std::bit_cast<uint32_t>(instance->i_imagescaley) ^ kOne) |
                std::bit_cast<uint32_t>(instance->i_imageangle) |
                (std::bit_cast<uint32_t>(instance->i_imagealpha) ^ kOne) | (instance->i_imageblend ^ 0xFFFFFFu)) == 0;
#endif
    }

    // The cull test of DrawPlain.
    bool Outside(float x, float y, float r) const
    {
        return m_cullTop - y > r || y - m_cullBottom > r || m_cullLeft - x > r || x - m_cullRight > r;
    }

    // True when the instance's default drawing is done (drawn, culled, or
    // nothing to draw, as DrawInstance would find); false when DrawInstance
    // must do it.
    bool DrawPlain(CInstance* instance)
    {
        if (!m_running && !Start()) return false;
        if (Object_DrawHandlers(instance->i_object) & 1u) return false;
        if (!(instance->i_imagescalex == 1.0f && instance->i_imagescaley == 1.0f && instance->i_imageangle == 0.0f &&
              instance->i_imageblend == 0xFFFFFF && instance->i_imagealpha == 1.0f))
            return false;
        if (instance->i_spriteindex != m_spriteIndex || !m_sprite) {
            m_sprite = Sprite_Get(instance->i_spriteindex);
            m_spriteIndex = instance->i_spriteindex;
        }
        const CSprite* sprite = m_sprite;
        if (!sprite || sprite->m_numFrames <= 0) return true;
        if (sprite->m_kind != SPRITE_KIND_BITMAP || !sprite->m_ppTPE) return false;
        // The index rounded down (for one from 0 up, its truncation).
        const float index = instance->i_imageindex;
        const int frame = index >= 0.0f && index < 2147483648.0f ? int(index) : int(std::floor(index));
        const int f = uint32_t(frame) < uint32_t(sprite->m_numFrames) ? frame : sprite->FrameIndex(frame);
        const float x = instance->i_x, y = instance->i_y;
        const float r = float(sprite->m_radius);
        if (!m_cullBypass && Outside(x, y, r)) {
            if (m_outsideShows < 0) m_outsideShows = SpriteDraw_OutsideCullShows() ? 1 : 0;
            if (!m_outsideShows) return true;
        }
        const QKTPageEntry* entry = sprite->PageEntryInRange(f);
        if (!entry) return false;
        const float originX = float(sprite->m_xorigin), originY = float(sprite->m_yorigin);
        if (!m_quads.Draw(*entry, x - originX, y - originY)) return false;
        // The key of Again: what led here from the instance's fields.
        // The index's frame is kept as the range of indices that round down
        // to it (whole numbers up to 2^24 are floats exactly).
        if (frame > -(1 << 24) && frame < (1 << 24) && m_quads.KeptEntry() == entry) {
            m_keyObject = instance->i_object;
            m_keySprite = m_spriteIndex;
            m_keyFrameLow = float(frame);
            m_keyFrameHigh = float(frame + 1);
            m_keyRadius = r;
            m_keyOriginX = originX, m_keyOriginY = originY;
        } else {
            m_keyObject = kNoObject;
        }
        return true;
    }

    GRPlainQuadRun m_quads;
    bool m_running = false;
    bool m_cullBypass = false;
    int m_outsideShows = -1;  // unknown until an instance lies outside
    float m_cullLeft = 0.0f, m_cullTop = 0.0f, m_cullRight = 0.0f, m_cullBottom = 0.0f;
    int32_t m_spriteIndex = -1;
    const CSprite* m_sprite = nullptr;
    // The key of Again: the object (it has no Draw handler), the sprite
    // index, the indices of the frame, and what the quad's place
    // and the cull test take from the sprite.  No object while there is
    // none (none is kept across anything that may change what it stands
    // for: Start, Interrupt, a quad of another entry).
    static inline CObjectType* const kNoObject = reinterpret_cast<CObjectType*>(uintptr_t(1));
    CObjectType* m_keyObject = kNoObject;
    int32_t m_keySprite = -1;
    float m_keyFrameLow = 0.0f, m_keyFrameHigh = 0.0f;
    float m_keyRadius = 0.0f;
    float m_keyOriginX = 0.0f, m_keyOriginY = 0.0f;
};

float LegacyDepth(float depth) { return std::min(depth, 11000.0f); }

// The instance of an instance element (its pointer while attached).
CInstance* ElementInstance(CLayerElement* element)
{
    auto* e = static_cast<CLayerInstanceElement*>(element);
    return e->m_pInstance ? e->m_pInstance : InstanceIdMap.Find(e->m_instanceID);
}

// A rectangle from (x1, y1) to (x2, y2), corners in any order, misses the
// view rectangle.
bool Outside(const GRViewRect& rect, float x1, float y1, float x2, float y2)
{
    const float left = std::min(x1, x2), right = std::max(x1, x2);
    const float top = std::min(y1, y2), bottom = std::max(y1, y2);
    return left > float(rect.right) || top > float(rect.bottom) || right < float(rect.left) ||
           bottom < float(rect.top);
}

void DrawLegacyBackgrounds(const CRoom* room, const GRViewRect& rect, bool foreground)
{
    for (const CRoomBackground* b : room->m_pBackgrounds) {
        if (!b || !b->visible || b->foreground != foreground) continue;
        CBackground* background = Background_Get(b->index);
        if (!background) continue;
        background->DrawTiled(b->x, b->y, b->xscale, b->yscale, b->htiled, b->vtiled, float(rect.left),
                              float(rect.top), float(rect.right - rect.left), float(rect.bottom - rect.top), b->blend,
                              b->alpha);
    }
}

void DrawRoomTile(const GRViewRect& rect, const CRoomTile& tile)
{
    CBackground* background = Background_Get(tile.index);
    if (!background) return;
    if (Outside(rect, tile.x, tile.y, tile.x + float(tile.w) * tile.xscale, tile.y + float(tile.h) * tile.yscale))
        return;
    background->DrawPart(float(tile.xo), float(tile.yo), float(tile.w), float(tile.h), tile.x, tile.y, tile.xscale,
                         tile.yscale, tile.blend, tile.alpha);
}

// The previous instance of the active list that is valid for drawing.
CInstance* PreviousDrawable(CInstance* instance)
{
    while (instance && !DrawValid(instance)) instance = instance->i_active_prev;
    return instance;
}

// Whether the instance's object (or an ancestor) has the handler: through
// the kept bits for the draw stage's own events.
bool HasDrawHandler(CInstance* instance, int type, int number, int slot)
{
    if (slot >= 0) return (Object_DrawHandlers(instance->i_object) >> slot) & 1u;
    return Object_HasEvent(instance->i_object, type, number);
}

// Raises the event on one instance when its object has a handler, clearing
// first when that is still to be done.
void PerformDrawEvent(CInstance* instance, int type, int number, int slot, bool* clearPending)
{
    if (!DrawValid(instance) || !HasDrawHandler(instance, type, number, slot)) return;
    if (*clearPending) {
        ClearWindow(WindowColourWord());
        *clearPending = false;
    }
    PerformEventForInstance(instance, instance, type, number);
}

// The pass of a draw event over the active list, from `instance` towards
// the first (highest depth first); each instance's predecessor is read
// before its handler runs.
void PerformDrawEventFrom(CInstance* instance, int type, int number, int slot, bool* clearPending)
{
    while (instance) {
        CInstance* previous = instance->i_active_prev;
        PerformDrawEvent(instance, type, number, slot, clearPending);
        instance = previous;
    }
}

// The same pass through the room's list of that event: only the instances
// that have the handler, unless a handler changes the active list, after
// which the pass goes on along the active list itself.
void PerformListedDrawEvent(CRoom* room, int type, int number, int slot, bool* clearPending)
{
    const std::vector<RoomDrawEntry>& list = RoomDrawLists_Get(room, slot);
    const uint64_t version = g_InstanceOrderVersion;
    for (size_t i = list.size(); i-- > 0;) {
        CInstance* instance = list[i].instance;
        CInstance* previous = instance->i_active_prev;
        PerformDrawEvent(instance, type, number, slot, clearPending);
        if (g_InstanceOrderVersion != version) {
            PerformDrawEventFrom(previous, type, number, slot, clearPending);
            return;
        }
    }
}

}  // namespace

int Room_DrawCount() { return g_drawCount; }
void Room_DrawPlainSpritesDirectly(bool on) { g_directSprites = on; }

// --- Draw events ----------------------------------------------------------------------------------

namespace {

// The pass of DrawEvent_PerformClearing, once it may run a handler.
[[gnu::noinline]] bool PerformClearingPass(CRoom* room, int type, int number, int slot, bool clear)
{
    bool clearPending = clear;
    if (room->m_Layers.m_Count > 0) {
        for (CLayer* layer = room->m_Layers.m_pLast; layer; layer = layer->m_pPrev) {
            if (!layer->m_visible) continue;
            Shader_SetIfValid(layer->m_shaderID);
            Layer_RunScript(layer->m_id, layer->m_beginScript, type, number);
            // No type has the handler (asked again for every layer: a layer
            // script may change the handlers): no instance can run it.
            const bool none = slot >= 0 && !((Object_AnyDrawHandlers() >> slot) & 1u);
            for (CLayerElement* e = none ? nullptr : layer->m_elements.m_pFirst; e; e = e->m_pNext)
                if (e->m_type == LAYER_ELEMENT_INSTANCE)
                    PerformDrawEvent(ElementInstance(e), type, number, slot, &clearPending);
            Layer_RunScript(layer->m_id, layer->m_endScript, type, number);
            Shader_ResetIfValid(layer->m_shaderID);
        }
    } else if (slot >= 0) {
        PerformListedDrawEvent(room, type, number, slot, &clearPending);
    } else {
        PerformDrawEventFrom(room->m_Active.last, type, number, slot, &clearPending);
    }
    return clear && !clearPending;
}

}  // namespace

bool DrawEvent_PerformClearing(const GRViewRect& rect, int type, int number, bool clear)
{
    SetCurrentRect(rect);
    CRoom* room = Run_Room;
    if (!room) return false;
    const int slot = type == kEventDraw ? Event_DrawSlot(number) : -1;
    // Without layers (whose scripts run whatever the instances have) and
    // with no type that has the handler, no instance can run it: nothing is
    // drawn, so nothing is cleared either.
    if (room->m_Layers.m_Count == 0 && slot >= 0 && !((Object_AnyDrawHandlers() >> slot) & 1u)) return false;
    return PerformClearingPass(room, type, number, slot, clear);
}

void DrawEvent_Perform(const GRViewRect& rect, int type, int number)
{
    DrawEvent_PerformClearing(rect, type, number, false);
}

void Layer_RunScript(int32_t layerId, int32_t script, int type, int number)
{
    if (script == -1) return;
    CInstance* self = g_ObjectMode ? g_pGlobal : g_LayerScriptInstance;
    if (!self) return;
    CurrentEventScope event(layerId, type, number);
    RValue result = RValue_MakeUndefined();
    Script_Execute(script, self, self, 0, &result, nullptr);
    RValue_Free(&result);
}

void Shader_SetIfValid(int32_t shader)
{
    if (shader == -1) return;
    Shader_SetCurrent(Shader_Get(shader));
    Shader_Apply();
}

void Shader_ResetIfValid(int32_t shader)
{
    if (shader == -1) return;
    Shader_SetCurrent(nullptr);
    Shader_Apply();
}

// --- Room content ---------------------------------------------------------------------------------

void DrawTheRoom(const GRViewRect& rect)
{
    const bool profiling = Profiling();
    if (profiling) Profiler_BeginSample(kProfilerEngine, kZoneDrawView);
    SetCurrentRect(rect);
    CRoom* room = Run_Room;
    if (room) {
        if (room->m_showColour)
            GR_D3D_Clear(room->m_colour | 0xFF000000u, 1.0f, 0, 7);
        else if (g_LayerMode || GR_3D_IsEnabled())
            GR_D3D_Clear(0, 1.0f, 0, 6);
        DrawEvent_Perform(rect, kEventDraw, kDrawBegin);
        if (room->m_Layers.m_Count > 0) {
            Room_DrawLayers(rect);
        } else {
            GR_3D_SetDepth(12000.0f);
            DrawLegacyBackgrounds(room, rect, false);
            const bool tiles = room->m_tileCount > 0;
            const bool particles = ParticleSystem_HighestDepth() > -1e9f;
            const bool instances = room->m_Active.count > 0;
            if (tiles || !instances)
                Room_DrawMerged(rect);
            else if (particles)
                Room_DrawInstancesAndParticles(rect);
            else
                Room_DrawInstances(rect);
            GR_3D_SetDepth(-12000.0f);
            DrawLegacyBackgrounds(room, rect, true);
            GR_3D_SetDepth(-13000.0f);
        }
        DrawEvent_Perform(rect, kEventDraw, kDrawEnd);
    }
    if (profiling) Profiler_EndSample();
}

void Room_DrawInstances(const GRViewRect&)
{
    CRoom* room = Run_Room;
    if (!room) return;
    ActiveOrderWalk walk(room, false, true);
    ActiveOrderCursor order = walk.Cursor();
    InstanceDrawPass pass;
    for (CInstance* instance = room->m_Active.last; instance;) {
        // Runs of instances drawn as the one before them, taken straight
        // from the kept order (they run no game code).
        if (pass.CanDrawAgain() && pass.HasTheKey(instance) && order.InStep()) {
            InstanceDrawPass::Again again(pass);
            instance = order.VisitInStep([&again](CInstance* i) { return !DrawValid(i) || again.Draw(i); });
            if (!instance) break;
        }
        CInstance* previous = order.Visit(instance);
        if (DrawValid(instance)) {
            if (GR_3D_IsEnabled()) {
                pass.Interrupt();
                GR_3D_SetDepth(LegacyDepth(instance->i_depth));
            }
            pass.Draw(instance);
        }
        instance = previous;
    }
}

void Room_DrawInstancesAndParticles(const GRViewRect&)
{
    CRoom* room = Run_Room;
    if (!room) return;
    float particles = ParticleSystem_HighestDepth();
    auto drawParticles = [&](float depth) {
        if (GR_3D_IsEnabled()) GR_3D_SetDepth(LegacyDepth(depth));
        ParticleSystem_DrawAtDepth(depth);
    };
    ActiveOrderWalk walk(room, false, true);
    ActiveOrderCursor order = walk.Cursor();
    InstanceDrawPass pass;
    for (CInstance* instance = room->m_Active.last; instance;) {
        CInstance* previous = order.Visit(instance);
        if (DrawValid(instance)) {
            while (particles > kParticlesNone && particles > instance->i_depth) {
                pass.Interrupt();
                drawParticles(particles);
                particles = ParticleSystem_NextDepth(particles);
            }
            if (GR_3D_IsEnabled()) {
                pass.Interrupt();
                GR_3D_SetDepth(LegacyDepth(instance->i_depth));
            }
            pass.Draw(instance);
        }
        instance = previous;
    }
    pass.Interrupt();
    while (particles > kParticlesNone) {
        drawParticles(particles);
        particles = ParticleSystem_NextDepth(particles);
    }
}

void Room_DrawMerged(const GRViewRect& rect)
{
    CRoom* room = Run_Room;
    if (!room) return;
    CInstance* instance = PreviousDrawable(room->m_Active.last);
    int tile = 0;
    auto nextTile = [room](int i) {
        while (i < room->m_tileCount && !room->m_pTiles[i].visible) ++i;
        return i;
    };
    tile = nextTile(tile);
    float particles = ParticleSystem_HighestDepth();
    for (;;) {
        const bool haveInstance = instance != nullptr;
        const bool haveTile = tile < room->m_tileCount;
        const bool haveParticles = particles > kParticlesNone;
        if (!haveInstance && !haveTile && !haveParticles) break;
        const float di = haveInstance ? instance->i_depth : -INFINITY;
        const float dt = haveTile ? room->m_pTiles[tile].depth : -INFINITY;
        const float dp = haveParticles ? particles : -INFINITY;
        // The greatest depth goes first; on equal depths an instance, then
        // particles, then a tile.
        if (haveInstance && di >= dp && di >= dt) {
            CInstance* previous = PreviousDrawable(instance->i_active_prev);
            GR_3D_SetDepth(LegacyDepth(di));
            DrawInstance(instance);
            instance = previous;
        } else if (haveParticles && dp >= dt) {
            GR_3D_SetDepth(LegacyDepth(dp));
            ParticleSystem_DrawAtDepth(dp);
            particles = ParticleSystem_NextDepth(particles);
        } else {
            GR_3D_SetDepth(LegacyDepth(dt));
            DrawRoomTile(rect, room->m_pTiles[tile]);
            tile = nextTile(tile + 1);
        }
    }
    GR_Batch_Flush();
}

// --- Layers ---------------------------------------------------------------------------------------

void Room_DrawLayers(const GRViewRect& rect)
{
    CRoom* room = Run_Room;
    if (!room) return;
    for (CLayer* layer = room->m_Layers.m_pLast; layer; layer = layer->m_pPrev) {
        if (!layer->m_visible) continue;
        GR_3D_SetDepth(float(g_LayerDrawDepthForced ? g_LayerForcedDepth : layer->m_depth));
        Shader_SetIfValid(layer->m_shaderID);
        Layer_RunScript(layer->m_id, layer->m_beginScript, kEventDraw, kDrawNormal);
        for (CLayerElement* e = layer->m_elements.m_pFirst; e; e = e->m_pNext) {
            switch (e->m_type) {
            case LAYER_ELEMENT_BACKGROUND: Layer_DrawBackground(rect, layer, e); break;
            case LAYER_ELEMENT_INSTANCE: Layer_DrawInstance(rect, layer, e); break;
            case LAYER_ELEMENT_OLD_TILEMAP: Layer_DrawOldTilemap(rect, layer, e); break;
            case LAYER_ELEMENT_SPRITE: Layer_DrawSprite(layer, e); break;
            case LAYER_ELEMENT_TILEMAP:
                Tilemap_Draw(rect, layer, static_cast<CLayerTilemapElement*>(e), 0.0f, 0.0f, 0.0f);
                break;
            case LAYER_ELEMENT_PARTICLE: Layer_DrawParticleSystem(e); break;
            case LAYER_ELEMENT_TILE: Layer_DrawTile(rect, layer, e); break;
            default: break;
            }
        }
        Layer_RunScript(layer->m_id, layer->m_endScript, kEventDraw, kDrawNormal);
        Shader_ResetIfValid(layer->m_shaderID);
    }
    GR_Batch_Flush();
}

void Layer_DrawBackground(const GRViewRect& rect, CLayer* layer, CLayerElement* element)
{
    const CLayerBackgroundData* b = static_cast<CLayerBackgroundElement*>(element)->m_pBackground;
    if (!b || !b->visible) return;
    if (CSprite* sprite = Sprite_Get(b->spriteIndex)) {
        sprite->DrawTiled(int(b->imageIndex), layer->m_xoffset, layer->m_yoffset, b->xscale, b->yscale, b->htiled,
                          b->vtiled, float(rect.left), float(rect.top), float(rect.right - rect.left),
                          float(rect.bottom - rect.top), b->blend, b->alpha);
        return;
    }
    // No sprite: the whole target in the blend colour and alpha.
    Matrix44 world, view, projection, identity;
    GR_Matrix_Get(MATRIX_WORLD, world);
    GR_Matrix_Get(MATRIX_VIEW, view);
    GR_Matrix_Get(MATRIX_PROJECTION, projection);
    Matrix44_Identity(identity);
    GR_Matrix_Set(MATRIX_WORLD, identity);
    GR_Matrix_Set(MATRIX_VIEW, identity);
    GR_Matrix_Set(MATRIX_PROJECTION, identity);
    g_RenderStateManager.Push();
    g_RenderStateManager.SetRenderState(RS_CULLMODE, 0);
    const uint32_t alpha = uint32_t(std::clamp(b->alpha * 255.0f, 0.0f, 255.0f));
    const uint32_t colour = (b->blend & 0xFFFFFFu) | alpha << 24;
    auto* v = static_cast<SVertexTextured*>(
        GR_Batch_AllocVerts(PR_TRIANGLESTRIP, g_Device.blankTexture, VERTEX_STRIDE_TEXTURED, 4));
    if (v) {
        const float z = GR_3D_GetDepth();
        v[0] = {-1.0f, -1.0f, z, colour, 0.0f, 0.0f};
        v[1] = {-1.0f, 1.0f, z, colour, 0.0f, 0.0f};
        v[2] = {1.0f, -1.0f, z, colour, 0.0f, 0.0f};
        v[3] = {1.0f, 1.0f, z, colour, 0.0f, 0.0f};
    }
    GR_Matrix_Set(MATRIX_WORLD, world);
    GR_Matrix_Set(MATRIX_VIEW, view);
    GR_Matrix_Set(MATRIX_PROJECTION, projection);
    GR_Batch_Flush();
    g_RenderStateManager.Pop();
}

void Layer_DrawInstance(const GRViewRect&, CLayer*, CLayerElement* element)
{
    CInstance* instance = ElementInstance(element);
    if (DrawValid(instance)) DrawInstance(instance);
}

void Layer_DrawOldTilemap(const GRViewRect& rect, CLayer* layer, CLayerElement* element)
{
    // The run-time tiles of the element's set-up (none before it).
    const auto* e = static_cast<CLayerOldTilemapElement*>(element);
    for (const CLayerTileBlock* block = e->m_blocks.m_pFirst; block; block = block->m_pNext) {
        for (int32_t i = 0; i < block->m_used && i < LAYER_TILE_BLOCK_SIZE; ++i) {
            const CRoomTile& t = block->m_tiles[i];
            if (!t.visible) continue;
            CSprite* sprite = Sprite_Get(t.index);
            if (!sprite) continue;
            const float x = layer->m_xoffset + t.x, y = layer->m_yoffset + t.y;
            if (Outside(rect, x, y, x + float(t.w) * t.xscale, y + float(t.h) * t.yscale)) continue;
            sprite->DrawPart(0, float(t.xo), float(t.yo), float(t.w), float(t.h), x, y, t.xscale, t.yscale, t.blend,
                             t.alpha);
        }
    }
}

void Layer_DrawSprite(CLayer* layer, CLayerElement* element)
{
    const auto* e = static_cast<CLayerSpriteElement*>(element);
    CSprite* sprite = Sprite_Get(e->m_spriteIndex);
    if (!sprite) return;
    SpriteDraw(sprite, int(e->m_imageIndex), layer->m_xoffset + e->m_x, layer->m_yoffset + e->m_y, e->m_xscale,
               e->m_yscale, e->m_angle, e->m_blend, e->m_alpha);
}

void Layer_DrawParticleSystem(CLayerElement* element)
{
    ParticleSystem_DrawAutomatic(static_cast<CLayerParticleElement*>(element)->m_systemID);
}

void Layer_DrawTile(const GRViewRect& rect, CLayer* layer, CLayerElement* element)
{
    const auto* e = static_cast<CLayerTileElement*>(element);
    if (!e->m_visible) return;
    CSprite* sprite = Sprite_Get(e->m_index);
    if (!sprite) return;
    const float x = e->m_x + layer->m_xoffset, y = e->m_y + layer->m_yoffset;
    if (Outside(rect, x, y, x + float(e->m_w) * e->m_xscale, y + float(e->m_h) * e->m_yscale)) return;
    sprite->DrawPart(0, float(e->m_xo), float(e->m_yo), float(e->m_w), float(e->m_h), x, y, e->m_xscale,
                     e->m_yscale, e->m_blend, e->m_alpha);
}

// --- Tile sets ------------------------------------------------------------------------------------

TilesetTextureInfo Tileset_GetTextureInfo(const CBackground* tileset)
{
    TilesetTextureInfo info{};
    info.scaleX = info.scaleY = 1.0f;
    if (!tileset) return info;
    const float hb = float(tileset->m_tileHBorder), vb = float(tileset->m_tileVBorder);
    const float tw = float(tileset->m_tileWidth), th = float(tileset->m_tileHeight);
    if (const QKTPageEntry* e = tileset->m_pPageEntry) {
        const GRTexture* page = GR_Texture_Get(e->texture);
        if (!page || !page->texture) return info;
        info.texture = page->texture;
        const bool trimmed = e->trimX != 0 || e->trimY != 0 || e->cropWidth != e->fullWidth ||
                             e->cropHeight != e->fullHeight;
        if (trimmed) {
            info.scaleX = e->fullWidth ? float(e->width) / float(e->fullWidth) : 1.0f;
            info.scaleY = e->fullHeight ? float(e->height) / float(e->fullHeight) : 1.0f;
            info.simple = false;
            return info;
        }
        info.scaleX = e->cropWidth ? float(e->width) / float(e->cropWidth) : 1.0f;
        info.scaleY = e->cropHeight ? float(e->height) / float(e->cropHeight) : 1.0f;
        const float tu = page->texelWidth, tv = page->texelHeight;
        info.tileU = tw * tu * info.scaleX;
        info.tileV = th * tv * info.scaleY;
        info.uOrigin = float(e->x) * tu + hb * tu * info.scaleX;
        info.vOrigin = float(e->y) * tv + vb * tv * info.scaleY;
        info.strideU = 2.0f * hb * tu * info.scaleX + info.tileU;
        info.strideV = 2.0f * vb * tv * info.scaleY + info.tileV;
        info.simple = true;
        return info;
    }
    const GRTexture* own = GR_Texture_Get(tileset->m_textureId);
    if (!own || !own->texture) return info;
    info.texture = own->texture;
    const float w = 1.0f / own->texelWidth, h = 1.0f / own->texelHeight;
    info.uOrigin = hb / w;
    info.vOrigin = vb / h;
    info.tileU = tw / w;
    info.tileV = th / h;
    info.strideU = 2.0f * hb / w + info.tileU;
    info.strideV = 2.0f * vb / h + info.tileV;
    info.simple = true;
    return info;
}

namespace {

constexpr uint32_t kTileIndexMask = 0x7FFFF;
constexpr uint32_t kTileMirror = 1u << 28, kTileFlip = 1u << 29, kTileRotate = 1u << 30;

// The tile image of a tile index at a frame (0: nothing), inside the table.
int32_t TileImage(const CBackground* tileset, uint32_t index, int32_t frame)
{
    if (!tileset->m_pFrameTable || tileset->m_framesPerTile <= 0) return 0;
    if (int64_t(index) >= int64_t(tileset->m_tileCount)) return 0;
    const int32_t frames = tileset->m_framesPerTile;
    const int32_t f = ((frame % frames) + frames) % frames;
    return tileset->m_pFrameTable[int64_t(index) * frames + f];
}

void WriteTile(SVertexTextured* v, const TilesetTextureInfo& info, int32_t columns, int32_t image, uint32_t word,
               float x0, float y0, float x1, float y1, float z)
{
    float ua = float(image % columns) * info.strideU + info.uOrigin, ub = ua + info.tileU;
    float va = float(image / columns) * info.strideV + info.vOrigin, vb = va + info.tileV;
    if (word & kTileMirror) std::swap(ua, ub);
    if (word & kTileFlip) std::swap(va, vb);
    const float px[6] = {x0, x1, x0, x0, x1, x1};
    const float py[6] = {y0, y0, y1, y1, y0, y1};
    float us[6], vs[6];
    if (word & kTileRotate) {
        const float u[6] = {ua, ua, ub, ub, ua, ub}, w[6] = {vb, va, vb, vb, va, va};
        std::copy(u, u + 6, us), std::copy(w, w + 6, vs);
    } else {
        const float u[6] = {ua, ub, ua, ua, ub, ub}, w[6] = {va, va, vb, vb, va, vb};
        std::copy(u, u + 6, us), std::copy(w, w + 6, vs);
    }
    for (int i = 0; i < 6; ++i) v[i] = {px[i], py[i], z, 0xFFFFFFFFu, us[i], vs[i]};
}

void DrawGeneralTile(CBackground* tileset, const TilesetTextureInfo& info, int32_t image, uint32_t word, float x,
                     float y)
{
    const int32_t columns = tileset->m_tileColumns;
    const float tw = float(tileset->m_tileWidth), th = float(tileset->m_tileHeight);
    const float hb = float(tileset->m_tileHBorder), vb = float(tileset->m_tileVBorder);
    const bool mirror = word & kTileMirror, flip = word & kTileFlip, rotate = word & kTileRotate;
    const float sx = float(image % columns) * (2.0f * hb + tw) + hb;
    const float sy = float(image / columns) * (2.0f * vb + th) + vb;
    float dx, dy;
    if (!rotate)
        dx = mirror ? tw : 0.0f, dy = flip ? th : 0.0f;
    else
        dx = flip ? 0.0f : th, dy = mirror ? tw : 0.0f;
    tileset->DrawGeneral(sx * info.scaleX, sy * info.scaleY, tw * info.scaleX, th * info.scaleY, x + dx, y + dy,
                         (mirror ? -1.0f : 1.0f) / info.scaleX, (flip ? -1.0f : 1.0f) / info.scaleY,
                         rotate ? -90.0f : 0.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 1.0f);
}

}  // namespace

void Tilemap_Draw(const GRViewRect& rect, CLayer* layer, CLayerTilemapElement* tilemap, float x, float y,
                  float depth)
{
    if (!tilemap || !tilemap->m_pTiles) return;
    CBackground* tileset = Background_Get(tilemap->m_backgroundIndex);
    const TilesetTextureInfo info = Tileset_GetTextureInfo(tileset);
    if (!tileset || !info.texture) return;
    const int32_t columns = tileset->m_tileColumns, tw = tileset->m_tileWidth, th = tileset->m_tileHeight;
    if (columns <= 0 || tw <= 0 || th <= 0) return;
    float ox = x, oy = y, z = depth;
    if (layer) {
        ox = tilemap->m_x + layer->m_xoffset;
        oy = tilemap->m_y + layer->m_yoffset;
        z = GR_3D_GetDepth();
    }
    const uint32_t mask = tilemap->m_mask & g_LayerTileMask;
    const int32_t mapW = tilemap->m_mapWidth, mapH = tilemap->m_mapHeight;
    if (mapW <= 0 || mapH <= 0) return;

    if (!info.simple) {
        for (int32_t r = 0; r < mapH; ++r) {
            for (int32_t c = 0; c < mapW; ++c) {
                const uint32_t word = tilemap->m_pTiles[int64_t(r) * mapW + c] & mask;
                const uint32_t index = word & kTileIndexMask;
                if (index == 0) continue;
                const int32_t image = TileImage(tileset, index, tilemap->m_animationFrame);
                if (image == 0) continue;
                DrawGeneralTile(tileset, info, image, word, ox + float(c * tw), oy + float(r * th));
            }
        }
        return;
    }

    const int32_t originX = Real_TruncInt32(ox), originY = Real_TruncInt32(oy);
    const int32_t c0 = std::max(0, (rect.left - originX) / tw);
    const int32_t c1 = std::min((tw + rect.right - originX) / tw, mapW);
    const int32_t r0 = std::max(0, (rect.top - originY) / th);
    const int32_t r1 = std::min((th + rect.bottom - originY) / th, mapH);
    if (r0 >= r1 || c0 >= c1) return;
    const int32_t chunkMax = GR_Batch_GetMaxVerts() / 6;
    int64_t remaining = int64_t(r1 - r0) * int64_t(c1 - c0);
    SVertexTextured* v = nullptr;
    int32_t space = 0;
    for (int32_t r = r0; r < r1; ++r) {
        for (int32_t c = c0; c < c1; ++c, --remaining) {
            const uint32_t word = tilemap->m_pTiles[int64_t(r) * mapW + c] & mask;
            const uint32_t index = word & kTileIndexMask;
            if (index == 0) continue;
            const int32_t image = TileImage(tileset, index, tilemap->m_animationFrame);
            if (image == 0) continue;
            if (space == 0) {
                const int32_t tiles = int32_t(std::min<int64_t>(chunkMax, remaining));
                v = static_cast<SVertexTextured*>(
                    GR_Batch_AllocVerts(PR_TRIANGLELIST, info.texture, VERTEX_STRIDE_TEXTURED, 6 * tiles));
                if (!v) return;
                space = tiles;
            }
            const float x0 = ox + float(c * tw), y0 = oy + float(r * th);
            WriteTile(v, info, columns, image, word, x0, y0, x0 + float(tw), y0 + float(th), z);
            v += 6;
            --space;
        }
    }
    if (space > 0) GR_Batch_ReturnVerts(6 * space);
}

void Tile_Draw(const GRViewRect&, CBackground* tileset, uint32_t tile, int32_t frame, float x, float y, float depth)
{
    const TilesetTextureInfo info = Tileset_GetTextureInfo(tileset);
    if (!tileset || !info.texture) return;
    const int32_t columns = tileset->m_tileColumns;
    if (columns <= 0 || tileset->m_tileWidth <= 0 || tileset->m_tileHeight <= 0) return;
    const uint32_t word = tile & g_LayerTileMask;
    const uint32_t index = word & kTileIndexMask;
    if (index == 0) return;
    // A negative frame wraps into the tile's frames instead of reading before
    // the tile's entries in the frame table.
    const int32_t image = TileImage(tileset, index, frame);
    if (image == 0) return;
    if (!info.simple) {
        DrawGeneralTile(tileset, info, image, word, x, y);
        return;
    }
    auto* v = static_cast<SVertexTextured*>(
        GR_Batch_AllocVerts(PR_TRIANGLELIST, info.texture, VERTEX_STRIDE_TEXTURED, 6));
    if (!v) return;
    WriteTile(v, info, columns, image, word, x, y, x + float(tileset->m_tileWidth), y + float(tileset->m_tileHeight),
              depth);
}

void Room_ScrollBackgrounds(CRoom* room)
{
    if (!room) return;
    for (CRoomBackground* b : room->m_pBackgrounds) {
        if (!b) continue;
        b->x += b->hspeed;
        b->y += b->vspeed;
    }
}

// --- Views ----------------------------------------------------------------------------------------

namespace {

// The first instance a view follows, or null.
CInstance* FollowedBy(int32_t object)
{
    if (object > 99999) {
        CInstance* instance = InstanceIdMap.Find(object);
        return instance && !instance->i_marked && !instance->i_deactivated ? instance : nullptr;
    }
    const CObjectType* type = Object_Get(object);
    if (!type) return nullptr;
    for (ObjectInstanceNode* n = type->m_instances.head; n; n = n->next)
        if (n->instance && !n->instance->i_marked && !n->instance->i_deactivated) return n->instance;
    return nullptr;
}

void FollowObject(const CRoom* room, CView* view)
{
    if (view->index < 0) return;
    CInstance* instance = FollowedBy(view->index);
    if (!instance) return;
    if (instance->i_bbox_dirty) instance->Compute_BoundingBox(true);
    auto target = [](float f, float border, float position, float size) {
        if (size <= 2.0f * border) return f - size / 2.0f;
        if (position > f - border) return f - border;
        if (f + border > position + size) return f + border - size;
        return position;
    };
    auto clamp = [](float t, float roomSize, float size) {
        return roomSize < size + std::max(t, 0.0f) ? roomSize - size : std::max(t, 0.0f);
    };
    auto limit = [](float to, float from, int32_t speed) {
        if (speed < 0) return to;
        const float s = float(speed);
        if (to - from < -s) return from - s;
        if (to - from > s) return from + s;
        return to;
    };
    const float ix = std::floor(instance->i_x), iy = std::floor(instance->i_y);
    float x = target(ix, float(view->hborder), view->xview, view->wview);
    float y = target(iy, float(view->vborder), view->yview, view->hview);
    x = clamp(x, float(room->m_width), view->wview);
    y = clamp(y, float(room->m_height), view->hview);
    view->xview = limit(x, view->xview, view->hspeed);
    view->yview = limit(y, view->yview, view->vspeed);
}

}  // namespace

void Room_UpdateViews()
{
    CRoom* room = Run_Room;
    if (!room) return;
    if (!room->m_enableViews) {
        // Without views the map is cleared; with no entry in use it already is.
        if (ViewMap_UsedCount() != 0)
            for (int i = 0; i < ROOM_VIEW_COUNT; ++i) ViewMap_Clear(i);
        return;
    }
    for (CView* view : room->m_pViews) {
        if (!view || !view->visible) continue;
        if (g_LayerMode) {
            if (CCamera* camera = g_CameraManager.GetCamera(view->cameraId)) camera->Update();
        } else {
            FollowObject(room, view);
        }
    }
    float left = 999999.0f, right = -999999.0f, top = 999999.0f, bottom = -999999.0f;
    bool anyVisible = false;
    for (int i = 0; i < ROOM_VIEW_COUNT; ++i) {
        ViewMap_Clear(i);
        const CView* view = room->m_pViews[i];
        if (!view || !view->visible) continue;
        anyVisible = true;
        ViewMap_Set(i, float(view->xport), float(view->yport), float(view->wport), float(view->hport), view->xview,
                    view->yview, view->wview, view->hview, view->angle, view->surfaceId, view->cameraId);
        left = std::min(left, float(view->xport));
        right = std::max(right, float(view->xport) + float(view->wport));
        top = std::min(top, float(view->yport));
        bottom = std::max(bottom, float(view->yport) + float(view->hport));
    }
    // Views enabled but none visible (or ports of no extent) leave no area
    // to scale to: the scales stay 1 instead of becoming meaningless.
    g_DisplayScaleX = anyVisible && right > left ? float(g_ApplicationSurfaceWidth) / (right - left) : 1.0f;
    g_DisplayScaleY = anyVisible && bottom > top ? float(g_ApplicationSurfaceHeight) / (bottom - top) : 1.0f;
}

void View_SetDrawArea(float x, float y, float width, float height, float angle)
{
    CCamera* camera = g_CameraManager.GetCamera(g_DefaultCameraId);
    if (!camera) return;
    if (camera->IsAxisAligned()) {
        camera->m_viewX = x, camera->m_viewY = y, camera->m_viewWidth = width, camera->m_viewHeight = height;
        camera->m_angle = angle;
        camera->BuildOrthoView(x + width / 2.0f, y + height / 2.0f);
        camera->Apply();
    } else {
        const float cx = x + width / 2.0f, cy = y + height / 2.0f;
        const float a = -angle * GR_DEG_TO_RAD;
        const float eye[3] = {cx, cy, -width}, at[3] = {cx, cy, 0.0f}, up[3] = {sinf(a), cosf(a), 0.0f};
        Matrix44 view, projection;
        Matrix44_BuildLookAt(view, eye, at, up);
        Matrix44_BuildPerspective(projection, 1.0f, -height / width, 1.0f, 32000.0f);
        camera->SetViewMat(view);
        camera->SetProjMat(projection);
        camera->Apply();
        g_Device.viewX = x, g_Device.viewY = y, g_Device.viewW = width, g_Device.viewH = height;
        g_Device.viewAngle = angle;
        GR_View_SetBounds(x, y, width, height, angle);
    }
    g_CameraManager.SetActiveCamera(g_DefaultCameraId);
    camera->Apply();
}

void Room_ApplyDisplaySize()
{
    const CRoom* room = Run_Room;
    if (!room) return;
    int32_t width = room->m_width, height = room->m_height;
    if (room->m_enableViews) {
        width = height = 8;
        // A port's place and size may hold anything (a loaded save's): their
        // sum is taken wide and held to what an int holds.
        auto edge = [](int32_t at, int32_t size) {
            return int32_t(std::min<int64_t>(int64_t(at) + size, INT32_MAX));
        };
        for (const CView* view : room->m_pViews) {
            if (!view || !view->visible) continue;
            width = std::max(width, edge(view->xport, view->wport));
            height = std::max(height, edge(view->yport, view->hport));
        }
    }
    const int dw = GR_Display_GetWidth(), dh = GR_Display_GetHeight();
    if (dw > 0) width = std::min(width, dw);
    if (dh > 0) height = std::min(height, dh);
    int current[2];
    GR_D3D_GetScreenSize(&current[0], &current[1]);
    if (width == current[0] && height == current[1]) return;
    GR_D3D_SetScreenSize(width, height);
}

// --- Window space ---------------------------------------------------------------------------------

namespace {

int g_blits = 0;
bool g_blitAllowed = true;

// Whether the frame's own copy of a surface onto the window can be one blit,
// pixel for pixel, giving what drawing it would: the surface is the size of
// the window and covers all of it unscaled, the states the copy switches off
// are off (blending among them), every colour channel is written and no
// shader is set.  Such a copy replaces every pixel of the window's colour.
GLTexture* WholeCopySource(int32_t surface, float x, float y, float width, float height, bool statesOff)
{
    if (!g_blitAllowed || !g_Device.ready) return nullptr;
    if (!statesOff || x != 0.0f || y != 0.0f) return nullptr;
    const int w = GR_Surface_GetWidth(surface), h = GR_Surface_GetHeight(surface);
    if (float(w) != width || float(h) != height || w != GR_Window_GetWidth() || h != GR_Window_GetHeight())
        return nullptr;
    if (Shader_GetCurrent() || Shader_ChangePending()) return nullptr;
    if (g_RenderStateManager.GetRenderState(RS_COLORWRITEENABLE) != 15) return nullptr;
    const GRTexture* texture = GR_Texture_Get(GR_Surface_GetStoredTexture(surface));
    if (!texture || !texture->texture || texture->texture->Width() != w || texture->texture->Height() != h)
        return nullptr;
    return CanCopyRenderTargetToCurrent(texture->texture) ? texture->texture : nullptr;
}

// The copy itself, after the states were switched off.
bool CopyWhole(GLTexture* source)
{
    // The states switched off just now reach GL first.
    GR_Batch_Flush();
    // A render target holds its picture upside down; the window shows it upright.
    if (!CopyRenderTargetToCurrent(source, g_RenderTargetSign > 0)) return false;
    ++g_blits;
    return true;
}

// The stretched draw of the copy (GR_Surface_DrawStretched) without a
// device, which never draws the batch: the surface's texture is taken as the
// draw takes it (a surface kept in the window's byte order goes back to RGBA)
// and the batch the draw opens is opened, and counted when it is flushed, but
// the quad is not written into it.
void OpenCopyBatchWithoutDevice(int32_t surface, float width, float height)
{
    const GRSurface* s = GR_Surface_Get(surface);
    if (!s || !(width > 0.0f) || !(height > 0.0f) || s->width <= 0 || s->height <= 0) return;
    if (const GRTexture* texture = GR_Texture_GetToDraw(GR_Surface_GetTexture(surface)))
        GR_Batch_AllocVerts(PR_TRIANGLELIST, texture->texture, VERTEX_STRIDE_TEXTURED, 0);
}

// Puts the surface over the window (see ApplicationSurface_Draw).  With a
// window colour, the window is cleared first: depth and stencil always, the
// colour only where the copy does not replace all of it (on software GL a
// clear of the whole window's colour costs about as much as the copy).
void DrawSurfaceOverWindow(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                           bool restoreStates, const uint32_t* clearColour)
{
    GR_Batch_Flush();
    const int texture = GR_Surface_GetStoredTexture(surface);
    if (!GR_Texture_Exists(texture)) {
        if (clearColour) ClearWindow(*clearColour);
        return;
    }
    if (keepAspect) {
        const float sw = float(GR_Surface_GetWidth(surface)), sh = float(GR_Surface_GetHeight(surface));
        if (sw > 0.0f && sh > 0.0f) {
            if (height > width * sh / sw) {
                const float drawn = sh / sw * width;
                y += (height - drawn) / 2.0f;
                height = drawn;
            } else if (width > height * sw / sh) {
                const float drawn = sw / sh * height;
                x += (width - drawn) / 2.0f;
                width = drawn;
            }
        }
    }
    GLTexture* whole = WholeCopySource(surface, x, y, width, height, restoreStates);
    // A clear puts the render states back as they were wanted before the copy
    // switches them off.
    auto clear = [&](uint32_t flags) {
        if (flags == 7)
            ClearWindow(*clearColour);
        else
            GR_D3D_Clear(*clearColour, 1.0f, 0, flags);
        g_RenderStateManager.Apply();
    };
    auto switchStatesOff = [&] {
        if (!restoreStates) return;
        if (!g_Device.ready) {
            // Without a device only the copies these states keep for the
            // shaders change; what would go to OpenGL reaches nothing.
            GRStateCopies& copies = g_StateCopies;
            copies.cullMode = 0;
            copies.lighting = copies.fog = copies.alphaTest = false;
            return;
        }
        for (int state : {RS_CULLMODE, RS_ZENABLE, RS_LIGHTING, RS_FOGENABLE, RS_ALPHABLENDENABLE, RS_ALPHATESTENABLE,
                          RS_STENCILENABLE})
            GR_D3D_SetRenderState(state, 0);
    };
    if (clearColour) clear(whole ? 6 : 7);
    switchStatesOff();
    if (!whole || !CopyWhole(whole)) {
        // Not copied after all: the colour the copy was to replace is cleared.
        if (whole && clearColour) {
            ++g_windowColourClears;
            clear(1);
            switchStatesOff();
        }
        if (g_Device.ready)
            GR_Surface_DrawStretched(surface, x, y, width, height, 0xFFFFFF, 1.0f);
        else
            OpenCopyBatchWithoutDevice(surface, width, height);
    }
    GR_Batch_Flush();
    if (restoreStates) {
        g_ApplicationSurfaceDrawnLeft = Real_TruncInt32(x);
        g_ApplicationSurfaceDrawnRight = Real_TruncInt32(x + width);
        g_ApplicationSurfaceDrawnTop = 0;
        g_ApplicationSurfaceDrawnBottom = GR_Window_GetHeight();
        g_RenderStateManager.ApplyAll();
    }
}

// Whether the Post-Draw pass runs code of a layer (a script, or a shader it
// sets) before or between the instances' handlers.
bool PostDrawRunsLayerCode(const CRoom* room)
{
    for (const CLayer* layer = room->m_Layers.m_pLast; layer; layer = layer->m_pPrev)
        if (layer->m_visible && (layer->m_beginScript != -1 || layer->m_endScript != -1 || layer->m_shaderID != -1))
            return true;
    return false;
}

}  // namespace

int ApplicationSurface_BlitCount() { return g_blits; }
int ApplicationSurface_WindowColourClears() { return g_windowColourClears; }
void ApplicationSurface_AllowBlit(bool allowed) { g_blitAllowed = allowed; }

void ApplicationSurface_Draw(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                             bool restoreStates)
{
    DrawSurfaceOverWindow(surface, x, y, width, height, keepAspect, restoreStates, nullptr);
}

void GUI_BuildTransform(Matrix44* matrix, Matrix44* inverse, float* scaleX, float* scaleY, float* offsetX,
                        float* offsetY)
{
    int x1, y1, x2, y2;
    Application_GetPosition(&x1, &y1, &x2, &y2);
    const float w = float(GR_Window_GetWidth()), h = float(GR_Window_GetHeight());
    float sx, sy, ox, oy;
    if (g_GuiMaximise) {
        sx = g_GuiScaleX, sy = g_GuiScaleY;
        ox = (g_GuiOffsetX == GUI_NO_OFFSET ? 0.0f : g_GuiOffsetX) - std::floor(w / 2.0f);
        oy = (g_GuiOffsetY == GUI_NO_OFFSET ? 0.0f : g_GuiOffsetY) - std::floor(h / 2.0f);
    } else {
        sx = g_GuiWidth > 0 ? float(x2 - x1) / float(g_GuiWidth) : 1.0f;
        sy = g_GuiHeight > 0 ? float(y2 - y1) / float(g_GuiHeight) : 1.0f;
        ox = -std::floor(float(x2 - x1) / 2.0f);
        oy = -std::floor(float(y2 - y1) / 2.0f);
    }
    if (!(sx != 0.0f)) sx = 1.0f;
    if (!(sy != 0.0f)) sy = 1.0f;
    Matrix44_Identity(*matrix);
    matrix->m[0] = sx, matrix->m[5] = sy;
    matrix->m[12] = ox, matrix->m[13] = oy, matrix->m[14] = 1.0f;
    Matrix44_Identity(*inverse);
    inverse->m[0] = 1.0f / sx, inverse->m[5] = 1.0f / sy;
    inverse->m[12] = (-w / 2.0f - ox) / sx;
    inverse->m[13] = (-h / 2.0f - oy) / sy;
    *scaleX = sx, *scaleY = sy, *offsetX = ox, *offsetY = oy;
}

namespace {

// Everything the GUI transform is worked out from.  Every field is four
// bytes, so that two keys compare by their bytes (the floats by their bits).
struct GuiViewKey {
    int32_t x1, y1, x2, y2;  // Application_GetPosition
    int32_t windowWidth, windowHeight;
    int32_t maximise;
    float scaleX, scaleY, offsetX, offsetY;
    int32_t guiWidth, guiHeight;
};
static_assert(sizeof(GuiViewKey) == 13 * 4, "the key has no padding");

// The GUI transform of the frame before, kept with its key: most frames the
// window and the GUI settings stay as they were.
struct KeptGuiView {
    bool valid = false;
    GuiViewKey key{};
    Matrix44 matrix{}, inverse{};
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
KeptGuiView g_keptGuiView;

GuiViewKey CurrentGuiViewKey()
{
    GuiViewKey k;
    Application_GetPosition(&k.x1, &k.y1, &k.x2, &k.y2);
    k.windowWidth = GR_Window_GetWidth();
    k.windowHeight = GR_Window_GetHeight();
    k.maximise = g_GuiMaximise ? 1 : 0;
    k.scaleX = g_GuiScaleX, k.scaleY = g_GuiScaleY;
    k.offsetX = g_GuiOffsetX, k.offsetY = g_GuiOffsetY;
    k.guiWidth = g_GuiWidth, k.guiHeight = g_GuiHeight;
    return k;
}

// The GUI matrix as the view, and the GUI area as the view bounds.
void ApplyGuiView()
{
    const GuiViewKey key = CurrentGuiViewKey();
    KeptGuiView& kept = g_keptGuiView;
    GRDeviceState& d = g_Device;
    if (!kept.valid || memcmp(&key, &kept.key, sizeof key) != 0) {
        float sx, sy, ox, oy;
        GUI_BuildTransform(&kept.matrix, &kept.inverse, &sx, &sy, &ox, &oy);
        const float w = float(key.windowWidth), h = float(key.windowHeight);
        kept.left = Real_TruncInt32(std::floor((-w / 2.0f - ox) / sx));
        kept.top = Real_TruncInt32(std::floor((-h / 2.0f - oy) / sy));
        kept.right = Real_TruncInt32(std::ceil((w / 2.0f - ox) / sx));
        kept.bottom = Real_TruncInt32(std::ceil((h / 2.0f - oy) / sy));
        kept.key = key;
        kept.valid = true;
    }
    g_GuiMatrix = kept.matrix;
    g_GuiInverse = kept.inverse;
    GR_Matrix_Set(MATRIX_VIEW, g_GuiMatrix);
    d.viewLeft = kept.left;
    d.viewTop = kept.top;
    d.viewRight = kept.right;
    d.viewBottom = kept.bottom;
    g_CurrentViewRect = DeviceViewRect();
    GR_Matrix_MarkChanged();
}
}  // namespace

void GR_SetWindowProjection()
{
    const int w = GR_Window_GetWidth(), h = GR_Window_GetHeight();
    GR_D3D_SetViewport(0, 0, w, h);
    Matrix44 projection;
    Matrix44_BuildOrtho(projection, float(w), -float(h) * float(g_RenderTargetSign), 1.0f, 32000.0f);
    GR_Matrix_Set(MATRIX_PROJECTION, projection);
    ApplyGuiView();
}

void Display_ApplyGUITransform() { ApplyGuiView(); }

void Debug_MakeMarkerQuad(float x, float y, float alpha, float out[6][4])
{
    const float c = float(GR_ColourWithAlpha(0xFFFFFF, GR_AlphaToByte(alpha)));
    const float px[6] = {x - 32, x + 32, x + 32, x + 32, x - 32, x - 32};
    const float py[6] = {y - 32, y - 32, y + 32, y + 32, y + 32, y - 32};
    for (int i = 0; i < 6; ++i) out[i][0] = px[i], out[i][1] = py[i], out[i][2] = 0.0f, out[i][3] = c;
}

// --- The frame ------------------------------------------------------------------------------------

namespace {

// The application surface as the frame begins: made, resized or freed.
void PrepareApplicationSurface()
{
    const int windowWidth = GR_Window_GetWidth(), windowHeight = GR_Window_GetHeight();
    if (g_ApplicationSurfaceEnabled) {
        if (!g_ApplicationSurfaceInUse) {
            const bool remembered = g_ApplicationSurfaceRestoreWidth > 0 && g_ApplicationSurfaceRestoreHeight > 0;
            g_ApplicationSurfaceWidth = remembered ? g_ApplicationSurfaceRestoreWidth : windowWidth;
            g_ApplicationSurfaceHeight = remembered ? g_ApplicationSurfaceRestoreHeight : windowHeight;
        }
        if (g_ApplicationSurfaceId < 0 || !GR_Surface_Exists(g_ApplicationSurfaceId)) {
            const int w = g_ApplicationSurfaceWidth, h = g_ApplicationSurfaceHeight;
            const int id = GR_Surface_Create(w, h, -1);
            g_ApplicationSurfaceId = id >= 0 ? id : APPLICATION_SURFACE_NONE;
            if (id >= 0) {
                g_ApplicationSurfaceWidth = w, g_ApplicationSurfaceHeight = h;
                SetScreenSize(w, h);
            }
        }
        if (g_ApplicationSurfaceResizePending) {
            g_ApplicationSurfaceResizePending = false;
            const int w = g_ApplicationSurfaceResizeWidth, h = g_ApplicationSurfaceResizeHeight;
            if (GR_Surface_Resize(g_ApplicationSurfaceId, w, h)) {
                g_ApplicationSurfaceWidth = w, g_ApplicationSurfaceHeight = h;
            }
        }
    } else {
        // The size it had is taken again when it is enabled again.
        if (g_ApplicationSurfaceInUse) {
            g_ApplicationSurfaceRestoreWidth = g_ApplicationSurfaceWidth;
            g_ApplicationSurfaceRestoreHeight = g_ApplicationSurfaceHeight;
        }
        g_ApplicationSurfaceWidth = windowWidth;
        g_ApplicationSurfaceHeight = windowHeight;
        if (GR_Surface_Exists(g_ApplicationSurfaceId)) {
            const int id = g_ApplicationSurfaceId;
            g_ApplicationSurfaceId = APPLICATION_SURFACE_NONE;
            GR_Surface_Free(id, true);
        }
        g_ApplicationSurfaceId = APPLICATION_SURFACE_NONE;
    }
    g_ApplicationSurfaceInUse = g_ApplicationSurfaceEnabled;
    // A surface of the window's size is kept in the window's byte order, so
    // that the frame's copy of it (a blit) is a plain copy of memory, until
    // the game draws it itself.
    if (g_ApplicationSurfaceInUse && g_ApplicationSurfaceWidth == windowWidth &&
        g_ApplicationSurfaceHeight == windowHeight && !GR_Surface_InWindowOrder(g_ApplicationSurfaceId))
        GR_Surface_KeepInWindowOrder(g_ApplicationSurfaceId);
}

void SetDrawArea(float x, float y, float w, float h)
{
    if (g_LayerMode)
        View_SetDrawArea(x, y, w, h, 0.0f);
    else
        GR_D3D_SetViewArea(x, y, w, h, 0.0f);
}

void DrawViews(CRoom* room)
{
    if (room->m_clearDisplayBuffer) GR_Draw_Clear(WindowColourWord());
    for (int i = 0; i < ROOM_VIEW_COUNT; ++i) {
        g_CurrentViewIndex = i;
        const CView* view = room->m_pViews[i];
        if (!view || !view->visible) continue;
        const float scaleX = g_DisplayScaleX, scaleY = g_DisplayScaleY;
        bool surfaceSet = false;
        if (view->surfaceId != -1 && GR_Surface_Exists(view->surfaceId)) {
            GR_Batch_Flush();
            surfaceSet = GR_Surface_SetTarget(0, view->surfaceId);
            GR_D3D_SetViewport(0, 0, GR_Surface_GetWidth(view->surfaceId), GR_Surface_GetHeight(view->surfaceId));
        } else {
            GR_D3D_SetViewport(Real_TruncInt32(float(view->xport) * scaleX), Real_TruncInt32(float(view->yport) * scaleY),
                               Real_TruncInt32(float(view->wport) * scaleX), Real_TruncInt32(float(view->hport) * scaleY));
        }
        CCamera* camera = nullptr;
        if (g_LayerMode) {
            g_CameraManager.SetActiveCamera(view->cameraId);
            camera = g_CameraManager.GetActiveCamera();
        }
        if (camera) {
            camera->RunBeginScript();
            camera->Apply();
        } else {
            GR_D3D_SetViewArea(view->xview, view->yview, view->wview, view->hview, view->angle);
        }
        DrawTheRoom(DeviceViewRect());
        if (surfaceSet) GR_Surface_ResetTarget();
        g_DisplayScaleX = scaleX, g_DisplayScaleY = scaleY;
        if (g_LayerMode) {
            if (CCamera* active = g_CameraManager.GetActiveCamera()) active->RunEndScript();
            g_CameraManager.SetActiveCamera(-1);
        }
    }
    GR_Batch_Flush();
}

}  // namespace

void DrawRoom()
{
    ++g_drawCount;
    CRoom* room = Run_Room;
    if (!room) return;
    const bool profiling = Profiling();
    if (profiling) Profiler_BeginSample(kProfilerEngine, kZoneDrawRoom);
    const int windowWidth = GR_Window_GetWidth(), windowHeight = GR_Window_GetHeight();
    const GRViewRect windowRect{0, 0, windowWidth, windowHeight};

    PrepareApplicationSurface();
    const bool inUse = g_ApplicationSurfaceInUse;

    // Pre-Draw, on the whole window.
    bool saved3D = GR_3D_IsEnabled();
    if (g_LayerMode) GR_3D_Enable(false);
    GR_D3D_SetViewport(0, 0, windowWidth, windowHeight);
    SetDrawArea(0.0f, 0.0f, float(windowWidth), float(windowHeight));
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
    const bool clear = inUse && room->m_clearWindow;
    const bool cleared = DrawEvent_PerformClearing(windowRect, kEventDraw, kDrawPre, clear);
    if (g_LayerMode) GR_3D_Enable(saved3D);

    const bool surfaceTarget = inUse && GR_Surface_SetTarget(0, g_ApplicationSurfaceId);
    Room_UpdateViews();
    if (room->m_Layers.m_Count == 0) room->SortTiles();

    if (room->m_enableViews) {
        DrawViews(room);
    } else {
        g_CurrentViewIndex = 0;
        GR_Batch_Flush();
        GR_D3D_SetViewport(0, 0, g_ApplicationSurfaceWidth, g_ApplicationSurfaceHeight);
        SetDrawArea(0.0f, 0.0f, float(room->m_width), float(room->m_height));
        DrawTheRoom(DeviceViewRect());
    }
    if (surfaceTarget) GR_Surface_ResetTarget();

    // Post-Draw, on the whole window.
    saved3D = GR_3D_IsEnabled();
    GR_3D_Enable(false);
    GR_D3D_SetViewport(0, 0, windowWidth, windowHeight);
    GR_D3D_SetViewArea(0.0f, 0.0f, float(windowWidth), float(windowHeight), 0.0f);
    const float scaleX = g_DisplayScaleX, scaleY = g_DisplayScaleY;
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
    // The window is cleared before anything Post-Draw draws on it; while
    // nothing does, the clear waits for the surface's copy, which may replace
    // the window's colour anyway.
    const uint32_t windowColour = WindowColourWord();
    bool clearPending = clear && !cleared;
    if (clearPending && PostDrawRunsLayerCode(room)) {
        ClearWindow(windowColour);
        clearPending = false;
    }
    if (DrawEvent_PerformClearing(windowRect, kEventDraw, kDrawPost, clearPending)) clearPending = false;

    if (GR_Surface_TargetDepth() != 0) {
        if (clearPending) ClearWindow(windowColour);
        Error_Show("Unbalanced surface stack. You MUST use surface_reset_target() for each set.", false);
        if (profiling) Profiler_EndSample();
        return;
    }
    g_DisplayScaleX = scaleX, g_DisplayScaleY = scaleY;
    if (inUse && g_ApplicationSurfaceDrawEnabled)
        DrawSurfaceOverWindow(g_ApplicationSurfaceId, 0.0f, 0.0f, float(windowWidth), float(windowHeight),
                              g_Device.keepAspect, true, clearPending ? &windowColour : nullptr);
    else if (clearPending)
        ClearWindow(windowColour);
    GR_3D_Enable(saved3D);
    const bool guiSaved3D = GR_3D_IsEnabled();
    const bool savedPerspective = g_RenderOptions.perspective;
    GR_3D_Enable(false);
    GR_3D_SetDepth(0.0f);

    // GUI, in window space.
    g_DrawingGui = true;
    GR_SetWindowProjection();
    const GRViewRect guiRect = g_CurrentViewRect;
    DrawEvent_Perform(guiRect, kEventDraw, kDrawGuiBegin);
    DrawEvent_Perform(guiRect, kEventDraw, kDrawGui);
    DrawEvent_Perform(guiRect, kEventDraw, kDrawGuiEnd);
    g_DrawingGui = false;

    if (CSprite* cursor = Sprite_Get(g_CursorSprite)) {
        Matrix44 view;
        Matrix44_Identity(view);
        view.m[12] = -float(windowWidth) / 2.0f;
        view.m[13] = -float(windowHeight) / 2.0f;
        view.m[14] = 16000.0f;
        GR_Matrix_Set(MATRIX_VIEW, view);
        g_UserMatrixSet = true;
        SpriteDraw(cursor, g_StepCounter, float(IO_MouseState.x[0]), float(IO_MouseState.y[0]), 1.0f, 1.0f, 0.0f,
                   0xFFFFFF, 1.0f);
        g_UserMatrixSet = false;
    }

    GR_3D_Enable(guiSaved3D);
    g_RenderOptions.perspective = savedPerspective;
    g_CurrentViewIndex = 0;
    if (profiling) Profiler_EndSample();
}
