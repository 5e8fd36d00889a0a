/*
 * Finds and runs event handlers and builds the tables the step walks. A handler is looked up in
 * the type's own table and then through its parent indexes; the first hit wins. Collision events
 * also match handlers keyed by an ancestor of the other object. Dispatch wraps each run in a
 * nesting count and a current-event scope, and PerformEvent adds the room-change filter on top.
 * Object_CreateEventLists records, for each listed event type and subtype, the ascending indexes
 * of the types that find a handler, plus the collision pairs. Cached draw-handler bits stay valid
 * only while g_HandlersVersion is unchanged.
 */
#include "Files/Object/Object_Event.h"

#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Script/Script_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Platform/MemoryManager.h"

int32_t g_EventNesting = 0;
bool g_ActionRelative = false;

// --- CEvent -------------------------------------------------------------------------------

void* CEvent::operator new(size_t size) { return MEM_ALLOC(size, true); }
void CEvent::operator delete(void* block) { MEM_FREE(block); }

CEvent::~CEvent()
{
    // Only a present handler was ever counted, so only its removal counts as a change of handlers.
    if (m_pMarker) Object_HandlersChanged();
    delete m_pCode;
}

bool CEvent::Init(int32_t codeIndex)
{
    // Only the first Init of a handler changes which handlers are present; a later Init replaces
    // only the code.
    if (!m_pMarker) Object_HandlersChanged();
    // Any non-null marker makes Present() true; the object's own address serves as that marker.
    m_pMarker = this;
    delete m_pCode;
    m_pCode = codeIndex != -1 ? new CCode(codeIndex) : nullptr;
    return true;
}

// --- Handler search -----------------------------------------------------------------------

namespace {

bool ValidArguments(int eventType, int subtype)
{
    // Subtypes have no upper limit here; OwnHandler returns null for any subtype past the end of
    // the table.
    if (eventType < 0 || eventType >= OBJECT_EVENT_TYPE_COUNT || subtype < 0) {
        Error_Show("Invalid event argument", true);
        return false;
    }
    return true;
}

inline CEvent* OwnHandler(const CObjectType* type, int eventType, int subtype)
{
    const ObjectEventTable& table = type->m_events[eventType];
    if (subtype >= table.count) return nullptr;
    CEvent* e = table.events[subtype];
    // A slot the table grew over (null) or a CEvent that was never given Init counts as no
    // handler.
    return (e && e->Present()) ? e : nullptr;
}

// Step 1 of the search: the type of `objectIndex`, then its parents while the
// parent index names an existing type.  Parent chains are free of cycles
// (checked when they are made); the step bound is a last guard.
CEvent* SearchChain(CObjectType* type, int eventType, int subtype, int32_t* foundIn)
{
    int32_t steps = 0;
    for (CObjectType* t = type; t && steps <= Object_GetCount(); ++steps) {
        if (CEvent* e = OwnHandler(t, eventType, subtype)) {
            // Reports the type whose table holds the handler. Because the search starts at the
            // type itself, a child's handler hides its parent's.
            if (foundIn) *foundIn = t->m_index;
            return e;
        }
        if (t->m_parent < 0) break;
        t = Object_Get(t->m_parent);
    }
    return nullptr;
}

CEvent* Search(CObjectType* type, int eventType, int subtype, int32_t* foundIn)
{
    if (!type) return nullptr;
    if (CEvent* e = SearchChain(type, eventType, subtype, foundIn)) return e;
    // Every event type other than collision stops after the chain search.
    if (eventType != EVENT_COLLISION) return nullptr;
    // Collision events: a handler for an ancestor of the other object counts.
    CObjectType* other = Object_Get(subtype);
    int32_t steps = 0;
    // Tries the other object's nearest ancestor first. Example: type A handles collisions with
    // object 2 and object 5's parent is 2; Search(A, 4, 5) misses in A's chain, then finds the
    // handler under subtype 2.
    while (other && other->m_parent >= 0 && steps++ <= Object_GetCount()) {
        int32_t ancestor = other->m_parent;
        other = Object_Get(ancestor);
        if (!other) break;
        if (CEvent* e = SearchChain(type, eventType, ancestor, foundIn)) return e;
    }
    return nullptr;
}

}  // namespace

CEvent* Object_GetEvent(CObjectType* type, int eventType, int subtype)
{
    if (!ValidArguments(eventType, subtype)) return nullptr;
    // Only the type's own table is searched, with no parents and no collision widening.
    return type ? OwnHandler(type, eventType, subtype) : nullptr;
}

CEvent* Object_FindEvent(CObjectType* type, int eventType, int subtype)
{
    if (!ValidArguments(eventType, subtype)) return nullptr;
    return Search(type, eventType, subtype, nullptr);
}

CEvent* Event_FindHandler(int32_t objectIndex, int eventType, int subtype, int32_t* foundIn)
{
    if (!ValidArguments(eventType, subtype)) return nullptr;
    return Search(Object_Get(objectIndex), eventType, subtype, foundIn);
}

bool Object_HasEvent(CObjectType* type, int eventType, int subtype)
{
    if (!ValidArguments(eventType, subtype) || !type) return false;
    // Walks the parent chain only; a handler keyed by an ancestor of the other object does not
    // count here.
    return SearchChain(type, eventType, subtype, nullptr) != nullptr;
}

// --- Draw handlers ------------------------------------------------------------------------

uint64_t g_HandlersVersion = 1;

void Object_HandlersChanged()
{
    ++g_HandlersVersion;
    // Every change of handlers also marks the instance order as out of date.
    ++g_InstanceOrderVersion;
}

namespace {
// Slot s handles draw subtype kDrawSubtypes[s]; bit s of the draw masks follows the same order.
constexpr int kDrawSubtypes[DRAW_EVENT_SLOTS] = {0, 64, 72, 73, 74, 75, 76, 77};
}  // namespace

uint32_t g_AnyDrawHandlers = 0;
uint64_t g_AnyDrawHandlersVersion = 0;  // older than any (the handlers' count starts at 1)

// The slots and their subtypes agree both ways.
constexpr bool SlotsAgree()
{
    for (int s = 0; s < DRAW_EVENT_SLOTS; ++s)
        if (Event_DrawSlot(kDrawSubtypes[s]) != s) return false;
    int listed = 0;
    // Checks every subtype from -1 to 256, so no subtype outside the table can be given a slot.
    for (int subtype = -1; subtype <= 256; ++subtype) listed += Event_DrawSlot(subtype) >= 0;
    return listed == DRAW_EVENT_SLOTS;
}
// Changing kDrawSubtypes or Event_DrawSlot without the other stops the build.
static_assert(SlotsAgree(), "Event_DrawSlot gives each draw subtype its own slot");

uint32_t Object_WorkOutDrawHandlers(CObjectType* type)
{
    uint32_t bits = 0;
    for (int s = 0; s < DRAW_EVENT_SLOTS; ++s)
        if (SearchChain(type, EVENT_DRAW, kDrawSubtypes[s], nullptr)) bits |= 1u << s;
    type->m_drawHandlers = bits;
    // Stamping the current version lets Object_DrawHandlers return the kept bits until the next
    // change of handlers.
    type->m_drawHandlersVersion = g_HandlersVersion;
    return bits;
}

uint32_t Object_WorkOutAnyDrawHandlers()
{
    uint32_t bits = 0;
    // Each type's bits come through its own cache, so only the types that are out of date are
    // searched again.
    Object_ForEach([&bits](CObjectType* t) { bits |= Object_DrawHandlers(t); });
    g_AnyDrawHandlers = bits;
    g_AnyDrawHandlersVersion = g_HandlersVersion;
    return bits;
}

// --- Dispatch -------------------------------------------------------------------------------

void Event_Run(CEvent* event, CInstance* self, CInstance* other)
{
    if (!event) return;
    // The handler starts with the flag clear, and the caller gets its own value back afterwards.
    bool relative = g_ActionRelative;
    g_ActionRelative = false;
    RValue scratch = RValue_MakeUndefined();
    Code_Run(self, other, event->m_pCode, &scratch, 1);
    // The code's result is not used; the scratch value is released so nothing it holds is kept.
    RValue_Release(&scratch);
    g_ActionRelative = relative;
}

namespace {

void Dispatch(CInstance* self, CInstance* other, int32_t objectIndex, int eventType, int subtype)
{
    // Event_FindHandler overwrites this with the type that holds the handler, and that type
    // becomes the current event object.
    int32_t foundIn = objectIndex;
    CEvent* handler = Event_FindHandler(objectIndex, eventType, subtype, &foundIn);
    if (!handler) return;
    // The count is raised before the comparison. With a limit of 32, nesting levels 0 to 31 run,
    // and the 33rd nested call reports the failure and undoes its own increment.
    if (g_EventNesting++ >= EVENT_NESTING_LIMIT) {
        Error_Show("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting",
                   true);
        --g_EventNesting;
        return;
    }
    {
        // The scope ends before the nesting count drops, so a handler that dispatches again sees
        // its own event set for the whole run.
        CurrentEventScope event(foundIn, eventType, subtype);
        Event_Run(handler, self, other);
    }
    --g_EventNesting;
}

inline bool RoomChangePending() { return New_Room != ROOM_CHANGE_NONE; }

}  // namespace

void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int eventType, int subtype)
{
    if (RoomChangePending()) {
        bool persistent = (self && self->i_persistent) || (Run_Room && Run_Room->m_persistent);
        bool kept = eventType == EVENT_CREATE || eventType == EVENT_DESTROY || eventType == EVENT_ALARM ||
                    eventType == EVENT_OTHER;
        // Both conditions must hold: a kept event type, and a persistent instance or a persistent
        // room. Anything else is dropped.
        if (!persistent || !kept) return;
    }
    Dispatch(self, other, objectIndex, eventType, subtype);
}

void PerformEventAsync(CInstance* self, CInstance* other, int32_t objectIndex, int eventType, int subtype)
{
    Dispatch(self, other, objectIndex, eventType, subtype);
}

void PerformEventForInstance(CInstance* instance, CInstance* other, int eventType, int subtype)
{
    if (!instance) return;
    PerformEvent(instance, other, instance->i_objindex, eventType, subtype);
}

void PerformEventForAll(int eventType, int subtype)
{
    if (RoomChangePending() || !Run_Room) return;
    // The next instance is taken before running, since a handler may change the active list.
    for (CInstance* inst = Run_Room->m_Active.first; inst;) {
        CInstance* next = inst->i_active_next;
        // Each instance is passed as both self and other.
        if (inst->IsLive()) PerformEvent(inst, inst, inst->i_objindex, eventType, subtype);
        inst = next;
    }
}

void ExecuteTimeLineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment)
{
    if (RoomChangePending()) return;
    CTimeLine* t = TimeLine_Get(timeline);
    if (!t) return;
    uintptr_t entry = t->GetEvent(moment);
    if (!entry) return;
    CurrentEventScope event(timeline, EVENT_TYPE_TIMELINE, t->GetMomentTime(moment));
    // Bit 0 marks a script index stored in the upper bits; for example, entry 0x0B runs script 5.
    // Otherwise the entry is the CEvent pointer itself.
    if (entry & 1) {
        RValue result = RValue_MakeUndefined();
        Script_Execute(int(entry >> 1), self, other, 0, &result, nullptr);
        RValue_Release(&result);
    } else {
        Event_Run(reinterpret_cast<CEvent*>(entry), self, other);
    }
}

// --- Event lists ------------------------------------------------------------------------------

namespace {

// Fixed arrays of 12 event types by 256 subtypes; only the subtypes named by LastListedSubtype are
// filled.
EventList g_lists[OBJECT_EVENT_TYPE_COUNT][EVENT_LIST_SUBTYPES];
// Handed out for any out-of-range request, so callers always get a list they can walk.
const EventList g_emptyList;
bool g_anyListed[OBJECT_EVENT_TYPE_COUNT] = {};
CollisionPair* g_pairs = nullptr;
int32_t g_pairCount = 0;
int32_t g_pairCapacity = 0;

// The highest subtype listed for each event type (-1: no lists).
int LastListedSubtype(int eventType)
{
    // Collision is absent: its pairs are built separately from the lists.
    switch (eventType) {
    case EVENT_CREATE:
    case EVENT_DESTROY:
    case EVENT_DRAW:
        return 0;
    case EVENT_ALARM:
        return 12;
    case EVENT_STEP:
        return 16;
    case EVENT_KEYBOARD:
    case EVENT_MOUSE:
    case EVENT_OTHER:
    case EVENT_KEYPRESS:
    case EVENT_KEYRELEASE:
        return 128;
    default:
        return -1;
    }
}

void Append(EventList& list, int32_t index)
{
    if (list.count >= list.capacity) {
        // Grows five slots at a time; a list with count 5 and capacity 5 moves to capacity 10.
        list.capacity += 5;
        MEM_RESIZE(&list.objects, size_t(list.capacity) * sizeof(int32_t));
    }
    list.objects[list.count++] = index;
}

// Order does not matter: (3, 7) matches a kept pair of (7, 3).
bool HasPair(int32_t a, int32_t b)
{
    for (int32_t i = 0; i < g_pairCount; ++i)
        if ((g_pairs[i].a == a && g_pairs[i].b == b) || (g_pairs[i].a == b && g_pairs[i].b == a)) return true;
    return false;
}

void AppendPair(const CollisionPair& pair)
{
    if (g_pairCount >= g_pairCapacity) {
        g_pairCapacity += 5;
        MEM_RESIZE(&g_pairs, size_t(g_pairCapacity) * sizeof(CollisionPair));
    }
    g_pairs[g_pairCount++] = pair;
}

// Existing type indexes in ascending order.
std::vector<int32_t> SortedTypes()
{
    // Ascending order here is what keeps every event list in ascending index order.
    std::vector<int32_t> indexes;
    for (int32_t i = 0; i < Object_GetCount(); ++i)
        if (Object_Exists(i)) indexes.push_back(i);
    return indexes;
}

}  // namespace

const EventList& Object_GetEventList(int eventType, int subtype)
{
    if (eventType < 0 || eventType >= OBJECT_EVENT_TYPE_COUNT || subtype < 0 || subtype >= EVENT_LIST_SUBTYPES)
        return g_emptyList;
    return g_lists[eventType][subtype];
}

bool Object_AnyListed(int eventType)
{
    return eventType >= 0 && eventType < OBJECT_EVENT_TYPE_COUNT && g_anyListed[eventType];
}

int32_t Object_GetCollisionPairCount() { return g_pairCount; }
const CollisionPair* Object_GetCollisionPairs() { return g_pairs; }

void Object_CreateEventLists()
{
    // Flag bits of the types change below, so everything worked out from the handlers is marked
    // out of date.
    Object_HandlersChanged();
    std::vector<int32_t> types = SortedTypes();
    for (int t = 0; t < OBJECT_EVENT_TYPE_COUNT; ++t) {
        // Counts are reset but the buffers are kept, so a rebuild reuses them.
        for (EventList& list : g_lists[t]) list.count = 0;
        g_anyListed[t] = false;
        int last = LastListedSubtype(t);
        for (int s = 0; s <= last; ++s)
            for (int32_t i : types)
                if (Search(Object_Get(i), t, s, nullptr)) {
                    Append(g_lists[t][s], i);
                    g_anyListed[t] = true;
                }
    }

    g_pairCount = 0;
    bool allPhysics = true;
    for (int32_t i : types)
        if (!Object_Get(i)->m_usesPhysics) allPhysics = false;
    // Pairs are stored only when every type uses physics or the R-tree mode is off. Otherwise only
    // the flags are set.
    bool buildPairs = allPhysics || !g_RTreeMode;
    for (int32_t i : types) {
        CObjectType* a = Object_Get(i);
        for (int32_t j = 0; j < Object_GetCount(); ++j) {
            // Search includes collision widening, so a handler keyed by an ancestor of j also
            // counts for j.
            if (!Search(a, EVENT_COLLISION, j, nullptr)) continue;
            CObjectType* b = Object_Get(j);
            // With pairs, an A-B handler and a B-A handler share one entry; the flags are already
            // set by the first.
            if (buildPairs && HasPair(i, j)) continue;
            a->m_flags |= OBJECT_FLAG_COLLISION_PAIR;
            // j may name no type; then only `a` gets the flag.
            if (b) b->m_flags |= OBJECT_FLAG_COLLISION_PAIR;
            if (buildPairs) AppendPair(CollisionPair{i, j, a, b, 1});
        }
    }
}

void Object_FreeEventLists()
{
    for (bool& any : g_anyListed) any = false;
    for (auto& row : g_lists) {
        for (EventList& list : row) {
            MEM_FREE(list.objects);
            // Capacity returns to zero, so the next Append allocates again rather than writing
            // into the freed block.
            list = EventList{};
        }
    }
    MEM_FREE(g_pairs);
    g_pairs = nullptr;
    g_pairCount = 0;
    g_pairCapacity = 0;
}

void Event_Cleanup()
{
    Object_FreeEventLists();
    g_EventNesting = 0;
    g_ActionRelative = false;
    // Sets the current event back to its start: no object, with type and number 0.
    Current_Event_Object = -1;
    Current_Event_Type = 0;
    Current_Event_Number = 0;
}
