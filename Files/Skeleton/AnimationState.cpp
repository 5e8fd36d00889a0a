/*
 * Plays animations on numbered tracks and keeps the crossfade length for each pair of animations
 * in a list of from-animations, each holding its own list of to-animations with durations. The
 * tracks array holds one current entry per track: `next` links the entries queued behind it, and
 * `previous` is the entry it is still mixing out of. Update only advances times, promotes queued
 * entries whose delay has passed and ends finished ones. Apply then poses the skeleton from the
 * times Update left and reports events and completions. Every listener call can replace or clear a
 * track, so after each call the code checks with Holds that the track still holds the entry before
 * it goes on. Entries are made and freed through the state's createTrackEntry and
 * disposeTrackEntry hooks.
 */
#include "Files/Skeleton/AnimationState.h"

#include <cmath>
#include <cstring>

#include "Files/Code/RValue_Convert.h"
#include "Files/Skeleton/Runtime.h"
#include "Files/Skeleton/SkeletonData.h"

namespace {

// Initial capacity handed to FiredEvents_Init for the event buffer that every track shares.
constexpr int kEventBufferSize = 64;

// The track's current entry when the track exists; otherwise the track
// array is grown to hold it and the result is null.  Negative tracks do
// not exist; *ok tells whether the track is there afterwards.
TrackEntry* ExpandToIndex(AnimationState* self, int index, bool* ok)
{
    *ok = false;
    if (index < 0) return nullptr;
    if (index < self->tracksCount) {
        *ok = true;
        return self->tracks[index];
    }
    // The array is sized so that index becomes the last slot. For example, index 3 with one track
    // grows the array to four slots and copies only slot 0 across.
    TrackEntry** grown = RUNTIME_CALLOC(TrackEntry*, size_t(index) + 1);
    if (!grown) return nullptr;
    // The copy is skipped when there are no tracks yet, since the old array then holds nothing to
    // copy.
    if (self->tracksCount > 0) std::memcpy(grown, self->tracks, sizeof(TrackEntry*) * size_t(self->tracksCount));
    Runtime_Free(self->tracks);
    self->tracks = grown;
    self->tracksCount = index + 1;
    *ok = true;
    // The track did not exist before, so it has no current entry; ok is still true.
    return nullptr;
}

// Whether track still holds entry (a listener may have replaced it).
inline bool Holds(const AnimationState* self, int track, const TrackEntry* entry)
{
    // The bounds test matters because a listener may have called ClearTracks, which sets
    // tracksCount to 0.
    return track < self->tracksCount && self->tracks[track] == entry;
}

void DisposeEntry(AnimationState* self, TrackEntry* entry)
{
    if (entry) self->disposeTrackEntry(entry);
}

// Makes entry current on the track: END goes to the old entry, the crossfade is chosen, then START
// goes to the new one. Callers pass a track that ExpandToIndex accepts.
void SetCurrent(AnimationState* self, int index, TrackEntry* entry)
{
    bool ok;
    TrackEntry* current = ExpandToIndex(self, index, &ok);
    if (current) {
        TrackEntry* previous = current->previous;
        // This is unlinked because TrackEntry_Dispose frees the whole chain of previous entries.
        // Without it, disposing current below would also free the previous entry that the new
        // entry may take over.
        current->previous = nullptr;
        if (current->listener) current->listener(self, index, ANIMATION_END, nullptr, 0);
        if (self->listener) self->listener(self, index, ANIMATION_END, nullptr, 0);

        // A zero mix from the data means a hard cut with no crossfade.
        entry->mixDuration = AnimationStateData_GetMix(self->data, current->animation, entry->animation);
        if (entry->mixDuration > 0) {
            entry->mixTime = 0;
            // A mix less than half done mixes on from the older entry.
            if (previous && current->mixTime / current->mixDuration < 0.5f) {
                entry->previous = previous;
                DisposeEntry(self, current);
            } else {
                entry->previous = current;
                DisposeEntry(self, previous);
            }
        } else {
            // Both go: the entry being replaced and the one it mixed from.
            DisposeEntry(self, current);
            DisposeEntry(self, previous);
        }
    }
    // The slot is written after the END listeners run and after any disposal.
    self->tracks[index] = entry;
    if (entry->listener) {
        entry->listener(self, index, ANIMATION_START, nullptr, 0);
        // If the entry's listener has already replaced the entry, the state's listener gets no
        // START.
        if (!Holds(self, index, entry)) return;
    }
    if (self->listener) self->listener(self, index, ANIMATION_START, nullptr, 0);
}

TrackEntry* NewEntry(AnimationState* self, Animation* animation, int loop)
{
    // This goes through the hook, so a custom factory still has these four fields set here.
    TrackEntry* entry = self->createTrackEntry(self);
    entry->animation = animation;
    entry->loop = loop;
    // A null animation gives an endTime of 0.
    entry->endTime = animation ? animation->duration : 0;
    return entry;
}

// Reports one notification to the entry's listener, then the state's;
// false as soon as the track no longer holds the entry.
bool Notify(AnimationState* self, int track, TrackEntry* entry, int type, Event* event, int loopCount)
{
    if (entry->listener) {
        entry->listener(self, track, type, event, loopCount);
        if (!Holds(self, track, entry)) return false;
    }
    if (self->listener) {
        self->listener(self, track, type, event, loopCount);
        if (!Holds(self, track, entry)) return false;
    }
    return true;
}

}  // namespace

// --- Mix durations --------------------------------------------------------------

ToEntry* ToEntry_Create(Animation* to, float duration)
{
    ToEntry* self = RUNTIME_NEW(ToEntry);
    self->animation = to;
    self->duration = duration;
    return self;
}

void ToEntry_Dispose(ToEntry* self) { Runtime_Free(self); }

FromEntry* FromEntry_Create(Animation* from)
{
    FromEntry* self = RUNTIME_NEW(FromEntry);
    self->animation = from;
    return self;
}

void FromEntry_Dispose(FromEntry* self) { Runtime_Free(self); }

AnimationStateData* AnimationStateData_Create(SkeletonData* skeletonData)
{
    AnimationStateData* self = RUNTIME_NEW(AnimationStateData);
    self->skeletonData = skeletonData;
    return self;
}

void AnimationStateData_Dispose(AnimationStateData* self)
{
    if (!self) return;
    for (FromEntry* from = self->entries; from;) {
        for (ToEntry* to = from->toEntries; to;) {
            ToEntry* next = to->next;
            ToEntry_Dispose(to);
            to = next;
        }
        FromEntry* next = from->next;
        FromEntry_Dispose(from);
        from = next;
    }
    Runtime_Free(self);
}

void AnimationStateData_SetMix(AnimationStateData* self, Animation* from, Animation* to, float duration)
{
    // Searches for a from-entry for this animation; if none exists, a new one is pushed at the
    // head.
    FromEntry* fromEntry = self->entries;
    while (fromEntry && fromEntry->animation != from) fromEntry = fromEntry->next;
    if (!fromEntry) {
        fromEntry = FromEntry_Create(from);
        fromEntry->next = self->entries;
        self->entries = fromEntry;
    }
    // An existing pair is updated in place, so SetMix keeps at most one ToEntry for each pair.
    for (ToEntry* toEntry = fromEntry->toEntries; toEntry; toEntry = toEntry->next) {
        if (toEntry->animation == to) {
            toEntry->duration = duration;
            return;
        }
    }
    ToEntry* toEntry = ToEntry_Create(to, duration);
    toEntry->next = fromEntry->toEntries;
    fromEntry->toEntries = toEntry;
}

void AnimationStateData_SetMixByName(AnimationStateData* self, const char* fromName, const char* toName,
                                     float duration)
{
    Animation* from = SkeletonData_FindAnimation(self->skeletonData, fromName);
    // The call stops silently on an unknown name, so no mix entry is created.
    if (!from) return;
    Animation* to = SkeletonData_FindAnimation(self->skeletonData, toName);
    if (!to) return;
    AnimationStateData_SetMix(self, from, to, duration);
}

float AnimationStateData_GetMix(const AnimationStateData* self, const Animation* from, const Animation* to)
{
    for (const FromEntry* fromEntry = self->entries; fromEntry; fromEntry = fromEntry->next) {
        if (fromEntry->animation != from) continue;
        for (const ToEntry* toEntry = fromEntry->toEntries; toEntry; toEntry = toEntry->next)
            if (toEntry->animation == to) return toEntry->duration;
    }
    // This is reached when no pair matches. An unset pair returns defaultMix, while a pair set to
    // 0.2 returns 0.2.
    return self->defaultMix;
}

// --- Entries --------------------------------------------------------------------

TrackEntry* TrackEntry_Create(AnimationState* state)
{
    TrackEntry* self = RUNTIME_NEW(TrackEntry);
    self->state = state;
    // With -1, a non-looping animation with an endTime of 0 completes on its first Apply, because
    // -1 < 0 and the time 0 is >= 0.
    self->lastTime = -1;
    self->timeScale = 1;
    // A mix of 1 makes Apply use Animation_Apply rather than Animation_Mix when there is no
    // previous entry.
    self->mix = 1;
    return self;
}

// Only the previous chain is followed; queued entries on `next` are freed by
// AnimationState_DisposeAllEntries.
void TrackEntry_Dispose(TrackEntry* self)
{
    // The chain of previous entries is disposed oldest last, without
    // recursion.
    while (self) {
        TrackEntry* previous = self->previous;
        Runtime_Free(self);
        self = previous;
    }
}

TrackEntry* AnimationState_CreateTrackEntry(AnimationState* state) { return TrackEntry_Create(state); }

void AnimationState_DisposeTrackEntry(TrackEntry* entry) { TrackEntry_Dispose(entry); }

void AnimationState_DisposeAllEntries(AnimationState* self, TrackEntry* entry)
{
    while (entry) {
        // The next link is read first because the hook frees the entry.
        TrackEntry* next = entry->next;
        DisposeEntry(self, entry);
        entry = next;
    }
}

// --- State ----------------------------------------------------------------------

AnimationState* AnimationState_Create(AnimationStateData* data)
{
    AnimationState* self = RUNTIME_NEW(AnimationState);
    self->data = data;
    self->timeScale = 1;
    FiredEvents_Init(&self->events, kEventBufferSize);
    // These are the defaults; a caller can replace the hooks after creation.
    self->createTrackEntry = AnimationState_CreateTrackEntry;
    self->disposeTrackEntry = AnimationState_DisposeTrackEntry;
    return self;
}

void AnimationState_Dispose(AnimationState* self)
{
    if (!self) return;
    FiredEvents_Deinit(&self->events);
    // Unlike ClearTrack, this sends no END to any listener.
    for (int i = 0; i < self->tracksCount; ++i) AnimationState_DisposeAllEntries(self, self->tracks[i]);
    Runtime_Free(self->tracks);
    Runtime_Free(self);
}

void AnimationState_Update(AnimationState* self, float delta)
{
    // The scales multiply. For example, state scale 2, entry scale 0.5 and delta 0.1 advance the
    // entry's time by 0.1.
    delta *= self->timeScale;
    for (int i = 0; i < self->tracksCount; ++i) {
        TrackEntry* current = self->tracks[i];
        if (!current) continue;
        current->time += delta * current->timeScale;
        if (TrackEntry* previous = current->previous) {
            // The mix advances by the previous entry's scaled delta, not by the current entry's.
            float previousDelta = delta * previous->timeScale;
            previous->time += previousDelta;
            current->mixTime += previousDelta;
        }
        if (TrackEntry* next = current->next) {
            // The tests use lastTime, the time of the last apply.
            next->time = current->lastTime - next->delay;
            if (next->time >= 0) SetCurrent(self, i, next);
        } else if (!current->loop && current->lastTime >= current->endTime) {
            AnimationState_ClearTrack(self, i);
        }
    }
}

void AnimationState_Apply(AnimationState* self, Skeleton* skeleton)
{
    FiredEvents* events = &self->events;
    for (int i = 0; i < self->tracksCount; ++i) {
        TrackEntry* current = self->tracks[i];
        if (!current) continue;
        // The shared buffer is emptied for each track before that track fills it.
        events->count = 0;
        float time = current->time;
        if (!current->loop && time > current->endTime) time = current->endTime;

        TrackEntry* previous = current->previous;
        if (!previous) {
            if (current->mix == 1) {
                Animation_Apply(current->animation, skeleton, current->lastTime, time, current->loop, events);
            } else {
                Animation_Mix(current->animation, skeleton, current->lastTime, time, current->loop, events,
                              current->mix);
            }
        } else {
            // mixDuration is above 0 whenever there is a previous entry. For example, mixTime 0.1
            // of 0.4 with mix 1 gives alpha 0.25.
            float alpha = current->mixTime / current->mixDuration * current->mix;
            float previousTime = previous->time;
            if (!previous->loop && previousTime > previous->endTime) previousTime = previous->endTime;
            // The previous entry is posed at a single instant with no event buffer, so it fires no
            // events; current is then mixed over it.
            Animation_Apply(previous->animation, skeleton, previousTime, previousTime, previous->loop, nullptr);
            // Once the fade is done, the previous entry is freed and current is applied at full
            // weight.
            if (alpha >= 1) {
                alpha = 1;
                DisposeEntry(self, previous);
                current->previous = nullptr;
            }
            Animation_Mix(current->animation, skeleton, current->lastTime, time, current->loop, events, alpha);
        }

        // A listener that replaces the entry ends this track's apply.
        bool held = true;
        for (int k = 0; k < events->count && held; ++k)
            held = Notify(self, i, current, ANIMATION_EVENT, events->events[k], 0);
        if (!held) continue;

        // A finished loop iteration, or the end of a non-looping animation.
        bool complete = current->loop
                            ? std::fmod(current->lastTime, current->endTime) > std::fmod(time, current->endTime)
                            : current->lastTime < current->endTime && time >= current->endTime;
        // For a looping entry with endTime 1, going from lastTime 0.9 to time 1.1 gives 0.9 > 0.1,
        // so it is complete; loopCount is then trunc(1.1 / 1) = 1.
        if (complete) {
            int loopCount = Real_TruncInt32(double(time) / double(current->endTime));
            if (!Notify(self, i, current, ANIMATION_COMPLETE, nullptr, loopCount)) continue;
        }
        // This stores the unclamped time and is skipped whenever a listener has replaced the
        // entry.
        current->lastTime = current->time;
    }
}

void AnimationState_ClearTrack(AnimationState* self, int trackIndex)
{
    if (trackIndex < 0 || trackIndex >= self->tracksCount) return;
    TrackEntry* current = self->tracks[trackIndex];
    if (!current) return;
    // END goes out while the entry is still in its slot.
    if (current->listener) current->listener(self, trackIndex, ANIMATION_END, nullptr, 0);
    if (self->listener) self->listener(self, trackIndex, ANIMATION_END, nullptr, 0);
    // A listener may have cleared or replaced the track meanwhile.
    if (!Holds(self, trackIndex, current)) return;
    // The slot is emptied before disposal, so the track holds no freed entry.
    self->tracks[trackIndex] = nullptr;
    AnimationState_DisposeAllEntries(self, current);
}

void AnimationState_ClearTracks(AnimationState* self)
{
    for (int i = 0; i < self->tracksCount; ++i) AnimationState_ClearTrack(self, i);
    // The array is kept; a later ExpandToIndex grows it again from 0.
    self->tracksCount = 0;
}

TrackEntry* AnimationState_SetAnimation(AnimationState* self, int trackIndex, Animation* animation, int loop)
{
    bool ok;
    TrackEntry* current = ExpandToIndex(self, trackIndex, &ok);
    // A negative track adds nothing and returns null.
    if (!ok) return nullptr;
    if (current) {
        // Only the queue is dropped here; the old current entry is handed to SetCurrent to mix
        // from or to dispose.
        AnimationState_DisposeAllEntries(self, current->next);
        current->next = nullptr;
    }
    TrackEntry* entry = NewEntry(self, animation, loop);
    SetCurrent(self, trackIndex, entry);
    return entry;
}

TrackEntry* AnimationState_SetAnimationByName(AnimationState* self, int trackIndex, const char* animationName,
                                              int loop)
{
    Animation* animation = SkeletonData_FindAnimation(self->data->skeletonData, animationName);
    return animation ? AnimationState_SetAnimation(self, trackIndex, animation, loop) : nullptr;
}

TrackEntry* AnimationState_AddAnimation(AnimationState* self, int trackIndex, Animation* animation, int loop,
                                        float delay)
{
    bool ok;
    // last is the track's current entry, or null for an empty or newly grown track.
    TrackEntry* last = ExpandToIndex(self, trackIndex, &ok);
    if (!ok) return nullptr;
    TrackEntry* entry = NewEntry(self, animation, loop);
    if (last) {
        while (last->next) last = last->next;
        last->next = entry;
    } else {
        // On an empty track the entry becomes current directly and no listener is called.
        self->tracks[trackIndex] = entry;
    }
    // Any delay of 0 or less is added to the computed start. For example, if the last entry ends
    // at 2 with a mix of 0.3, a delay of 0 becomes 1.7 and a delay of -0.5 becomes 1.2. Update
    // measures this against the previous entry's lastTime.
    if (delay <= 0) {
        // Start when the last entry ends, less the mix into this one.
        if (last) delay += last->endTime - AnimationStateData_GetMix(self->data, last->animation, animation);
        else delay = 0;
    }
    entry->delay = delay;
    return entry;
}

TrackEntry* AnimationState_AddAnimationByName(AnimationState* self, int trackIndex, const char* animationName,
                                              int loop, float delay)
{
    Animation* animation = SkeletonData_FindAnimation(self->data->skeletonData, animationName);
    return animation ? AnimationState_AddAnimation(self, trackIndex, animation, loop, delay) : nullptr;
}

TrackEntry* AnimationState_GetCurrent(const AnimationState* self, int trackIndex)
{
    // Out-of-range tracks, negative ones included, give null.
    if (trackIndex < 0 || trackIndex >= self->tracksCount) return nullptr;
    return self->tracks[trackIndex];
}
