#include "Files/Run/Run_Instances.h"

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

void AdvanceImageIndex(CInstance* inst)
{
    // The sprite is looked up once: both the advance and the image count
    // read it.
    CSprite* sprite = Sprite_Get(inst->i_spriteindex);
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
    PerformEventForInstance(inst, inst, EVENT_OTHER, 7);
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
    ActiveOrderWalk walk(room, true);
    for (CInstance* inst = room->m_Active.first; inst;) {
        walk.Visit(inst);
        CInstance* next = inst->i_active_next;
        // The calls below do nothing for an instance without friction,
        // gravity or path; testing here first saves the calls.
        if (inst->i_friction != 0.0f || inst->i_gravity != 0.0f) inst->ApplyFrictionGravity();
        if (inst->i_pathindex >= 0 && inst->AdvancePath() && inst->i_creation_stamp <= stamp)
            PerformEventForInstance(inst, inst, EVENT_OTHER, 8);
        inst->SetPosition(inst->i_x + inst->i_hspeed, inst->i_y + inst->i_vspeed);
        inst = next;
    }
    if (profiling) Profiler_EndSample();
    return false;
}
