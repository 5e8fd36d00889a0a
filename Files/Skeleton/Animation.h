#pragma once
// Animations: a name, a duration and timelines, each of which keys one
// property of a bone, slot, constraint or the draw order over time.
// Applying an animation at a time poses a skeleton; mixing applies it with
// a weight over the current pose; the event timeline also reports the
// events whose keys were passed since the last application.
//
// Times are seconds, angles degrees, values single precision.  Every frame
// array stores its frames one after another, each starting with its time.

struct Skeleton;
struct Attachment;
struct EventData;
struct Timeline;

// --- Events -----------------------------------------------------------------

// A keyed event: the shared definition and the values of this key.
struct Event {
    EventData* data;           // shared
    int intValue;
    float floatValue;
    char* stringValue;         // owned, or null
};

// Zero values; the reader fills them.
Event* Event_Create(EventData* data);
void Event_Dispose(Event* self);

// The events one application fires, in firing order.  The array grows as
// events are added, so any number of keys passed in one application is
// kept; the owner frees the array (the events belong to their timelines).
struct FiredEvents {
    Event** events;
    int count;
    int capacity;
};

// Room for capacity events, none fired.
void FiredEvents_Init(FiredEvents* self, int capacity);
void FiredEvents_Deinit(FiredEvents* self);
void FiredEvents_Add(FiredEvents* self, Event* event);

// --- Timeline base ----------------------------------------------------------

// events is null when the caller does not want the fired events.
using TimelineApplyFunc = void (*)(const Timeline* self, Skeleton* skeleton, float lastTime, float time,
                                   FiredEvents* events, float alpha);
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
void Timeline_Apply(const Timeline* self, Skeleton* skeleton, float lastTime, float time, FiredEvents* events,
                    float alpha);

// --- Curves -----------------------------------------------------------------

// Values per frame gap: the curve type, then 9 sampled (x, y) points of a
// Bezier easing.
constexpr int CURVE_GAP_SIZE = 19;
enum CurveType { CURVE_LINEAR, CURVE_STEPPED, CURVE_BEZIER };

struct CurveTimeline : Timeline {
    int gapsCount;             // frames - 1
    float* curves;             // CURVE_GAP_SIZE values per gap, zero (linear) at creation
};

// Timeline_Init plus zeroed curves for framesCount - 1 gaps.
void CurveTimeline_Init(CurveTimeline* self, int type, int framesCount, TimelineDisposeFunc dispose,
                        TimelineApplyFunc apply);
void CurveTimeline_Deinit(CurveTimeline* self);
// Gap indices outside the timeline are ignored.
void CurveTimeline_SetLinear(CurveTimeline* self, int gapIndex);
void CurveTimeline_SetStepped(CurveTimeline* self, int gapIndex);
// A cubic Bezier from (0, 0) to (1, 1) with the control points (cx1, cy1)
// and (cx2, cy2), sampled at t = 0.1 .. 0.9.
void CurveTimeline_SetCurve(CurveTimeline* self, int gapIndex, float cx1, float cy1, float cx2, float cy2);
// The eased percent of a gap: linear unchanged, stepped 0, Bezier read off
// the sampled points.
float CurveTimeline_GetCurvePercent(const CurveTimeline* self, int gapIndex, float percent);

// --- Timeline kinds ---------------------------------------------------------

// Scale, rotate, translate and IK-constraint timelines.
struct BaseTimeline : CurveTimeline {
    int framesCount;           // stored values: frames x values per frame
    float* frames;
    int boneIndex;             // the constraint's index for an IK timeline
};
using RotateTimeline = BaseTimeline;
using TranslateTimeline = BaseTimeline;
using ScaleTimeline = BaseTimeline;
using IkConstraintTimeline = BaseTimeline;

// frames x valuesPerFrame values, zero.
BaseTimeline* BaseTimeline_Create(int framesCount, int type, int valuesPerFrame, TimelineApplyFunc apply);
void BaseTimeline_Dispose(Timeline* self);

RotateTimeline* RotateTimeline_Create(int framesCount);
void RotateTimeline_SetFrame(RotateTimeline* self, int frameIndex, float time, float angle);
TranslateTimeline* TranslateTimeline_Create(int framesCount);
void TranslateTimeline_SetFrame(TranslateTimeline* self, int frameIndex, float time, float x, float y);
ScaleTimeline* ScaleTimeline_Create(int framesCount);
void ScaleTimeline_SetFrame(ScaleTimeline* self, int frameIndex, float time, float x, float y);
IkConstraintTimeline* IkConstraintTimeline_Create(int framesCount);
void IkConstraintTimeline_SetFrame(IkConstraintTimeline* self, int frameIndex, float time, float mix,
                                   int bendDirection);

struct ColorTimeline : CurveTimeline {
    int framesCount;           // frames x 5 (time, r, g, b, a)
    float* frames;
    int slotIndex;
};

ColorTimeline* ColorTimeline_Create(int framesCount);
void ColorTimeline_SetFrame(ColorTimeline* self, int frameIndex, float time, float r, float g, float b, float a);

struct AttachmentTimeline : Timeline {
    int framesCount;           // frames
    float* frames;             // times
    int slotIndex;
    char** attachmentNames;    // owned copies, or null for no attachment
};

AttachmentTimeline* AttachmentTimeline_Create(int framesCount);
void AttachmentTimeline_SetFrame(AttachmentTimeline* self, int frameIndex, float time, const char* attachmentName);

struct EventTimeline : Timeline {
    int framesCount;           // frames
    float* frames;             // times
    Event** events;            // owned, one per frame
};

EventTimeline* EventTimeline_Create(int framesCount);
// Takes the event (a previous one at that index is freed).
void EventTimeline_SetFrame(EventTimeline* self, int frameIndex, float time, Event* event);

struct DrawOrderTimeline : Timeline {
    int framesCount;           // frames
    float* frames;             // times
    int** drawOrders;          // per frame slotsCount slot indices, or null for the setup order
    int slotsCount;
};

DrawOrderTimeline* DrawOrderTimeline_Create(int framesCount, int slotsCount);
// Copies slotsCount indices of drawOrder (null: the setup order).
void DrawOrderTimeline_SetFrame(DrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder);

struct FfdTimeline : CurveTimeline {
    int framesCount;           // frames
    float* frames;             // times
    int frameVerticesCount;    // values per frame
    float** frameVertices;     // per frame frameVerticesCount values (owned)
    int slotIndex;
    Attachment* attachment;    // the attachment deformed (shared)
};

FfdTimeline* FfdTimeline_Create(int framesCount, int frameVerticesCount);
// Copies frameVerticesCount values (null: zeros).
void FfdTimeline_SetFrame(FfdTimeline* self, int frameIndex, float time, const float* vertices);

struct FlipTimeline : Timeline {
    int x;                     // 1: flipX, 0: flipY
    int framesCount;           // frames x 2 (time, flip)
    float* frames;
    int boneIndex;
};

FlipTimeline* FlipTimeline_Create(int framesCount, int x);
void FlipTimeline_SetFrame(FlipTimeline* self, int frameIndex, float time, int flip);

// --- Animation --------------------------------------------------------------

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
// With loop set and a duration, both times are taken modulo the duration;
// then every timeline is applied with alpha 1.  Fired events are added to
// events when it is not null.
void Animation_Apply(const Animation* self, Skeleton* skeleton, float lastTime, float time, int loop,
                     FiredEvents* events);
// The same with a weight over the current pose.
void Animation_Mix(const Animation* self, Skeleton* skeleton, float lastTime, float time, int loop,
                   FiredEvents* events, float alpha);
