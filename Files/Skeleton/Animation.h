#pragma once
// Animations: a name, a duration and timelines, each of which keys one
// property of a bone, slot, constraint or the draw order over time.  Here
// are the records the setup data owns and the timeline base every kind
// shares (its kind and a per-timeline table of apply and dispose); the
// timeline kinds themselves build on this base.

struct Skeleton;
struct Event;
struct Timeline;

using TimelineApplyFunc = void (*)(const Timeline* self, Skeleton* skeleton, float lastTime, float time,
                                   Event** firedEvents, int* eventsCount, float alpha);
using TimelineDisposeFunc = void (*)(Timeline* self);

enum TimelineType {
    TIMELINE_SCALE,
    TIMELINE_ROTATE,
    TIMELINE_TRANSLATE,
    TIMELINE_COLOR,
    TIMELINE_ATTACHMENT,
    TIMELINE_EVENT,
    TIMELINE_DRAWORDER,
    TIMELINE_FFD,
    TIMELINE_IKCONSTRAINT,
    TIMELINE_FLIPX,
    TIMELINE_FLIPY
};

struct TimelineVtable {
    TimelineApplyFunc apply;
    TimelineDisposeFunc dispose;
};

struct Timeline {
    int type;                  // TimelineType
    TimelineVtable* vtable;    // owned, made by Timeline_Init
};

// Sets the kind and makes the table.
void Timeline_Init(Timeline* self, int type, TimelineDisposeFunc dispose, TimelineApplyFunc apply);
// Frees the table.
void Timeline_Deinit(Timeline* self);
// The kind's dispose (frees the timeline and what it owns).
void Timeline_Dispose(Timeline* self);
void Timeline_Apply(const Timeline* self, Skeleton* skeleton, float lastTime, float time, Event** firedEvents,
                    int* eventsCount, float alpha);

struct Animation {
    char* name;
    float duration;            // seconds
    int timelinesCount;
    Timeline** timelines;      // owned
};

// A copied name and a zero-filled array of timelinesCount timelines for the
// reader to fill; duration 0.
Animation* Animation_Create(const char* name, int timelinesCount);
// Disposes every timeline (null entries are passed over), then the array,
// the name and the animation.
void Animation_Dispose(Animation* self);
