/*
 * Keyed animation timelines for a skeleton. Each timeline kind keeps a flat array of frame times
 * and values, is filled by its SetFrame function, and is applied and disposed through a small
 * table of functions of its own. Animation_Mix folds the times of a looping animation into one
 * cycle and hands lastTime, time and the mix weight alpha to every timeline. Interpolated kinds
 * find the frame pair around the time with a binary search and ease it with that gap's curve.
 * Attachment, flip, draw-order and event timelines act on whole keys, and fired events collect in
 * a growable FiredEvents list the caller owns.
 */
#include "Files/Skeleton/Animation.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Files/Code/RValue_Convert.h"
#include "Files/Skeleton/Runtime.h"
#include "Files/Skeleton/Skeleton.h"

namespace {

// The time the key timelines use to finish a wrapped loop: past every key.
constexpr float kPastEveryKey = 2147483648.0f;

// The start of the first frame whose time is greater than target, over
// count values of step values per frame (the frame after the one in force).
// Callers search only between the first and the last frame's time; with a
// single frame the result is the end of the array.
int FrameSearch(const float* values, int count, float target, int step)
{
    // The search runs over frame indexes 0 to count / step - 2 and compares the start time of the
    // frame after each midpoint, so low ends on the frame in force. Example: step 2 and count 8
    // give times at 0, 2, 4 and 6 with values 0, 1, 2, 3, and high is 2. For target 1.5, midpoint
    // 1 sees 2 > 1.5 and sets high to 1. Midpoint 0 then sees 1 <= 1.5 and sets low to 1, giving
    // 4, the frame at time 2.
    int high = count / step - 2;
    // With two frames the second is always the next one.
    if (high <= 0) return step;
    int low = 0;
    while (low != high) {
        int current = (low + high) >> 1;
        if (values[(current + 1) * step] <= target) low = current + 1;
        else high = current;
    }
    return (low + 1) * step;
}

// Degrees into [-180, 180].  Far-out values are first taken modulo 360, so
// that a huge keyed angle cannot keep the loops below from ending.
float WrapDegrees(float amount)
{
    // Example: 725 is not far out and loses 360 twice, giving 5; 190 becomes -170.
    if (!(std::fabs(amount) < 3600.0f)) amount = std::fmod(amount, 360.0f);
    while (amount > 180) amount -= 360;
    while (amount < -180) amount += 360;
    return amount;
}

// How far between the frame starting at next - step and the one at next the
// time lies, clamped to [0, 1] and eased with the gap's curve.
float GapPercent(const CurveTimeline* curves, const float* frames, int next, int step, float time)
{
    // The previous frame starts at frames[next - step]. The fraction (time - previous) / (next -
    // previous) is written here from the next end. Example: previous 1, next 2 and time 1.5 give 1
    // - (-0.5) / (-1) = 0.5.
    float nextTime = frames[next];
    float percent = 1 - (time - nextTime) / (frames[next - step] - nextTime);
    percent = percent < 0 ? 0 : (percent > 1 ? 1 : percent);
    // next / step - 1 is the gap that starts at the previous frame: with step 2 and next 4 it is
    // gap 1, between frames 1 and 2.
    return CurveTimeline_GetCurvePercent(curves, next / step - 1, percent);
}

inline bool ValidIndex(int index, int count) { return index >= 0 && index < count; }

// The values of an interpolated timeline at time into out (valuesPerFrame -
// 1 values after the time); false before the first frame.
bool Interpolate(const CurveTimeline* curves, const float* frames, int count, int step, float time, float* out)
{
    // At least one whole frame is needed, and a time before the first frame leaves the target
    // untouched.
    if (count < step || time < frames[0]) return false;
    int last = count - step;
    // At or after the last frame its values are used as they are, without easing.
    if (!(time < frames[last])) {
        for (int k = 1; k < step; ++k) out[k - 1] = frames[last + k];
        return true;
    }
    int next = FrameSearch(frames, count, time, step);
    float percent = GapPercent(curves, frames, next, step, time);
    // Value k of a frame sits k places after its time. out takes the eased mix of value k from the
    // previous and the next frame.
    for (int k = 1; k < step; ++k) {
        float previous = frames[next - step + k];
        out[k - 1] = previous + (frames[next + k] - previous) * percent;
    }
    return true;
}

// --- Base timelines ---------------------------------------------------------

void RotateApply(const Timeline* timeline, Skeleton* skeleton, float, float time, FiredEvents*, float alpha)
{
    // Frames are (time, angle) pairs, and the keyed angle is relative to the bone's setup
    // rotation.
    auto* self = static_cast<const BaseTimeline*>(timeline);
    const float* frames = self->frames;
    int n = self->framesCount;
    // An out-of-range bone index, a timeline without a whole frame, or a time before the first key
    // leaves the bone alone.
    if (!ValidIndex(self->boneIndex, skeleton->bonesCount) || n < 2 || time < frames[0]) return;
    Bone* bone = skeleton->bones[self->boneIndex];
    float angle;
    if (!(time < frames[n - 2])) {
        angle = frames[n - 1];
    } else {
        int next = FrameSearch(frames, n, time, 2);
        float previous = frames[next - 1];
        float percent = GapPercent(self, frames, next, 2, time);
        // The difference between keys is wrapped first, so the bone turns the short way. Keys 170
        // and -170 differ by -340, which wraps to 20, so halfway gives 180 rather than 0.
        angle = previous + WrapDegrees(frames[next + 1] - previous) * percent;
    }
    // amount is the short way from the current rotation to setup plus the keyed angle. Alpha 1
    // reaches that target; smaller alphas move part of the way.
    float amount = WrapDegrees(bone->data->rotation + angle - bone->rotation);
    bone->rotation += amount * alpha;
}

void TranslateApply(const Timeline* timeline, Skeleton* skeleton, float, float time, FiredEvents*, float alpha)
{
    auto* self = static_cast<const BaseTimeline*>(timeline);
    float xy[2];
    if (!ValidIndex(self->boneIndex, skeleton->bonesCount) ||
        !Interpolate(self, self->frames, self->framesCount, 3, time, xy))
        return;
    Bone* bone = skeleton->bones[self->boneIndex];
    // The keyed x and y are added to the setup position, and alpha blends from the current
    // position toward that target. Example: current 0, target 10 and alpha 0.5 give 5.
    bone->x += (bone->data->x + xy[0] - bone->x) * alpha;
    bone->y += (bone->data->y + xy[1] - bone->y) * alpha;
}

void ScaleApply(const Timeline* timeline, Skeleton* skeleton, float, float time, FiredEvents*, float alpha)
{
    auto* self = static_cast<const BaseTimeline*>(timeline);
    float xy[2];
    if (!ValidIndex(self->boneIndex, skeleton->bonesCount) ||
        !Interpolate(self, self->frames, self->framesCount, 3, time, xy))
        return;
    Bone* bone = skeleton->bones[self->boneIndex];
    // Keyed scales multiply the setup scale instead of adding to it: setup 2 with a key of 1.5
    // aims at 3.
    bone->scaleX += (bone->data->scaleX * xy[0] - bone->scaleX) * alpha;
    bone->scaleY += (bone->data->scaleY * xy[1] - bone->scaleY) * alpha;
}

void IkConstraintApply(const Timeline* timeline, Skeleton* skeleton, float, float time, FiredEvents*, float alpha)
{
    auto* self = static_cast<const BaseTimeline*>(timeline);
    const float* frames = self->frames;
    int n = self->framesCount;
    // boneIndex here selects one of the skeleton's IK constraints, not a bone. Frames are (time,
    // mix, bend direction) triples.
    if (!ValidIndex(self->boneIndex, skeleton->ikConstraintsCount) || n < 3 || time < frames[0]) return;
    IkConstraint* constraint = skeleton->ikConstraints[self->boneIndex];
    if (!(time < frames[n - 3])) {
        // Past the last key the mix blends toward its value, while the bend direction is set
        // outright.
        constraint->mix += (frames[n - 2] - constraint->mix) * alpha;
        constraint->bendDirection = Real_TruncInt32(frames[n - 1]);
        return;
    }
    int next = FrameSearch(frames, n, time, 3);
    float previousMix = frames[next - 2];
    float percent = GapPercent(self, frames, next, 3, time);
    float mix = previousMix + (frames[next + 1] - previousMix) * percent;
    constraint->mix += (mix - constraint->mix) * alpha;
    // The bend direction is never interpolated or blended. It comes from the frame in force, the
    // one starting at next - 3, truncated to an integer.
    constraint->bendDirection = Real_TruncInt32(frames[next - 1]);
}

// --- Colour -----------------------------------------------------------------

void ColorApply(const Timeline* timeline, Skeleton* skeleton, float, float time, FiredEvents*, float alpha)
{
    auto* self = static_cast<const ColorTimeline*>(timeline);
    float rgba[4];
    if (!ValidIndex(self->slotIndex, skeleton->slotsCount) ||
        !Interpolate(self, self->frames, self->framesCount, 5, time, rgba))
        return;
    Slot* slot = skeleton->slots[self->slotIndex];
    // The blend is used only below alpha 1. At 1 or above the keyed colour is stored exactly, so a
    // larger alpha never overshoots.
    if (alpha < 1) {
        slot->r += (rgba[0] - slot->r) * alpha;
        slot->g += (rgba[1] - slot->g) * alpha;
        slot->b += (rgba[2] - slot->b) * alpha;
        slot->a += (rgba[3] - slot->a) * alpha;
    } else {
        slot->r = rgba[0];
        slot->g = rgba[1];
        slot->b = rgba[2];
        slot->a = rgba[3];
    }
}

// --- Attachment and flip keys -------------------------------------------------

// The frame (its first value) of a key timeline in force at time, or -1
// when the key was already applied at lastTime.  A wrapped loop (time back
// before the first key while lastTime is later) applies the last key once,
// as if the time had run on past every key.
template <typename Key>
void ApplyKey(const float* frames, int count, int step, float lastTime, float time, bool mayWrap, Key key)
{
    // key receives the index of a frame's first value. Nothing happens when the timeline has no
    // whole frame.
    if (count < step) return;
    if (time < frames[0]) {
        // Example with keys at 0.5 and 1.0: a wrap from lastTime 0.8 to time 0.1 runs again with a
        // time past every key and applies the key at 1.0, which the loop skipped over. From
        // lastTime 1.2 that key counts as already applied, so nothing changes.
        if (mayWrap && lastTime > time) ApplyKey(frames, count, step, lastTime, kPastEveryKey, false, key);
        return;
    }
    // After a wrap every key counts as new, so the key in force is applied even if it was the last
    // one applied.
    if (lastTime > time) lastTime = -1;
    int frame = !(time < frames[count - step]) ? count - step : FrameSearch(frames, count, time, step) - step;
    // A key earlier than lastTime was applied on an earlier call; a key exactly at lastTime is
    // applied again. Example with keys 0, 1, 2: from 1.5 to 1.8 the key in force is 1 and is
    // skipped, while from 1.5 to 2.1 the key at 2 is applied.
    if (frames[frame] < lastTime) return;
    key(frame);
}

void AttachmentApply(const Timeline* timeline, Skeleton* skeleton, float lastTime, float time, FiredEvents*, float)
{
    auto* self = static_cast<const AttachmentTimeline*>(timeline);
    if (!ValidIndex(self->slotIndex, skeleton->slotsCount)) return;
    // A null name in a key clears the slot's attachment; any other name is looked up by the
    // skeleton for this slot.
    ApplyKey(self->frames, self->framesCount, 1, lastTime, time, true, [&](int frame) {
        const char* name = self->attachmentNames[frame];
        Slot_SetAttachment(skeleton->slots[self->slotIndex],
                           name ? Skeleton_GetAttachmentForSlotIndex(skeleton, self->slotIndex, name) : nullptr);
    });
}

void FlipApply(const Timeline* timeline, Skeleton* skeleton, float lastTime, float time, FiredEvents*, float)
{
    auto* self = static_cast<const FlipTimeline*>(timeline);
    if (!ValidIndex(self->boneIndex, skeleton->bonesCount)) return;
    ApplyKey(self->frames, self->framesCount, 2, lastTime, time, true, [&](int frame) {
        Bone* bone = skeleton->bones[self->boneIndex];
        // The key's second value is the flip, truncated to an integer, and the timeline's x flag
        // picks the axis it sets.
        int flip = Real_TruncInt32(self->frames[frame + 1]);
        if (self->x) bone->flipX = flip;
        else bone->flipY = flip;
    });
}

// --- Draw order ---------------------------------------------------------------

void DrawOrderApply(const Timeline* timeline, Skeleton* skeleton, float, float time, FiredEvents*, float)
{
    auto* self = static_cast<const DrawOrderTimeline*>(timeline);
    const float* frames = self->frames;
    int n = self->framesCount;
    // Draw orders are not interpolated. Each call sets the order of the key in force, even when it
    // was already set.
    if (n < 1 || time < frames[0]) return;
    int frame = !(time < frames[n - 1]) ? n - 1 : FrameSearch(frames, n, time, 1) - 1;
    // The order belongs to the skeleton data the timeline was read with; a
    // skeleton of other data takes no more than it has.
    int count = self->slotsCount < skeleton->slotsCount ? self->slotsCount : skeleton->slotsCount;
    const int* order = self->drawOrders[frame];
    // A key stored without an order restores the setup order, which is the skeleton's slots in
    // their own order.
    if (!order) {
        if (count > 0) std::memcpy(skeleton->drawOrder, skeleton->slots, sizeof(Slot*) * size_t(count));
        return;
    }
    // order[k] is the slot drawn in position k. An index outside the skeleton leaves that position
    // as it was.
    for (int k = 0; k < count; ++k)
        if (ValidIndex(order[k], skeleton->slotsCount)) skeleton->drawOrder[k] = skeleton->slots[order[k]];
}

// --- Deformation --------------------------------------------------------------

void FfdApply(const Timeline* timeline, Skeleton* skeleton, float, float time, FiredEvents*, float alpha)
{
    auto* self = static_cast<const FfdTimeline*>(timeline);
    if (!ValidIndex(self->slotIndex, skeleton->slotsCount)) return;
    Slot* slot = skeleton->slots[self->slotIndex];
    const float* frames = self->frames;
    int n = self->framesCount;
    // The deformation applies only while the slot shows the very attachment the timeline was made
    // for.
    if (slot->attachment != self->attachment || n < 1 || time < frames[0]) return;

    int count = self->frameVerticesCount;
    // The slot's buffer is replaced only when both its count and capacity fall short of the frame
    // size, and its old values are lost then. A failed allocation leaves the slot with no
    // vertices.
    if (slot->attachmentVerticesCount < count && slot->attachmentVerticesCapacity < count) {
        Runtime_Free(slot->attachmentVertices);
        slot->attachmentVertices = RUNTIME_CALLOC(float, count);
        slot->attachmentVerticesCapacity = slot->attachmentVertices ? count : 0;
        if (!slot->attachmentVertices) {
            slot->attachmentVerticesCount = 0;
            return;
        }
    }
    // Values the slot did not hold cannot be mixed from.
    if (slot->attachmentVerticesCount != count) alpha = 1;
    slot->attachmentVerticesCount = count;
    float* vertices = slot->attachmentVertices;

    // At or after the last key the last frame's vertices are blended in, or copied outright at
    // alpha 1 or more.
    if (!(time < frames[n - 1])) {
        const float* last = self->frameVertices[n - 1];
        if (alpha < 1) {
            for (int i = 0; i < count; ++i) vertices[i] += (last[i] - vertices[i]) * alpha;
        } else if (count > 0) {
            std::memcpy(vertices, last, sizeof(float) * size_t(count));
        }
        return;
    }
    // Every vertex mixes the two frames around the time with one eased percent and then blends
    // into the slot's value by alpha.
    int next = FrameSearch(frames, n, time, 1);
    float percent = GapPercent(self, frames, next, 1, time);
    const float* previousVertices = self->frameVertices[next - 1];
    const float* nextVertices = self->frameVertices[next];
    for (int i = 0; i < count; ++i) {
        float previous = previousVertices[i];
        float value = previous + (nextVertices[i] - previous) * percent;
        vertices[i] = alpha < 1 ? vertices[i] + (value - vertices[i]) * alpha : value;
    }
}

// --- Events -------------------------------------------------------------------

// Adds the events of the keys in (lastTime, time].  Nothing is left to fire
// once lastTime has passed the last key, unless the caller has just
// restarted a wrapped loop from before every key.
void FireKeys(const EventTimeline* self, float lastTime, float time, FiredEvents* events, bool endAfterLastKey)
{
    const float* frames = self->frames;
    int n = self->framesCount;
    // Nothing fires before the first key. Example with keys 0, 1, 2: lastTime 0.5 and time 2 fire
    // the keys at 1 and 2. A lastTime of 2 or more with endAfterLastKey fires nothing.
    if ((endAfterLastKey && lastTime >= frames[n - 1]) || time < frames[0]) return;
    int frame = 0;
    // A lastTime before the first key starts at key 0, so the restart after a wrap (lastTime -1)
    // also fires a key at time 0.
    if (!(lastTime < frames[0])) {
        frame = FrameSearch(frames, n, lastTime, 1);
        // Keys sharing one time fire together, even when the search lands
        // between them.
        if (frame < n) {
            float key = frames[frame];
            while (frame > 0 && frames[frame - 1] == key) --frame;
        }
    }
    for (; frame < n && time >= frames[frame]; ++frame) FiredEvents_Add(events, self->events[frame]);
}

void EventApply(const Timeline* timeline, Skeleton*, float lastTime, float time, FiredEvents* events, float)
{
    auto* self = static_cast<const EventTimeline*>(timeline);
    // Without an events list, or without keys, nothing fires.
    if (!events || self->framesCount < 1) return;
    if (lastTime > time) {
        // A looping animation wrapped: the keys after the old time first,
        // then those from the start up to the new time.
        FireKeys(self, lastTime, kPastEveryKey, events, true);
        FireKeys(self, -1, time, events, false);
        return;
    }
    FireKeys(self, lastTime, time, events, true);
}

// --- Dispose ------------------------------------------------------------------

void FreeTimeline(Timeline* self)
{
    // Timelines without curves drop their function table and then themselves.
    Timeline_Deinit(self);
    Runtime_Free(self);
}

// Releases each of count per-frame objects, then their array and the frame
// times.
template <typename T, typename Release>
void FreeFrames(T** perFrame, int count, Release release, float* frames)
{
    for (int i = 0; i < count; ++i) release(perFrame[i]);
    Runtime_Free(perFrame);
    Runtime_Free(frames);
}

void ColorDispose(Timeline* timeline)
{
    auto* self = static_cast<ColorTimeline*>(timeline);
    // A colour timeline holds its frame values and its curves, and nothing else.
    Runtime_Free(self->frames);
    CurveTimeline_Deinit(self);
    Runtime_Free(self);
}

void AttachmentDispose(Timeline* timeline)
{
    auto* self = static_cast<AttachmentTimeline*>(timeline);
    // Attachment names are freed one by one, then their array and the frame times. The timeline
    // has no curves, so FreeTimeline only drops its function table and the timeline.
    FreeFrames(self->attachmentNames, self->framesCount, Runtime_Free, self->frames);
    FreeTimeline(self);
}

void EventDispose(Timeline* timeline)
{
    auto* self = static_cast<EventTimeline*>(timeline);
    // Each key's event is disposed with its string value. A FiredEvents list that still holds
    // those pointers points at freed events afterwards.
    FreeFrames(self->events, self->framesCount, Event_Dispose, self->frames);
    FreeTimeline(self);
}

void DrawOrderDispose(Timeline* timeline)
{
    auto* self = static_cast<DrawOrderTimeline*>(timeline);
    FreeFrames(self->drawOrders, self->framesCount, Runtime_Free, self->frames);
    FreeTimeline(self);
}

void FfdDispose(Timeline* timeline)
{
    auto* self = static_cast<FfdTimeline*>(timeline);
    // Every frame's vertex array is freed before the curves are torn down through
    // CurveTimeline_Deinit.
    FreeFrames(self->frameVertices, self->framesCount, Runtime_Free, self->frames);
    CurveTimeline_Deinit(self);
    Runtime_Free(self);
}

void FlipDispose(Timeline* timeline)
{
    auto* self = static_cast<FlipTimeline*>(timeline);
    Runtime_Free(self->frames);
    FreeTimeline(self);
}

inline int NonNegative(int count) { return count > 0 ? count : 0; }

// A key timeline's frame index is inside its frames.
inline bool ValidFrame(int frameIndex, int frames) { return frameIndex >= 0 && frameIndex < frames; }

}  // namespace

// --- Events -------------------------------------------------------------------

Event* Event_Create(EventData* data)
{
    // The event refers to its data without owning it: Event_Dispose frees only the string value
    // and the event.
    Event* self = RUNTIME_NEW(Event);
    self->data = data;
    return self;
}

void Event_Dispose(Event* self)
{
    if (!self) return;
    Runtime_Free(self->stringValue);
    Runtime_Free(self);
}

void FiredEvents_Init(FiredEvents* self, int capacity)
{
    // A negative capacity counts as zero. If the array cannot be allocated the list starts at
    // capacity 0 and grows on its first add.
    self->count = 0;
    self->capacity = NonNegative(capacity);
    self->events = RUNTIME_CALLOC(Event*, self->capacity);
    if (!self->events) self->capacity = 0;
}

void FiredEvents_Deinit(FiredEvents* self)
{
    Runtime_Free(self->events);
    self->events = nullptr;
    self->count = self->capacity = 0;
}

void FiredEvents_Add(FiredEvents* self, Event* event)
{
    // A full list doubles, starting at 16 from empty. If the larger array cannot be allocated the
    // event is dropped and the list stays as it was.
    if (self->count == self->capacity) {
        int capacity = self->capacity > 0 ? self->capacity * 2 : 16;
        Event** grown = RUNTIME_MALLOC(Event*, capacity);
        if (!grown) return;
        if (self->count > 0) std::memcpy(grown, self->events, sizeof(Event*) * size_t(self->count));
        Runtime_Free(self->events);
        self->events = grown;
        self->capacity = capacity;
    }
    // The list holds pointers only; the events stay owned by their event timelines.
    self->events[self->count++] = event;
}

// --- Timeline base ------------------------------------------------------------

void Timeline_Init(Timeline* self, int type, TimelineDisposeFunc dispose, TimelineApplyFunc apply)
{
    // Each timeline gets a heap table of its own apply and dispose functions, freed by
    // Timeline_Deinit. Timeline_Apply and Timeline_Dispose call through it.
    self->type = type;
    self->vtable = RUNTIME_NEW(TimelineVtable);
    self->vtable->apply = apply;
    self->vtable->dispose = dispose;
}

void Timeline_Deinit(Timeline* self)
{
    Runtime_Free(self->vtable);
    self->vtable = nullptr;
}

void Timeline_Dispose(Timeline* self)
{
    // A null timeline is ignored. The dispose function frees the timeline itself, so the pointer
    // must not be used afterwards.
    if (self) self->vtable->dispose(self);
}

void Timeline_Apply(const Timeline* self, Skeleton* skeleton, float lastTime, float time, FiredEvents* events,
                    float alpha)
{
    self->vtable->apply(self, skeleton, lastTime, time, events, alpha);
}

// --- Curves -------------------------------------------------------------------

void CurveTimeline_Init(CurveTimeline* self, int type, int framesCount, TimelineDisposeFunc dispose,
                        TimelineApplyFunc apply)
{
    Timeline_Init(self, type, dispose, apply);
    // n frames have n - 1 gaps, each of CURVE_GAP_SIZE floats: a curve type followed by sampled
    // points.
    self->gapsCount = NonNegative(framesCount - 1);
    self->curves = RUNTIME_CALLOC(float, size_t(self->gapsCount) * CURVE_GAP_SIZE);
}

void CurveTimeline_Deinit(CurveTimeline* self)
{
    Runtime_Free(self->curves);
    self->curves = nullptr;
    Timeline_Deinit(self);
}

void CurveTimeline_SetLinear(CurveTimeline* self, int gapIndex)
{
    // All three setters ignore a gap index outside the timeline.
    if (ValidIndex(gapIndex, self->gapsCount)) self->curves[gapIndex * CURVE_GAP_SIZE] = CURVE_LINEAR;
}

void CurveTimeline_SetStepped(CurveTimeline* self, int gapIndex)
{
    if (ValidIndex(gapIndex, self->gapsCount)) self->curves[gapIndex * CURVE_GAP_SIZE] = CURVE_STEPPED;
}

void CurveTimeline_SetCurve(CurveTimeline* self, int gapIndex, float cx1, float cy1, float cx2, float cy2)
{
    if (!ValidIndex(gapIndex, self->gapsCount)) return;
    // Forward differences of the cubic with a step of 0.1.
    float tmp1x = -cx1 * 2 + cx2, tmp1y = -cy1 * 2 + cy2;
    float tmp2x = (cx1 - cx2) * 3 + 1, tmp2y = (cy1 - cy2) * 3 + 1;
    float dfx = cx1 * 0.3f + tmp1x * 0.03f + tmp2x * 0.001f, dfy = cy1 * 0.3f + tmp1y * 0.03f + tmp2y * 0.001f;
    float ddfx = tmp1x * 0.06f + tmp2x * 0.006f, ddfy = tmp1y * 0.06f + tmp2y * 0.006f;
    float dddfx = tmp2x * 0.006f, dddfy = tmp2y * 0.006f;
    // The cubic runs from (0, 0) to (1, 1) with control points (cx1, cy1) and (cx2, cy2). The loop
    // stores its points at t = 0.1, 0.2 and so on as (x, y) pairs after the type, each advanced by
    // the running differences.
    float x = dfx, y = dfy;
    float* curve = self->curves + gapIndex * CURVE_GAP_SIZE;
    curve[0] = CURVE_BEZIER;
    for (int i = 1; i < CURVE_GAP_SIZE; i += 2) {
        curve[i] = x;
        curve[i + 1] = y;
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        x += dfx;
        y += dfy;
    }
}

float CurveTimeline_GetCurvePercent(const CurveTimeline* self, int gapIndex, float percent)
{
    // A gap index outside the timeline eases linearly.
    if (!ValidIndex(gapIndex, self->gapsCount)) return percent;
    const float* curve = self->curves + gapIndex * CURVE_GAP_SIZE;
    float type = curve[0];
    if (type == float(CURVE_LINEAR)) return percent;
    // A stepped gap gives 0, so the value stays at the previous frame's until the next key.
    if (type == float(CURVE_STEPPED)) return 0;
    float x = 0;
    // The first sampled point whose x reaches percent closes the stretch that holds it. y is read
    // linearly between that point and the one before it, or the origin for the first point.
    // Example: a first point at (0.1, 0.2) and percent 0.05 give 0.2 * 0.05 / 0.1 = 0.1.
    for (int i = 1; i < CURVE_GAP_SIZE; i += 2) {
        x = curve[i];
        if (x >= percent) {
            float previousX = i == 1 ? 0 : curve[i - 2];
            float previousY = i == 1 ? 0 : curve[i - 1];
            return previousY + (curve[i + 1] - previousY) * (percent - previousX) / (x - previousX);
        }
    }
    // The last stretch runs from the ninth point to (1, 1).
    float y = curve[CURVE_GAP_SIZE - 1];
    return y + (1 - y) * (percent - x) / (1 - x);
}

// --- Base timelines -----------------------------------------------------------

BaseTimeline* BaseTimeline_Create(int framesCount, int type, int valuesPerFrame, TimelineApplyFunc apply)
{
    BaseTimeline* self = RUNTIME_NEW(BaseTimeline);
    framesCount = NonNegative(framesCount);
    CurveTimeline_Init(self, type, framesCount, BaseTimeline_Dispose, apply);
    // A base timeline's framesCount counts values, not frames: 4 rotate frames of 2 values give 8,
    // while the curves are sized from the 4 frames.
    self->framesCount = framesCount * valuesPerFrame;
    self->frames = RUNTIME_CALLOC(float, self->framesCount);
    return self;
}

void BaseTimeline_Dispose(Timeline* timeline)
{
    auto* self = static_cast<BaseTimeline*>(timeline);
    Runtime_Free(self->frames);
    CurveTimeline_Deinit(self);
    Runtime_Free(self);
}

namespace {
// Stores values at frame frameIndex of a timeline of step values per frame.
void SetBaseFrame(float* frames, int count, int step, int frameIndex, std::initializer_list<float> values)
{
    int start = frameIndex * step;
    // The write is skipped for a negative index or a frame that would end past the values. Each
    // caller passes exactly step values.
    if (frameIndex < 0 || start + step > count) return;
    for (float value : values) frames[start++] = value;
}
}  // namespace

RotateTimeline* RotateTimeline_Create(int framesCount)
{
    return BaseTimeline_Create(framesCount, TIMELINE_ROTATE, 2, RotateApply);
}

void RotateTimeline_SetFrame(RotateTimeline* self, int frameIndex, float time, float angle)
{
    SetBaseFrame(self->frames, self->framesCount, 2, frameIndex, {time, angle});
}

TranslateTimeline* TranslateTimeline_Create(int framesCount)
{
    return BaseTimeline_Create(framesCount, TIMELINE_TRANSLATE, 3, TranslateApply);
}

void TranslateTimeline_SetFrame(TranslateTimeline* self, int frameIndex, float time, float x, float y)
{
    SetBaseFrame(self->frames, self->framesCount, 3, frameIndex, {time, x, y});
}

ScaleTimeline* ScaleTimeline_Create(int framesCount)
{
    return BaseTimeline_Create(framesCount, TIMELINE_SCALE, 3, ScaleApply);
}

void ScaleTimeline_SetFrame(ScaleTimeline* self, int frameIndex, float time, float x, float y)
{
    // Scale frames share the translate layout of (time, x, y), so the translate setter serves
    // both.
    TranslateTimeline_SetFrame(self, frameIndex, time, x, y);
}

IkConstraintTimeline* IkConstraintTimeline_Create(int framesCount)
{
    return BaseTimeline_Create(framesCount, TIMELINE_IKCONSTRAINT, 3, IkConstraintApply);
}

void IkConstraintTimeline_SetFrame(IkConstraintTimeline* self, int frameIndex, float time, float mix,
                                   int bendDirection)
{
    // The bend direction is stored as a float among the frame values and truncated back to an
    // integer when applied.
    SetBaseFrame(self->frames, self->framesCount, 3, frameIndex, {time, mix, float(bendDirection)});
}

// --- Colour -------------------------------------------------------------------

ColorTimeline* ColorTimeline_Create(int framesCount)
{
    ColorTimeline* self = RUNTIME_NEW(ColorTimeline);
    framesCount = NonNegative(framesCount);
    CurveTimeline_Init(self, TIMELINE_COLOR, framesCount, ColorDispose, ColorApply);
    self->framesCount = framesCount * 5;
    self->frames = RUNTIME_CALLOC(float, self->framesCount);
    return self;
}

void ColorTimeline_SetFrame(ColorTimeline* self, int frameIndex, float time, float r, float g, float b, float a)
{
    SetBaseFrame(self->frames, self->framesCount, 5, frameIndex, {time, r, g, b, a});
}

// --- Attachment ---------------------------------------------------------------

AttachmentTimeline* AttachmentTimeline_Create(int framesCount)
{
    AttachmentTimeline* self = RUNTIME_NEW(AttachmentTimeline);
    // Attachment timelines have no curves: one time per frame and a parallel array of names.
    Timeline_Init(self, TIMELINE_ATTACHMENT, AttachmentDispose, AttachmentApply);
    self->framesCount = NonNegative(framesCount);
    self->frames = RUNTIME_CALLOC(float, self->framesCount);
    self->attachmentNames = RUNTIME_CALLOC(char*, self->framesCount);
    return self;
}

void AttachmentTimeline_SetFrame(AttachmentTimeline* self, int frameIndex, float time, const char* attachmentName)
{
    if (!ValidFrame(frameIndex, self->framesCount)) return;
    self->frames[frameIndex] = time;
    RUNTIME_REPLACE_TEXT(self->attachmentNames[frameIndex], attachmentName);
}

// --- Events -------------------------------------------------------------------

EventTimeline* EventTimeline_Create(int framesCount)
{
    EventTimeline* self = RUNTIME_NEW(EventTimeline);
    Timeline_Init(self, TIMELINE_EVENT, EventDispose, EventApply);
    self->framesCount = NonNegative(framesCount);
    self->frames = RUNTIME_CALLOC(float, self->framesCount);
    self->events = RUNTIME_CALLOC(Event*, self->framesCount);
    return self;
}

void EventTimeline_SetFrame(EventTimeline* self, int frameIndex, float time, Event* event)
{
    // The timeline takes the event in every case. It is disposed at once when the frame index is
    // outside the timeline, and an event already in that frame is disposed when replaced.
    if (!ValidFrame(frameIndex, self->framesCount)) {
        Event_Dispose(event);
        return;
    }
    self->frames[frameIndex] = time;
    Event_Dispose(self->events[frameIndex]);
    self->events[frameIndex] = event;
}

// --- Draw order ---------------------------------------------------------------

DrawOrderTimeline* DrawOrderTimeline_Create(int framesCount, int slotsCount)
{
    DrawOrderTimeline* self = RUNTIME_NEW(DrawOrderTimeline);
    Timeline_Init(self, TIMELINE_DRAWORDER, DrawOrderDispose, DrawOrderApply);
    self->framesCount = NonNegative(framesCount);
    self->frames = RUNTIME_CALLOC(float, self->framesCount);
    self->drawOrders = RUNTIME_CALLOC(int*, self->framesCount);
    // slotsCount fixes how many indexes each stored draw order holds.
    self->slotsCount = NonNegative(slotsCount);
    return self;
}

void DrawOrderTimeline_SetFrame(DrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder)
{
    if (!ValidFrame(frameIndex, self->framesCount)) return;
    self->frames[frameIndex] = time;
    // The frame's previous order is freed first. A null drawOrder leaves the frame without one,
    // which applying reads as the setup order.
    Runtime_Free(self->drawOrders[frameIndex]);
    self->drawOrders[frameIndex] = nullptr;
    if (!drawOrder) return;
    // drawOrder is read for slotsCount entries. The copy always has room for at least one int, so
    // an empty slot list still stores a non-null order.
    int* copy = RUNTIME_MALLOC(int, self->slotsCount > 0 ? self->slotsCount : 1);
    if (copy && self->slotsCount > 0) std::memcpy(copy, drawOrder, sizeof(int) * size_t(self->slotsCount));
    self->drawOrders[frameIndex] = copy;
}

// --- Deformation --------------------------------------------------------------

FfdTimeline* FfdTimeline_Create(int framesCount, int frameVerticesCount)
{
    FfdTimeline* self = RUNTIME_NEW(FfdTimeline);
    framesCount = NonNegative(framesCount);
    CurveTimeline_Init(self, TIMELINE_FFD, framesCount, FfdDispose, FfdApply);
    // Deformation frames take one time each, and every frame's vertices are a separate array.
    self->framesCount = framesCount;
    self->frames = RUNTIME_CALLOC(float, framesCount);
    self->frameVertices = RUNTIME_CALLOC(float*, framesCount);
    self->frameVerticesCount = NonNegative(frameVerticesCount);
    // Every frame holds its values from the start (zeros until set), so
    // applying never meets a frame without them.
    for (int i = 0; i < framesCount; ++i)
        self->frameVertices[i] = RUNTIME_CALLOC(float, self->frameVerticesCount > 0 ? self->frameVerticesCount : 1);
    return self;
}

void FfdTimeline_SetFrame(FfdTimeline* self, int frameIndex, float time, const float* vertices)
{
    if (!ValidFrame(frameIndex, self->framesCount)) return;
    self->frames[frameIndex] = time;
    float* values = self->frameVertices[frameIndex];
    size_t bytes = sizeof(float) * size_t(self->frameVerticesCount);
    // A null vertices array resets the frame to zeros.
    if (!values || bytes == 0) return;
    if (vertices) std::memcpy(values, vertices, bytes);
    else std::memset(values, 0, bytes);
}

// --- Flip ---------------------------------------------------------------------

FlipTimeline* FlipTimeline_Create(int framesCount, int x)
{
    FlipTimeline* self = RUNTIME_NEW(FlipTimeline);
    // A non-zero x makes a horizontal-flip timeline. Frames are (time, flip) pairs.
    Timeline_Init(self, x ? TIMELINE_FLIPX : TIMELINE_FLIPY, FlipDispose, FlipApply);
    self->x = x ? 1 : 0;
    self->framesCount = NonNegative(framesCount) * 2;
    self->frames = RUNTIME_CALLOC(float, self->framesCount);
    return self;
}

void FlipTimeline_SetFrame(FlipTimeline* self, int frameIndex, float time, int flip)
{
    SetBaseFrame(self->frames, self->framesCount, 2, frameIndex, {time, float(flip)});
}

// --- Animation ----------------------------------------------------------------

Animation* Animation_Create(const char* name, int timelinesCount)
{
    Animation* self = RUNTIME_NEW(Animation);
    self->name = RUNTIME_COPY_TEXT(name);
    self->timelinesCount = NonNegative(timelinesCount);
    // Timelines are filled in by the caller. Null entries are skipped when mixing and ignored when
    // disposing.
    self->timelines = RUNTIME_CALLOC(Timeline*, self->timelinesCount);
    return self;
}

void Animation_Dispose(Animation* self)
{
    if (!self) return;
    // Each timeline is disposed through its own dispose function before the array and the name are
    // freed.
    for (int i = 0; i < self->timelinesCount; ++i) Timeline_Dispose(self->timelines[i]);
    Runtime_Free(self->timelines);
    Runtime_Free(self->name);
    Runtime_Free(self);
}

void Animation_Apply(const Animation* self, Skeleton* skeleton, float lastTime, float time, int loop,
                     FiredEvents* events)
{
    // Applying is mixing at alpha 1: every timeline moves all the way to its keyed values.
    Animation_Mix(self, skeleton, lastTime, time, loop, events, 1);
}

void Animation_Mix(const Animation* self, Skeleton* skeleton, float lastTime, float time, int loop,
                   FiredEvents* events, float alpha)
{
    // A track entry made without an animation keys nothing.
    if (!self) return;
    // A looping animation with a non-zero duration folds both times into one cycle. Example:
    // duration 2, lastTime 3.9 and time 4.1 become 1.9 and 0.1, so lastTime > time, which the key
    // and event timelines read as a wrap.
    if (loop && self->duration != 0) {
        time = std::fmod(time, self->duration);
        lastTime = std::fmod(lastTime, self->duration);
    }
    for (int i = 0; i < self->timelinesCount; ++i)
        if (self->timelines[i]) Timeline_Apply(self->timelines[i], skeleton, lastTime, time, events, alpha);
}
