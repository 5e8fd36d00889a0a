#include "Files/Run/Run_Events.h"

#include <cmath>
#include <cstring>

#include "Files/Code/RValue_Convert.h"
#include "Files/State/Profiler_Hooks.h"
#include "Files/Function/Function_Kesh.h"
#include "Files/Function/Function_Push.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics/GR_ViewMap.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Map.h"
#include "Files/TimeLine/TimeLine_Main.h"

namespace {

constexpr int kProfilerEngine = 6;
constexpr int kZoneStep = 4;
constexpr int kZoneAlarm = 8;
constexpr int kZoneMouse = 9;
constexpr int kZoneOther = 10;

// Opens a profiler zone for the scope when profiling is on.
struct Zone : ProfileScope {
    explicit Zone(int zone) : ProfileScope(kProfilerEngine, zone) {}
};

// Visits the live instances listed for (type, subtype) whose creation stamp
// is at most `stamp`: the objects of the event list in order, each object's
// own instances in order of addition.  The next node is read before the
// visit.  The list is re-read at every step, since event code may rebuild
// the event lists (the nodes and object records themselves stay).
template <class F>
inline void ForListed(int type, int subtype, uint64_t stamp, F&& visit)
{
    const EventList& list = Object_GetEventList(type, subtype);
    for (int32_t i = 0; i < list.count; ++i) {
        CObjectType* object = Object_Get(list.objects[i]);
        if (!object) continue;
        for (ObjectInstanceNode* node = object->m_instances.head; node;) {
            ObjectInstanceNode* next = node->next;
            CInstance* inst = node->instance;
            if (inst->IsLive() && inst->i_creation_stamp <= stamp) visit(inst);
            node = next;
        }
    }
}

inline uint64_t TakeStamp() { return g_PassStamp++; }

// Whether any of n bytes is not zero (eight at a time).
inline bool AnyByteSet(const uint8_t* bytes, size_t n)
{
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        memcpy(&word, bytes + i, 8);
        any |= word;
    }
    for (; i < n; ++i) any |= bytes[i];
    return any != 0;
}

void RaiseListed(int type, int subtype) { PerformListedEvent(type, subtype, false); }

// --- Other events -----------------------------------------------------------------------

inline bool HasShape(const CInstance* inst)
{
    return Sprite_Exists(inst->i_spriteindex) || Sprite_Exists(inst->i_maskindex);
}

inline void PrepareBox(CInstance* inst)
{
    if (inst->i_bbox_dirty) inst->Compute_BoundingBox(true);
}

struct Rect {
    float left, top, right, bottom;
};

// Outside the rectangle: a shape's box entirely beyond one edge; without a
// shape the position beyond one edge.
inline bool Outside(CInstance* inst, const Rect& r)
{
    PrepareBox(inst);
    if (HasShape(inst)) {
        const tagQKRECT& b = inst->i_bbox;
        return float(b.right) < r.left || float(b.left) > r.right || float(b.bottom) < r.top ||
               float(b.top) > r.bottom;
    }
    return inst->i_x < r.left || inst->i_x > r.right || inst->i_y < r.top || inst->i_y > r.bottom;
}

// Across an edge: a shape's box reaching beyond one edge; without a shape
// the position beyond one edge (the same test as outside).
inline bool Boundary(CInstance* inst, const Rect& r)
{
    PrepareBox(inst);
    if (HasShape(inst)) {
        const tagQKRECT& b = inst->i_bbox;
        return float(b.left) < r.left || float(b.right) > r.right || float(b.top) < r.top ||
               float(b.bottom) > r.bottom;
    }
    return inst->i_x < r.left || inst->i_x > r.right || inst->i_y < r.top || inst->i_y > r.bottom;
}

inline float Nearest(float v) { return float(Real_TruncInt32(std::nearbyint(double(v)))); }

// The room area that view i shows.
Rect ViewRect(const CView& view)
{
    if (!g_LayerMode)
        return Rect{Nearest(view.xview), Nearest(view.yview), Nearest(view.xview + view.wview),
                    Nearest(view.yview + view.hview)};
    float m[16];
    if (!CameraManager_GetViewProjMat(view.cameraId, m)) return Rect{0, 0, 0, 0};
    Rect r{0, 0, 0, 0};
    bool first = true;
    for (float cx : {-1.0f, 1.0f}) {
        for (float cy : {-1.0f, 1.0f}) {
            float x = cx * m[0] + cy * m[4] + m[12];
            float y = cx * m[1] + cy * m[5] + m[13];
            if (first || x < r.left) r.left = x;
            if (first || x > r.right) r.right = x;
            if (first || y < r.top) r.top = y;
            if (first || y > r.bottom) r.bottom = y;
            first = false;
        }
    }
    return r;
}

// --- Timelines ----------------------------------------------------------------------------

void RunTimeline(CInstance* inst)
{
    int32_t index = inst->i_timelineindex;
    CTimeLine* timeline = TimeLine_Get(index);
    if (!timeline || timeline->GetMomentCount() < 1) return;
    float p = inst->i_timelineposition;
    float s = inst->i_timelinespeed;
    float q = inst->i_timelineprevposition;
    float e = p;
    // The moments to run are fixed before any runs; a moment may change or
    // delete the timeline, which ExecuteTimeLineMoment looks up afresh.
    if (s == 0.0f) {
        int32_t to = timeline->FindMoment(double(p));
        for (int32_t m = timeline->FindMoment(double(q)); m < to; ++m) ExecuteTimeLineMoment(inst, inst, index, m);
    } else if (s > 0.0f) {
        e = p + s;
        int32_t to = timeline->FindMoment(double(e));
        for (int32_t m = timeline->FindMoment(double(p)); m < to; ++m) ExecuteTimeLineMoment(inst, inst, index, m);
    } else {
        e = p + s;
        int32_t stop = timeline->FindMoment(double(e));
        for (int32_t m = timeline->FindMomentAtOrBefore(double(p)); m > stop && m >= 0; --m)
            ExecuteTimeLineMoment(inst, inst, index, m);
    }
    if (inst->i_timelineposition == p) inst->i_timelineposition = e;
    inst->i_timelineprevposition = p;
    if (!inst->i_timelineloop) return;
    timeline = TimeLine_Get(index);
    if (!timeline || timeline->GetMomentCount() < 1) return;
    float last = float(timeline->GetMomentTime(timeline->GetMomentCount() - 1));
    if (s >= 0.0f) {
        if (inst->i_timelineposition > last) inst->i_timelineposition = 0.0f;
    } else if (inst->i_timelineposition < 0.0f) {
        inst->i_timelineposition = last;
    }
}

// --- Mouse ----------------------------------------------------------------------------------

constexpr int kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 3;

inline bool Held(int button) { return IO_MouseButtonDown(button, 0) || IO_MouseButtonPressed(button, 0); }

}  // namespace

// --- Passes ---------------------------------------------------------------------------------

void HandleStep(int kind)
{
    Zone zone(kZoneStep);
    RaiseListed(EVENT_STEP, kind);
}

void HandleTimelines()
{
    CRoom* room = Run_Room;
    if (!room) return;
    uint64_t stamp = TakeStamp();
    for (CInstance* inst = room->m_Active.first; inst;) {
        CInstance* next = inst->i_active_next;
        if (inst->IsLive() && inst->i_creation_stamp <= stamp && inst->i_timelinerunning &&
            inst->i_timelineindex >= 0)
            RunTimeline(inst);
        inst = next;
    }
}

void HandleAlarm()
{
    Zone zone(kZoneAlarm);
    uint64_t stamp = TakeStamp();
    // Timers count down only for instances of objects listed for that alarm:
    // with none listed for any, there is nothing to count.
    if (!Object_AnyListed(EVENT_ALARM)) return;
    for (int alarm = 0; alarm < INSTANCE_ALARM_COUNT; ++alarm) {
        ForListed(EVENT_ALARM, alarm, stamp, [alarm](CInstance* inst) {
            int32_t& timer = inst->i_timer[alarm];
            if (timer < 0) return;
            if (--timer == 0) PerformEventForInstance(inst, inst, EVENT_ALARM, alarm);
        });
    }
}

void HandleKeyboard()
{
    // Without a handler of any of the three kinds nothing can run.
    if (!Object_AnyListed(EVENT_KEYBOARD) && !Object_AnyListed(EVENT_KEYPRESS) && !Object_AnyListed(EVENT_KEYRELEASE))
        return;
    bool anyDown = false, anyPressed = false, anyReleased = false;
    // Object lists stop at subtype 128, so higher key codes raise nothing.
    // A step without any key down or changed has no key to look at.
    const bool anyKey = AnyByteSet(IO_KeyState.down + 8, IO_KEY_COUNT - 8) ||
                        AnyByteSet(IO_KeyState.pressed + 8, IO_KEY_COUNT - 8) ||
                        AnyByteSet(IO_KeyState.released + 8, IO_KEY_COUNT - 8);
    for (int key = anyKey ? 8 : IO_KEY_COUNT; key < IO_KEY_COUNT; ++key) {
        bool pressed = IO_KeyState.pressed[key] != 0;
        if (IO_KeyState.down[key] || pressed) {
            RaiseListed(EVENT_KEYBOARD, key);
            anyDown = true;
        }
        if (pressed) {
            RaiseListed(EVENT_KEYPRESS, key);
            anyPressed = true;
        }
        if (IO_KeyState.released[key]) {
            RaiseListed(EVENT_KEYRELEASE, key);
            anyReleased = true;
        }
    }
    RaiseListed(EVENT_KEYBOARD, anyDown ? 1 : 0);
    RaiseListed(EVENT_KEYPRESS, anyPressed ? 1 : 0);
    RaiseListed(EVENT_KEYRELEASE, anyReleased ? 1 : 0);
}

void HandleMouse()
{
    if (!GR_Window_IsVisible()) return;
    Zone zone(kZoneMouse);
    // Without a mouse handler nothing can run (nor needs the mouse's place).
    if (!Object_AnyListed(EVENT_MOUSE)) return;
    const float mx = float(View_GetMouseRoomX(0));
    const float my = float(View_GetMouseRoomY(0));
    // The instance form: only the listed instances whose mask holds the point.
    auto under = [mx, my](int subtype) {
        uint64_t stamp = TakeStamp();
        ForListed(EVENT_MOUSE, subtype, stamp, [&](CInstance* inst) {
            if (inst->CollisionPoint(mx, my, true)) PerformEventForInstance(inst, inst, EVENT_MOUSE, subtype);
        });
    };
    auto global = [](int subtype) { RaiseListed(EVENT_MOUSE, subtype); };

    bool left = Held(kMouseLeft), right = Held(kMouseRight);
    if (left) {
        under(0);
        global(50);
    }
    if (right) {
        under(1);
        global(51);
    }
    if (Held(kMouseMiddle)) {
        under(2);
        global(52);
    } else if (!left && !right) {
        under(3);
    }

    for (int button = kMouseLeft; button <= kMouseMiddle; ++button) {
        if (!IO_MouseButtonPressed(button, 0)) continue;
        under(3 + button);
        global(12);
        global(52 + button);
    }
    for (int button = kMouseLeft; button <= kMouseMiddle; ++button) {
        if (!IO_MouseButtonReleased(button, 0)) continue;
        under(6 + button);
        global(13);
        global(55 + button);
    }

    // Enter and leave: each instance's hover state holds its current state
    // in bits 0-1 (1 over, 2 not over) and the change in bits 2-3.  The
    // first stamp marks the instances already evaluated, so one listed for
    // both events is evaluated once.
    uint64_t evaluated = TakeStamp();
    auto evaluate = [&](CInstance* inst) {
        if (inst->i_creation_stamp >= evaluated) return;
        inst->i_creation_stamp = evaluated;
        int32_t now = inst->CollisionPoint(mx, my, true) ? 1 : 2;
        inst->i_mouse_over = (((inst->i_mouse_over & 3) ^ now) << 2) | now;
    };
    ForListed(EVENT_MOUSE, 10, UINT64_MAX, evaluate);
    ForListed(EVENT_MOUSE, 11, UINT64_MAX, evaluate);
    uint64_t stamp = TakeStamp();
    ForListed(EVENT_MOUSE, 10, stamp, [](CInstance* inst) {
        if ((inst->i_mouse_over & 5) == 5) PerformEventForInstance(inst, inst, EVENT_MOUSE, 10);
    });
    stamp = TakeStamp();
    ForListed(EVENT_MOUSE, 11, stamp, [](CInstance* inst) {
        if ((inst->i_mouse_over & 10) == 10) PerformEventForInstance(inst, inst, EVENT_MOUSE, 11);
    });

    if (IO_WheelUp(0)) global(60);
    if (IO_WheelDown(0)) global(61);
}

void HandleOther()
{
    CRoom* room = Run_Room;
    if (!room) return;
    Zone zone(kZoneOther);
    const Rect roomRect{0.0f, 0.0f, float(room->m_width), float(room->m_height)};

    uint64_t stamp = TakeStamp();
    ForListed(EVENT_OTHER, 0, stamp, [&](CInstance* inst) {
        if (!Outside(inst, roomRect)) {
            inst->i_outside_room = false;
            return;
        }
        // Once per exit: again only after coming back inside.
        if (!inst->i_outside_room) PerformEventForInstance(inst, inst, EVENT_OTHER, 0);
        inst->i_outside_room = true;
    });

    stamp = TakeStamp();
    ForListed(EVENT_OTHER, 1, stamp, [&](CInstance* inst) {
        if (Boundary(inst, roomRect)) PerformEventForInstance(inst, inst, EVENT_OTHER, 1);
    });

    if (!room->m_enableViews) return;
    stamp = TakeStamp();
    for (int i = 0; i < ROOM_VIEW_COUNT; ++i) {
        const CView* view = room->m_pViews[i];
        if (!view || !view->visible) continue;
        const Rect r = ViewRect(*view);
        ForListed(EVENT_OTHER, 40 + i, stamp, [&](CInstance* inst) {
            if (Outside(inst, r)) PerformEventForInstance(inst, inst, EVENT_OTHER, 40 + i);
        });
    }
    stamp = TakeStamp();
    for (int i = 0; i < ROOM_VIEW_COUNT; ++i) {
        // The views are looked up again: an event may have changed them.
        const CView* view = room->m_pViews[i];
        if (!view || !view->visible) continue;
        const Rect r = ViewRect(*view);
        ForListed(EVENT_OTHER, 50 + i, stamp, [&](CInstance* inst) {
            if (Boundary(inst, r)) PerformEventForInstance(inst, inst, EVENT_OTHER, 50 + i);
        });
    }
}

// --- Asynchronous results -------------------------------------------------------------------

void PerformListedEvent(int type, int subtype, bool async)
{
    const EventList& list = Object_GetEventList(type, subtype);
    uint64_t stamp = TakeStamp();
    if (list.count == 0) return;
    ForListed(type, subtype, stamp, [&](CInstance* inst) {
        if (async)
            PerformEventAsync(inst, inst, inst->i_objindex, type, subtype);
        else
            PerformEventForInstance(inst, inst, type, subtype);
    });
}

void PerformAsyncEvent(int subtype)
{
    if (subtype < 60 || subtype > 75 || subtype == 65 || subtype == 66 || subtype == 68) return;
    PerformListedEvent(EVENT_OTHER, subtype, true);
}

namespace {
void DestroyAsyncMap()
{
    if (g_AsyncLoad >= 0 && DsMap_Get(g_AsyncLoad)) DsMap_Destroy(g_AsyncLoad);
    g_AsyncLoad = -1;
}
}  // namespace

void ProcessAsyncEvents()
{
    ScriptCallQueue_Process();
    ProcessPushNotifications();
    for (HTTP_REQ_CONTEXT* request = AsyncRequestList; request;) {
        HTTP_REQ_CONTEXT* next = request->m_pNext;
        if (!request->m_active) {
            request = next;
            continue;
        }
        if (request->m_pProgress) request->m_pProgress(request);
        if (request->m_state == ASYNC_STATE_COMPLETE) {
            AsyncRequest_Unlink(request);
            g_AsyncLoad = -1;
            if (request->m_pResult) {
                int subtype = request->m_pResult(request, request->m_pUserData, &g_AsyncLoad);
                if (subtype > 59) PerformAsyncEvent(subtype);
            }
            DestroyAsyncMap();
            if (request->m_pCleanup) request->m_pCleanup(request);
            delete request;
            // The events may have queued or completed requests: start again.
            request = AsyncRequestList;
            continue;
        }
        if (request->m_state == ASYNC_STATE_RECEIVING) {
            g_AsyncLoad = -1;
            if (request->m_pResult) {
                const DsMapEntry entries[5] = {
                    {"id", double(request->m_id), nullptr},
                    {"status", 1.0, nullptr},
                    {"url", 0.0, request->m_pURL ? request->m_pURL : ""},
                    {"contentLength", double(request->m_contentLength), nullptr},
                    {"sizeDownloaded", double(request->m_received), nullptr},
                };
                g_AsyncLoad = DsMap_CreateFromEntryArray(5, entries);
                PerformAsyncEvent(62);
                DestroyAsyncMap();
            }
            g_AsyncLoad = -1;
        }
        request = next;
    }
}
