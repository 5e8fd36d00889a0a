#pragma once
// Event handlers and their dispatch: the handler record CEvent, the search for
// a handler through an object type's parent chain (collision events also
// through the other object's ancestors), the per-event lists of object types
// that the step's passes walk, the collision pairs, and the dispatch entry
// points with their nesting limit and room-change filter.
//
// Event numbers: type 0 create, 1 destroy, 2 alarm, 3 step, 4 collision
// (subtype = other object index), 5 keyboard, 6 mouse, 7 other, 8 draw, 9 key
// press, 10 key release (11 is not used by games).

#include <cstddef>
#include <cstdint>

#include "Files/Code/Code_GameData.h"
#include "Files/Object/Object_Class.h"

class CCode;
class CInstance;
class CObjectType;

constexpr int EVENT_CREATE = 0;
constexpr int EVENT_DESTROY = 1;
constexpr int EVENT_ALARM = 2;
constexpr int EVENT_STEP = 3;
constexpr int EVENT_COLLISION = 4;
constexpr int EVENT_KEYBOARD = 5;
constexpr int EVENT_MOUSE = 6;
constexpr int EVENT_OTHER = 7;
constexpr int EVENT_DRAW = 8;
constexpr int EVENT_KEYPRESS = 9;
constexpr int EVENT_KEYRELEASE = 10;

// Nested dispatches allowed before the recursion failure.
constexpr int EVENT_NESTING_LIMIT = 32;

class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Marks the handler present and gives it a code record for `codeIndex`
    // (-1: a handler without code).  A second Init replaces the code.
    bool Init(int32_t codeIndex);
    bool Present() const { return m_pMarker != nullptr; }

    CCode* m_pCode = nullptr;
    void* m_pMarker = nullptr;
};

// --- Handler search -------------------------------------------------------------------

// The type's own present handler, or null.  An event type above 11 or a
// negative subtype reports the fatal "Invalid event argument".
CEvent* Object_GetEvent(CObjectType* type, int eventType, int subtype);
// The handler found through the parent chain (collision: also through the
// other object's ancestors), or null.  Same argument check.
CEvent* Object_FindEvent(CObjectType* type, int eventType, int subtype);
// As Object_FindEvent from an object index; *foundIn receives the index of
// the type whose table holds the handler.
CEvent* Event_FindHandler(int32_t objectIndex, int eventType, int subtype, int32_t* foundIn);
// A present handler in the type or an ancestor (no collision widening).
bool Object_HasEvent(CObjectType* type, int eventType, int subtype);

// --- Draw handlers --------------------------------------------------------------------
// The draw events the draw stage raises on every instance each have a slot:
// Draw (0), Draw GUI (64), Draw Begin (72), Draw End (73), Draw GUI Begin
// (74), Draw GUI End (75), Pre-Draw (76) and Post-Draw (77).
constexpr int DRAW_EVENT_SLOTS = 8;
// The slot of a draw subtype, or -1 for any other (inline: the draw stage
// asks for each of its passes).
constexpr int Event_DrawSlot(int subtype)
{
    if (subtype == 0) return 0;
    if (subtype == 64) return 1;
    return subtype >= 72 && subtype <= 77 ? subtype - 70 : -1;
}
// Bit s set: the type or an ancestor has a present handler for the draw
// event of slot s (Object_HasEvent for each).  Kept per type and worked out
// again after the handlers, the parents or the object table change.
uint32_t Object_DrawHandlers(CObjectType* type);  // (inline below)
// The same for every type of the table together: bit s clear when no type
// has that handler, so that no instance can run it (the draw stage asks
// before each of its passes).
uint32_t Object_AnyDrawHandlers();  // (inline below)

// Grows with every change of a handler, of a parent, or of the object table
// (a type made, loaded, cleared or deleted): what was worked out from the
// handlers before is out of date.  Every such change also counts as a
// change of the instance order (g_InstanceOrderVersion).
extern uint64_t g_HandlersVersion;
void Object_HandlersChanged();

// Works out and keeps the bits of Object_DrawHandlers.
uint32_t Object_WorkOutDrawHandlers(CObjectType* type);
inline uint32_t Object_DrawHandlers(CObjectType* type)
{
    if (!type) return 0;
    return type->m_drawHandlersVersion == g_HandlersVersion ? type->m_drawHandlers : Object_WorkOutDrawHandlers(type);
}

// Works out and keeps the bits of Object_AnyDrawHandlers; the kept bits and
// the handlers' version they were worked out at.
uint32_t Object_WorkOutAnyDrawHandlers();
extern uint32_t g_AnyDrawHandlers;
extern uint64_t g_AnyDrawHandlersVersion;
inline uint32_t Object_AnyDrawHandlers()
{
    return g_AnyDrawHandlersVersion == g_HandlersVersion ? g_AnyDrawHandlers : Object_WorkOutAnyDrawHandlers();
}

// --- Dispatch -------------------------------------------------------------------------

// The current event (event_object, event_type, event_number) lives in
// Current_Event_Object / _Type / _Number (Files/Code/Code_Error.h).
extern int32_t g_EventNesting;
// The legacy action library's relative flag, saved and cleared around every
// handler.
extern bool g_ActionRelative;

// Runs the handler's code with self and other.
void Event_Run(CEvent* event, CInstance* self, CInstance* other);
// Finds and runs the handler of (objectIndex, type, subtype) for self.  While
// a room change is pending only create, destroy, alarm and other events run,
// and only for a persistent instance or in a persistent room.  The 33rd
// nested dispatch reports the fatal recursion failure and runs nothing.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int eventType, int subtype);
// The same without the room-change filter (asynchronous and network events).
void PerformEventAsync(CInstance* self, CInstance* other, int32_t objectIndex, int eventType, int subtype);
void PerformEventForInstance(CInstance* instance, CInstance* other, int eventType, int subtype);
// Every live instance of the current room's active list, in list order.
void PerformEventForAll(int eventType, int subtype);
// Runs a timeline moment (a handler, or a script when the entry's lowest bit
// is set) with the current event set to (timeline, 100000, moment time).
void ExecuteTimeLineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);

// --- Event lists ----------------------------------------------------------------------

constexpr int EVENT_LIST_SUBTYPES = 256;

struct EventList {
    int32_t* objects = nullptr;  // object indexes, ascending
    int32_t count = 0;
    int32_t capacity = 0;
};

struct CollisionPair {
    int32_t a;
    int32_t b;
    CObjectType* typeA;
    CObjectType* typeB;
    uint8_t active;
};

// The list of object types with a handler (through their parents) for
// (type, subtype); an empty list outside the built ones.
const EventList& Object_GetEventList(int eventType, int subtype);
// Whether any list of the event type holds a type (as the lists were made).
bool Object_AnyListed(int eventType);
int32_t Object_GetCollisionPairCount();
const CollisionPair* Object_GetCollisionPairs();
void Object_CreateEventLists();
void Object_FreeEventLists();

// End of run: frees every block the event layer's tables still hold (the
// per-event lists and the pair list), clears their entries, and sets the
// dispatch state back to its start (no handler running, no current event,
// nesting 0), so that a game run next in the same process (a relaunch, a game
// started by another) begins with a clean event layer.
void Event_Cleanup();

// --- Names (error reports, debugger) ----------------------------------------------------

// Texts built by these live in one shared buffer until the next call.
const char* Event_GetDescription(int eventType, int subtype);
const char* Event_GetShortName(int eventType, int subtype);
const char* Event_GetKeyName(int code);
const char* Event_GetMouseName(int code);
const char* Event_GetOtherName(int code);
const char* Event_GetAsyncName(int code);
const char* Event_GetStepPrefix(int code);
