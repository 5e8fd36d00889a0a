#pragma once
// Playing animations on numbered tracks.  Each track has a current entry,
// a queue of entries that follow it after a delay, and possibly a previous
// entry being crossfaded out; the crossfade length of each pair of
// animations comes from the state data.  Advancing time (Update) and posing
// a skeleton (Apply) are separate steps; tracks are applied in index order,
// so higher tracks override lower ones for what they key.  Starts, ends,
// completions and keyed events go to the entry's listener, then the
// state's; a listener may change the state, which the state checks after
// every call.
//
// Times are seconds, single precision.

#include "Files/Skeleton/Animation.h"

struct SkeletonData;
struct AnimationState;

// --- Mix durations ------------------------------------------------------------

struct ToEntry {
    Animation* animation;      // mixed to
    float duration;
    ToEntry* next;
};

struct FromEntry {
    Animation* animation;      // mixed from
    ToEntry* toEntries;
    FromEntry* next;
};

struct AnimationStateData {
    SkeletonData* skeletonData;  // shared
    float defaultMix;            // 0 at creation
    FromEntry* entries;          // new entries go to the head
};

ToEntry* ToEntry_Create(Animation* to, float duration);
void ToEntry_Dispose(ToEntry* self);
FromEntry* FromEntry_Create(Animation* from);
void FromEntry_Dispose(FromEntry* self);

AnimationStateData* AnimationStateData_Create(SkeletonData* skeletonData);
void AnimationStateData_Dispose(AnimationStateData* self);
// Animations are compared by identity.
void AnimationStateData_SetMix(AnimationStateData* self, Animation* from, Animation* to, float duration);
// Nothing when either name names no animation of the data.
void AnimationStateData_SetMixByName(AnimationStateData* self, const char* fromName, const char* toName,
                                     float duration);
// The pair's duration, else the default mix.
float AnimationStateData_GetMix(const AnimationStateData* self, const Animation* from, const Animation* to);

// --- Tracks ---------------------------------------------------------------------

enum AnimationEventType { ANIMATION_START, ANIMATION_END, ANIMATION_COMPLETE, ANIMATION_EVENT };

using AnimationStateListener = void (*)(AnimationState* state, int trackIndex, int type, Event* event,
                                        int loopCount);

struct TrackEntry {
    AnimationState* state;     // owner
    TrackEntry* next;          // queued after this one
    TrackEntry* previous;      // being mixed out under this one (owned)
    Animation* animation;
    int loop;
    float delay;               // queued entries: seconds after which they replace the current one
    float time;                // play position
    float lastTime;            // play position at the last apply (-1: never applied)
    float endTime;             // the animation's duration
    float timeScale;           // 1
    AnimationStateListener listener;
    float mixTime;             // mixed so far
    float mixDuration;         // length of the mix from previous
    float mix;                 // weight without a previous entry (1)
    void* rendererObject;      // free for the caller
};

TrackEntry* TrackEntry_Create(AnimationState* state);
// Disposes the entry's previous entry, then the entry.
void TrackEntry_Dispose(TrackEntry* self);

using TrackEntryCreateFunc = TrackEntry* (*)(AnimationState* state);
using TrackEntryDisposeFunc = void (*)(TrackEntry* entry);

struct AnimationState {
    AnimationStateData* data;  // shared
    float timeScale;           // 1
    AnimationStateListener listener;
    int tracksCount;
    TrackEntry** tracks;       // current entries (owned), null for an empty track
    void* rendererObject;      // free for the caller
    FiredEvents events;        // reused by every track and every apply (room for 64, grows)
    TrackEntryCreateFunc createTrackEntry;
    TrackEntryDisposeFunc disposeTrackEntry;
};

// The default entry factory and disposer.
TrackEntry* AnimationState_CreateTrackEntry(AnimationState* state);
void AnimationState_DisposeTrackEntry(TrackEntry* entry);
// Disposes entry and every entry queued after it, in queue order.
void AnimationState_DisposeAllEntries(AnimationState* self, TrackEntry* entry);

AnimationState* AnimationState_Create(AnimationStateData* data);
// Frees the event buffer, every track's entries and the state.
void AnimationState_Dispose(AnimationState* self);

// Advances every track by delta (times the state's time scale); queued
// entries whose delay has passed become current, finished non-looping
// entries end.
void AnimationState_Update(AnimationState* self, float delta);
// Poses skeleton with every track and reports the track's events and
// completions.
void AnimationState_Apply(AnimationState* self, Skeleton* skeleton);

// Ends the track's entry (END), disposing it and its queue.  Negative or
// unknown tracks are ignored.
void AnimationState_ClearTrack(AnimationState* self, int trackIndex);
void AnimationState_ClearTracks(AnimationState* self);

// Drops the track's queue and makes a new entry current, mixed from the
// old one as the data says.  Null for a negative track.
TrackEntry* AnimationState_SetAnimation(AnimationState* self, int trackIndex, Animation* animation, int loop);
// Null when the data has no animation of that name.
TrackEntry* AnimationState_SetAnimationByName(AnimationState* self, int trackIndex, const char* animationName,
                                              int loop);
// Queues a new entry behind the track's last one (or makes it current at
// once on an empty track, without START); a delay of 0 or less starts it
// when the last one ends, less the mix.  Null for a negative track.
TrackEntry* AnimationState_AddAnimation(AnimationState* self, int trackIndex, Animation* animation, int loop,
                                        float delay);
TrackEntry* AnimationState_AddAnimationByName(AnimationState* self, int trackIndex, const char* animationName,
                                              int loop, float delay);
// The track's current entry; null for an empty or unknown track.
TrackEntry* AnimationState_GetCurrent(const AnimationState* self, int trackIndex);
