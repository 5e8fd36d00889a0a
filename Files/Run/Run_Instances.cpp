#include "Files/Run/Run_Instances.h"

#include <bit>
#include <cmath>

#include "Files/State/Profiler_Hooks.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_ActiveOrder.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Various.h"

namespace {

constexpr int kZoneMovement = 5;
constexpr int kZoneUpdateActiveLists = 7;
constexpr int kProfilerEngine = 6;

void ApplyQueuedChanges()
{
    // Each queue is read by index and emptied after its walk.
    if (PendingObjectChanges.count) {
        for (int32_t i = 0; i < PendingObjectChanges.count; ++i) PendingObjectChanges.items[i]->ApplyObjectChange();
        PendingObjectChanges.count = 0;
    }
    if (PendingDepthChanges.count) ApplyDepthChanges();
    // The activation queue's count is the activation flag: the walk of both
    // room lists happens only when some activation changed.
    if (PendingActivations.count) {
        if (Run_Room) Run_Room->UpdateActivation();
        PendingActivations.count = 0;
    }
}

}  // namespace

void UpdateActiveLists()
{
    if (Profiler_Active) {
        Profiler_BeginSample(kProfilerEngine, kZoneUpdateActiveLists);
        ApplyQueuedChanges();
        Profiler_EndSample();
        return;
    }
    if ((PendingObjectChanges.count | PendingDepthChanges.count | PendingActivations.count) == 0) return;
    ApplyQueuedChanges();
}

void ApplyDepthChanges()
{
    InstanceQueue& queue = PendingDepthChanges;
    if (CRoom* room = Run_Room) {
        // Out first, all of them, so that the re-insertions see only the
        // instances that keep their place; an entry that is not in the active
        // list (deactivated, or never listed) is dropped.
        for (int32_t i = 0; i < queue.count; ++i) {
            CInstance* inst = queue.items[i];
            if (inst->i_deactivated || !room->UnlinkActive(inst)) queue.items[i] = nullptr;
        }
        for (int32_t i = 0; i < queue.count; ++i)
            if (CInstance* inst = queue.items[i]) room->InsertActiveByDepth(inst);
    }
    queue.count = 0;
}

void ActiveLists_Reset()
{
    PendingObjectChanges.count = 0;
    PendingDepthChanges.count = 0;
}

namespace {

// The sprite of the last sprite index looked up.  Sprite_Get is asked again
// for another index, and after game code has run (it may replace or delete
// sprites).
class SpriteOfIndex {
public:
    CSprite* Get(int32_t index)
    {
        if (!m_known || index != m_index) {
            m_sprite = Sprite_Get(index);
            m_index = index;
            m_known = true;
        }
        return m_sprite;
    }
    void Forget() { m_known = false; }

private:
    CSprite* m_sprite = nullptr;
    int32_t m_index = 0;
    bool m_known = false;
};

inline void AdvanceImage(CInstance* inst, SpriteOfIndex& sprites)
{
    // The sprite is looked up once: both the advance and the image count
    // read it.
    CSprite* sprite = sprites.Get(inst->i_spriteindex);
    if (g_LayerMode) {
        if (sprite) {
            if (sprite->m_playbackSpeedType == 1) {
                inst->i_imageindex += sprite->m_playbackSpeed * inst->i_imagespeed;
            } else {
                double fps = GameTimer_GetFPS(&g_FrameTimer);
                if (fps != 0.0)
                    inst->i_imageindex += float(double(sprite->m_playbackSpeed) / fps * double(inst->i_imagespeed));
            }
        }
    } else {
        inst->i_imageindex += inst->i_imagespeed;
    }
    // A skeleton sprite counts the frames of its animation.
    float n = !sprite ? 0.0f
                      : sprite->m_kind == SPRITE_KIND_SKELETON ? float(inst->GetImageNumber())
                                                                : float(sprite->m_numFrames);
    float index = inst->i_imageindex;
    // The index truncated towards zero, compared as a float: no conversion
    // of an out-of-range or infinite index to an integer.
    if (std::trunc(index) >= n) {
        inst->i_imageindex = index - n;
    } else if (index < 0.0f) {
        inst->i_imageindex = index + n;
    } else {
        return;
    }
    sprites.Forget();
    PerformEventForInstance(inst, inst, EVENT_OTHER, 7);
}

// The previous-position and image pass's work for the instances of one
// sprite whose image advance raises no event: looked up once for a run of
// them (the sprite cannot change while no game code runs).
class ImageRun {
public:
    ImageRun(int32_t index, const CSprite* sprite) : m_index(index)
    {
        m_usable = sprite && sprite->m_kind != SPRITE_KIND_SKELETON &&
                   (!g_LayerMode || sprite->m_playbackSpeedType == 1);
        if (!m_usable) return;
        m_layerMode = g_LayerMode;
        m_playbackSpeed = sprite->m_playbackSpeed;
        m_frames = float(sprite->m_numFrames);
    }
    bool Usable() const { return m_usable; }

    // The pass's work for the instance, when its sprite is the run's and
    // its index stays in range (no Animation End); false, having done
    // nothing, otherwise.
    bool Advance(CInstance* inst, bool& timeline, bool& path) const
    {
        if (inst->i_spriteindex != m_index) return false;
        const float index = m_layerMode ? inst->i_imageindex + m_playbackSpeed * inst->i_imagespeed
                                        : inst->i_imageindex + inst->i_imagespeed;
        // In range is 0 up to the count: for an index from 0 up, its
        // truncation is below the (whole) count exactly when it is.
        if (!(index >= 0.0f && index < m_frames)) return false;
        inst->i_xprevious = inst->i_x;
        inst->i_yprevious = inst->i_y;
        inst->i_pathpositionprevious = inst->i_pathposition;
        inst->i_imageindex = index;
        timeline |= inst->i_timelinerunning;
        path |= inst->i_pathindex >= 0;
        return true;
    }

private:
    int32_t m_index;
    bool m_usable = false;
    bool m_layerMode = false;
    float m_playbackSpeed = 0.0f;
    float m_frames = 0.0f;
};

}  // namespace

void AdvanceImageIndex(CInstance* inst)
{
    SpriteOfIndex sprites;
    AdvanceImage(inst, sprites);
}

void HandlePreviousAndImages(CRoom* room, bool* anyTimeline, bool* anyPath)
{
    bool timeline = false, path = false;
    // An empty room has nothing to advance (and no order to walk).
    if (!room->m_Active.first) {
        *anyTimeline = *anyPath = false;
        return;
    }
    SpriteOfIndex sprites;
    ActiveOrderWalk walk(room, true, false);
    ActiveOrderCursor order = walk.Cursor();
    for (CInstance* inst = room->m_Active.first; inst;) {
        // Runs of instances of one sprite without an event, straight from
        // the kept order.
        if (order.InStep()) {
            const ImageRun run(inst->i_spriteindex, sprites.Get(inst->i_spriteindex));
            if (run.Usable()) {
                inst = order.VisitInStep([&](CInstance* i) { return run.Advance(i, timeline, path); });
                if (!inst) break;
            }
        }
        CInstance* next = order.Visit(inst);
        inst->i_xprevious = inst->i_x;
        inst->i_yprevious = inst->i_y;
        inst->i_pathpositionprevious = inst->i_pathposition;
        AdvanceImage(inst, sprites);
        timeline |= inst->i_timelinerunning;
        path |= inst->i_pathindex >= 0;
        inst = next;
    }
    *anyTimeline = timeline;
    *anyPath = path;
}

bool HandleInstanceMovement(bool anyInstanceOnPath)
{
    CRoom* room = Run_Room;
    if (!room) return false;
    if (room->m_pPhysicsWorld) {
        int rate = g_LayerMode ? int(GameTimer_GetFPS(&g_FrameTimer)) : room->m_speed;
        PhysicsWorldUpdate(room->m_pPhysicsWorld, rate, anyInstanceOnPath);
        return true;
    }
    bool profiling = Profiler_Active;
    if (profiling) Profiler_BeginSample(kProfilerEngine, kZoneMovement);
    uint64_t stamp = g_PassStamp++;
    // An empty room has nothing to move (and no order to walk).
    if (!room->m_Active.first) {
        if (profiling) Profiler_EndSample();
        return false;
    }
    ActiveOrderWalk walk(room, true, false);
    ActiveOrderCursor order = walk.Cursor();
    for (CInstance* inst = room->m_Active.first; inst;) {
        // Runs of instances that only move by their speed (no friction,
        // gravity or path: no call, no event), straight from the kept order;
        // without the R-tree a move only marks the box.
        if (!g_RTreeMode && order.InStep()) {
            inst = order.VisitInStep([](CInstance* i) {
                // Friction or gravity other than 0 (of either sign), or NaN.
                if (((std::bit_cast<uint32_t>(i->i_friction) | std::bit_cast<uint32_t>(i->i_gravity)) << 1) != 0 ||
                    i->i_pathindex >= 0)
                    return false;
                const float x = i->i_x + i->i_hspeed, y = i->i_y + i->i_vspeed;
                if (x != i->i_x || y != i->i_y) {
                    i->i_x = x;
                    i->i_y = y;
                    i->i_bbox_dirty = true;
                }
                return true;
            });
            if (!inst) break;
        }
        CInstance* next = order.Visit(inst);
        // The calls below do nothing for an instance without friction,
        // gravity or path; testing here first saves the calls.
        if (inst->i_friction != 0.0f || inst->i_gravity != 0.0f) inst->ApplyFrictionGravity();
        if (inst->i_pathindex >= 0 && inst->AdvancePath() && inst->i_creation_stamp <= stamp)
            PerformEventForInstance(inst, inst, EVENT_OTHER, 8);
        // SetPosition's work, written out: its call is saved for every
        // instance, and without the R-tree a move only marks the box.
        const float x = inst->i_x + inst->i_hspeed, y = inst->i_y + inst->i_vspeed;
        if (x != inst->i_x || y != inst->i_y) {
            inst->i_x = x;
            inst->i_y = y;
            if (g_RTreeMode)
                inst->MarkBBoxDirty();
            else
                inst->i_bbox_dirty = true;
        }
        inst = next;
    }
    if (profiling) Profiler_EndSample();
    return false;
}
