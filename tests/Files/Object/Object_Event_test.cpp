// Event handlers: the search through parents, dispatch with its nesting
// limit and room-change filter, the event lists and collision pairs, timeline
// moments and event names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Names.h"
#include "Platform/MemoryManager.h"
#include "tests/Files/Code/memory_test_support.h"
#include "tests/Files/Object/instance_test_support.h"

namespace {

// Tests of event dispatch through PerformEvent and its variants. SetUp links a table of compiled
// handlers through the Fill provider, and On binds a CEvent to one of those code indexes in an
// object type's table for a type and subtype. Each handler appends to g_hits its name, both
// instances and the Current_Event_* globals as they stand while it runs, which shows which type's
// handler ran and what event it saw. SetUp writes -7 into those globals so a test can tell they
// were restored after dispatch. The tests cover the parent search, collision widening, the nesting
// limit, the room-change filter, event lists, collision pairs, cleanup, timeline moments and event
// names.
struct Hit {
    std::string handler;
    CInstance* self;
    CInstance* other;
    int object, type, number;
};
// Cleared in SetUp, so each test reads only the hits from its own dispatches.
std::vector<Hit> g_hits;
// Current and greatest recursion depth reached by HandlerRecurse, both reset in SetUp.
int g_depth = 0;
int g_deepest = 0;

void Record(const char* handler, CInstance* self, CInstance* other)
{
    // The three globals are read at call time, so each hit shows the event as dispatch set it for
    // this handler.
    g_hits.push_back({handler, self, other, Current_Event_Object, Current_Event_Type, Current_Event_Number});
}

void HandlerA(CInstance* self, CInstance* other) { Record("a", self, other); }
void HandlerB(CInstance* self, CInstance* other) { Record("b", self, other); }

// Performs its own event (other event, user event 0) again.
void HandlerRecurse(CInstance* self, CInstance* other)
{
    ++g_depth;
    if (g_depth > g_deepest) g_deepest = g_depth;
    // Dispatches again on the instance's own type until PerformEvent refuses, so g_deepest ends up
    // counting handler runs.
    PerformEvent(self, other, self->i_objindex, EVENT_OTHER, 10);
    --g_depth;
}

// Destroys the instance after it in the room's list (marks it, as destroying
// does until the deletion pass).
void HandlerDestroyNext(CInstance* self, CInstance* other)
{
    Record("destroy_next", self, other);
    // This only marks the next instance; it stays in the list, and the walk must skip it.
    if (self->i_active_next) self->i_active_next->i_marked = true;
}

// Runs a nested dispatch and records the current event afterwards.
void HandlerNested(CInstance* self, CInstance* other)
{
    // The nested dispatch overwrites the current event, so the record made afterwards shows
    // whether it was put back.
    PerformEvent(self, other, self->i_objindex, EVENT_OTHER, 11);
    Record("after_nested", self, other);
}

enum Code { CODE_A, CODE_B, CODE_RECURSE, CODE_DESTROY_NEXT, CODE_NESTED, CODE_COUNT };
// Entries follow the order of the Code enum, so each enum value is the code index that runs the
// matching handler.
const CompiledCodeEntry g_table[CODE_COUNT] = {
    COMPILED_EVENT("qvl_a", HandlerA),
    COMPILED_EVENT("qvl_b", HandlerB),
    COMPILED_EVENT("qvl_recurse", HandlerRecurse),
    COMPILED_EVENT("qvl_destroy_next", HandlerDestroyNext),
    COMPILED_EVENT("qvl_nested", HandlerNested),
};
// A single null entry serves as an empty name list for both variables and functions.
LinkNameRecord* const g_noNames[] = {nullptr};
StackTraceNode* g_head = nullptr;

void Fill(LinkDescriptor* d)
{
    *d = LinkDescriptor{};
    d->codeCount = CODE_COUNT;
    d->codeTable = g_table;
    d->variableNames = g_noNames;
    d->functionNames = g_noNames;
    d->stackTraceHead = &g_head;
}

class Events : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        g_hits.clear();
        g_depth = g_deepest = 0;
        Code_Link_SetProvider(Fill);
        // Code_Link_Load takes its table from the provider set just above; a null result stops the
        // test, since no handler index would resolve.
        ASSERT_NE(Code_Link_Load(), nullptr);
        Current_Event_Object = Current_Event_Type = Current_Event_Number = -7;
    }
    void TearDown() override
    {
        InstanceWorld::TearDown();
        // Frees the linked code and removes the provider, so a later fixture links its own table.
        Code_Main_Free();
        Code_Link_SetProvider(nullptr);
    }

    // A handler for (type, subtype) on the object type.
    static void On(int object, int type, int subtype, int code)
    {
        ObjectEventTable& table = Object_Get(object)->m_events[type];
        // To grow a table, for example for subtype 65 on an empty one, it is resized to 66
        // pointers, entries 0..65 are set to null and count becomes 66.
        if (subtype >= table.count) {
            table.events = static_cast<CEvent**>(MemoryManager::Resize(
                reinterpret_cast<void**>(&table.events), size_t(subtype + 1) * sizeof(CEvent*), __FILE__, __LINE__));
            for (int i = table.count; i <= subtype; ++i) table.events[i] = nullptr;
            table.count = subtype + 1;
        }
        // An existing CEvent is rebound with Init rather than replaced.
        if (!table.events[subtype]) table.events[subtype] = new CEvent();
        table.events[subtype]->Init(code);
    }
};

TEST_F(Events, HandlersAreFoundThroughParents)
{
    int parent = AddType("obj_parent");
    int child = AddType("obj_child", parent);
    On(parent, EVENT_STEP, 0, CODE_A);
    CInstance* inst = Make(child);
    PerformEventForInstance(inst, inst, EVENT_STEP, 0);
    ASSERT_EQ(g_hits.size(), 1u);
    EXPECT_EQ(g_hits[0].handler, "a");
    EXPECT_EQ(g_hits[0].object, parent) << "event_object names the type that holds the handler";
    EXPECT_EQ(g_hits[0].type, EVENT_STEP);
    EXPECT_EQ(g_hits[0].number, 0);
    EXPECT_EQ(Current_Event_Object, -7) << "restored after the handler";
    EXPECT_EQ(Current_Event_Type, -7);

    // The child's own handler wins over the parent's.
    On(child, EVENT_STEP, 0, CODE_B);
    PerformEventForInstance(inst, inst, EVENT_STEP, 0);
    EXPECT_EQ(g_hits.back().handler, "b");
    EXPECT_EQ(g_hits.back().object, child);
    // Object_HasEvent looks only at the child's own table.
    EXPECT_TRUE(Object_HasEvent(Object_Get(child), EVENT_STEP, 0));
    EXPECT_FALSE(Object_HasEvent(Object_Get(child), EVENT_STEP, 1));
    EXPECT_EQ(Object_GetEvent(Object_Get(child), EVENT_DRAW, 0), nullptr);
}

TEST_F(Events, CollisionHandlersCoverTheOtherObjectsAncestors)
{
    int p = AddType("obj_p");
    int q = AddType("obj_q");
    int r = AddType("obj_r", q);
    On(p, EVENT_COLLISION, q, CODE_A);
    int32_t foundIn = -1;
    // r descends from q, so p's handler for collisions with q is found for r, and foundIn names p.
    EXPECT_NE(Event_FindHandler(p, EVENT_COLLISION, r, &foundIn), nullptr);
    EXPECT_EQ(foundIn, p);
    EXPECT_EQ(Event_FindHandler(p, EVENT_STEP, r, &foundIn), nullptr) << "only collisions widen";
    EXPECT_FALSE(Object_HasEvent(Object_Get(p), EVENT_COLLISION, r)) << "no widening here";

    CInstance* ip = Make(p);
    CInstance* ir = Make(r);
    // The recorded number is r, the other instance's own type, not q, under which the handler is
    // filed.
    PerformEvent(ip, ir, p, EVENT_COLLISION, r);
    ASSERT_EQ(g_hits.size(), 1u);
    EXPECT_EQ(g_hits[0].number, r);
    EXPECT_EQ(g_hits[0].other, ir);
    EXPECT_EQ(Event_FindHandler(99, EVENT_STEP, 0, &foundIn), nullptr) << "no such type";
}

TEST_F(Events, InvalidEventArgumentsAreReported)
{
    int a = AddType("obj_a");
    // Starts non-null so the test can see each call set it to null.
    CEvent* found = reinterpret_cast<CEvent*>(1);
    // Type 12 lies outside the event types, and the subtype -1 below is negative; both calls print
    // the message and return null.
    std::string out = Capture([&] { found = Object_GetEvent(Object_Get(a), 12, 0); });
    EXPECT_EQ(found, nullptr);
    EXPECT_NE(out.find("Invalid event argument"), std::string::npos) << out;
    out = Capture([&] { found = Object_FindEvent(Object_Get(a), EVENT_STEP, -1); });
    EXPECT_EQ(found, nullptr);
    EXPECT_NE(out.find("Invalid event argument"), std::string::npos) << out;
}

TEST_F(Events, TheThirtyThirdNestedDispatchFails)
{
    int a = AddType("obj_a");
    On(a, EVENT_OTHER, 10, CODE_RECURSE);
    CInstance* inst = Make(a);
    // Each run of HandlerRecurse dispatches once more; with the limit at 32, the thirty-third
    // PerformEvent prints the failure, and every level then unwinds, bringing g_EventNesting back
    // to 0.
    std::string out = Capture([&] { PerformEvent(inst, inst, a, EVENT_OTHER, 10); });
    EXPECT_EQ(g_deepest, EVENT_NESTING_LIMIT);
    EXPECT_EQ(g_EventNesting, 0) << "the counter comes back down";
    EXPECT_NE(out.find("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting"),
              std::string::npos)
        << out;
}

TEST_F(Events, NestedDispatchRestoresTheCurrentEvent)
{
    int a = AddType("obj_a");
    On(a, EVENT_STEP, 2, CODE_NESTED);
    On(a, EVENT_OTHER, 11, CODE_A);
    CInstance* inst = Make(a);
    // The step handler dispatches other event 11, whose hit comes first; the handler's own hit
    // afterwards must still show step 2.
    PerformEvent(inst, inst, a, EVENT_STEP, 2);
    ASSERT_EQ(g_hits.size(), 2u);
    EXPECT_EQ(g_hits[0].handler, "a");
    EXPECT_EQ(g_hits[0].type, EVENT_OTHER);
    EXPECT_EQ(g_hits[1].handler, "after_nested");
    EXPECT_EQ(g_hits[1].type, EVENT_STEP);
    EXPECT_EQ(g_hits[1].number, 2);
}

TEST_F(Events, APendingRoomChangeFiltersEvents)
{
    int a = AddType("obj_a");
    // Adds a handler on subtype 0 of every event type from 0 to EVENT_KEYRELEASE.
    for (int type = 0; type <= EVENT_KEYRELEASE; ++type) On(a, type, 0, CODE_A);
    CInstance* plain = Make(a);
    CInstance* kept = Make(a);
    kept->i_persistent = true;
    // A room change counts as pending while New_Room is not ROOM_CHANGE_NONE.
    New_Room = 3;
    std::vector<int> ran;
    for (int type = 0; type <= EVENT_KEYRELEASE; ++type) {
        g_hits.clear();
        // The non-persistent instance gets no event of any type.
        PerformEvent(plain, plain, a, type, 0);
        EXPECT_TRUE(g_hits.empty()) << type;
        PerformEvent(kept, kept, a, type, 0);
        if (!g_hits.empty()) ran.push_back(type);
    }
    // A persistent instance still gets its create, destroy, alarm and other events, and nothing
    // else.
    EXPECT_EQ(ran, (std::vector<int>{EVENT_CREATE, EVENT_DESTROY, EVENT_ALARM, EVENT_OTHER}));

    room->m_persistent = true;
    g_hits.clear();
    PerformEvent(plain, plain, a, EVENT_CREATE, 0);
    EXPECT_EQ(g_hits.size(), 1u) << "any instance of a persistent room";
    g_hits.clear();
    PerformEventAsync(plain, plain, a, EVENT_STEP, 0);
    EXPECT_EQ(g_hits.size(), 1u) << "asynchronous events are not filtered";
    g_hits.clear();
    PerformEventForAll(EVENT_OTHER, 0);
    EXPECT_TRUE(g_hits.empty()) << "nothing for all while a change is pending";
    // New_Room is a global, so it is cleared before the test ends.
    New_Room = ROOM_CHANGE_NONE;
}

TEST_F(Events, PerformEventForAllWalksByDepthAndSkipsTheDestroyed)
{
    int a = AddType("obj_a");
    On(a, EVENT_OTHER, 4, CODE_DESTROY_NEXT);
    // Instances are created out of depth order; the walk goes from the lowest depth up: front
    // (-10), middle (0), back (10), last (20).
    CInstance* back = room->CreateInstanceAtDepth(0, 0, 10, a);
    CInstance* front = room->CreateInstanceAtDepth(0, 0, -10, a);
    CInstance* middle = room->CreateInstanceAtDepth(0, 0, 0, a);
    CInstance* last = room->CreateInstanceAtDepth(0, 0, 20, a);
    // Front runs and marks middle, and middle is skipped; back runs and marks last, and last is
    // skipped, leaving two hits.
    PerformEventForAll(EVENT_OTHER, 4);
    // front marks middle, which is skipped; back marks last.
    ASSERT_EQ(g_hits.size(), 2u);
    EXPECT_EQ(g_hits[0].self, front);
    EXPECT_EQ(g_hits[1].self, back);
    EXPECT_TRUE(middle->i_marked);
    EXPECT_TRUE(last->i_marked);
}

TEST_F(Events, EventListsAndCollisionPairs)
{
    // Indexes 0..7; A is 3 and B is 7.
    for (int i = 0; i < 8; ++i) AddType(("obj_" + std::to_string(i)).c_str());
    // Type 5 gets type 1 as its parent, so it inherits 1's step handler.
    Object_SetParent(5, 1);
    On(1, EVENT_STEP, 0, CODE_A);
    On(4, EVENT_STEP, 0, CODE_A);
    On(2, EVENT_KEYPRESS, 65, CODE_A);
    On(3, EVENT_COLLISION, 7, CODE_A);
    On(7, EVENT_COLLISION, 3, CODE_B);
    On(6, EVENT_COLLISION, 0, CODE_B);
    Object_CreateEventLists();
    const EventList& step = Object_GetEventList(EVENT_STEP, 0);
    // The step list holds 1 and 4, which have handlers, and 5 through its parent, in index order.
    EXPECT_EQ(std::vector<int32_t>(step.objects, step.objects + step.count), (std::vector<int32_t>{1, 4, 5}));
    EXPECT_EQ(Object_GetEventList(EVENT_KEYPRESS, 65).count, 1);
    // Collision handlers go into the pair list instead, so list 7 stays empty.
    EXPECT_EQ(Object_GetEventList(EVENT_COLLISION, 7).count, 0) << "collisions use the pairs";
    EXPECT_EQ(Object_GetEventList(EVENT_STEP, 1).count, 0);
    // Types 3 and 7 handle each other, which gives one pair (3, 7) rather than two; 6's handler
    // against 0 gives the second pair.
    ASSERT_EQ(Object_GetCollisionPairCount(), 2);
    const CollisionPair* pairs = Object_GetCollisionPairs();
    EXPECT_EQ(pairs[0].a, 3);
    EXPECT_EQ(pairs[0].b, 7);
    EXPECT_EQ(pairs[0].typeB, Object_Get(7));
    EXPECT_EQ(pairs[0].active, 1);
    EXPECT_EQ(pairs[1].a, 6);
    EXPECT_EQ(pairs[1].b, 0);
    // Both types of every pair are flagged, including 0, which has no handler; type 1 takes part
    // in no pair.
    for (int i : {0, 3, 6, 7}) EXPECT_TRUE(Object_Get(i)->m_flags & OBJECT_FLAG_COLLISION_PAIR) << i;
    EXPECT_FALSE(Object_Get(1)->m_flags & OBJECT_FLAG_COLLISION_PAIR);

    // Only B having a handler: the pair is (7, 3).
    delete Object_Get(3)->m_events[EVENT_COLLISION].events[7];
    // The slot is nulled after the delete so that the rebuild sees no handler on type 3.
    Object_Get(3)->m_events[EVENT_COLLISION].events[7] = nullptr;
    Object_CreateEventLists();
    ASSERT_EQ(Object_GetCollisionPairCount(), 2);
    // Pairs come in order of the handling type's index, so 6 comes before 7.
    EXPECT_EQ(Object_GetCollisionPairs()[0].a, 6);
    EXPECT_EQ(Object_GetCollisionPairs()[1].a, 7);
    EXPECT_EQ(Object_GetCollisionPairs()[1].b, 3);

    // With the R-tree option on and a type without physics, no pairs are
    // kept, but the types are still flagged.
    g_RTreeMode = true;
    Object_CreateEventLists();
    EXPECT_EQ(Object_GetCollisionPairCount(), 0);
    g_RTreeMode = false;
}

// The end of a run gives back the blocks of the lists and the pair list and
// starts the dispatch state afresh; the lists can be built again afterwards.
TEST_F(Events, CleanupAtTheEndOfARunFreesTheListsAndResetsDispatch)
{
    for (int i = 0; i < 4; ++i) AddType(("obj_" + std::to_string(i)).c_str());
    On(1, EVENT_STEP, 0, CODE_A);
    On(2, EVENT_OTHER, 10, CODE_A);
    On(0, EVENT_COLLISION, 3, CODE_B);
    // The snapshot is taken before the lists are built; after cleanup the same blocks must be
    // live, so every block the build took must be freed.
    MemorySnapshot before = TakeMemorySnapshot();
    Object_CreateEventLists();
    ASSERT_EQ(Object_GetEventList(EVENT_STEP, 0).count, 1);
    ASSERT_EQ(Object_GetCollisionPairCount(), 1);
    // These are set so the test can see cleanup reset them.
    g_EventNesting = 3;  // a run that ended inside handlers
    g_ActionRelative = true;

    Event_Cleanup();
    ExpectSameBlocks(before, TakeMemorySnapshot());
    EXPECT_EQ(Object_GetEventList(EVENT_STEP, 0).count, 0);
    EXPECT_EQ(Object_GetEventList(EVENT_STEP, 0).objects, nullptr);
    EXPECT_EQ(Object_GetCollisionPairCount(), 0);
    EXPECT_EQ(Object_GetCollisionPairs(), nullptr);
    EXPECT_EQ(g_EventNesting, 0);
    EXPECT_FALSE(g_ActionRelative);
    // Cleanup resets the current event to object -1, type 0 and number 0.
    EXPECT_EQ(Current_Event_Object, -1);
    EXPECT_EQ(Current_Event_Type, 0);
    EXPECT_EQ(Current_Event_Number, 0);

    // Building the lists again after cleanup must give the same lists as before.
    Object_CreateEventLists();
    EXPECT_EQ(Object_GetEventList(EVENT_OTHER, 10).count, 1);
    CInstance* inst = Make(1);
    PerformEvent(inst, inst, 1, EVENT_STEP, 0);
    EXPECT_EQ(g_hits.size(), 1u) << "dispatch works from a nesting of 0";
    Event_Cleanup();
}

TEST_F(Events, TimelineMoments)
{
    int a = AddType("obj_a");
    CInstance* inst = Make(a);
    CEvent* moment = new CEvent();
    moment->Init(CODE_A);
    int timeline = TimeLine_Add();
    // Moments are added with time 30 first and time 5 second.
    TimeLine_Get(timeline)->AddEvent(30, moment);
    TimeLine_Get(timeline)->AddEvent(5, new CEvent());
    // Index 1 runs the time-30 handler, so moments are ordered by time and index 0 is time 5. The
    // hit reports the timeline index as the object, EVENT_TYPE_TIMELINE as the type and the
    // moment's time as the number.
    ExecuteTimeLineMoment(inst, inst, timeline, 1);
    ASSERT_EQ(g_hits.size(), 1u);
    EXPECT_EQ(g_hits[0].object, timeline);
    EXPECT_EQ(g_hits[0].type, EVENT_TYPE_TIMELINE);
    EXPECT_EQ(g_hits[0].number, 30);
    EXPECT_EQ(Current_Event_Type, -7);
    ExecuteTimeLineMoment(inst, inst, timeline, 0);  // a handler without code
    ExecuteTimeLineMoment(inst, inst, timeline, 2);  // no moment
    ExecuteTimeLineMoment(inst, inst, timeline + 1, 0);  // no timeline
    // A pending room change stops the moment from running, so the hit count stays at 1.
    New_Room = 1;
    ExecuteTimeLineMoment(inst, inst, timeline, 1);
    New_Room = ROOM_CHANGE_NONE;
    EXPECT_EQ(g_hits.size(), 1u);
}

TEST_F(Events, Names)
{
    struct Key {
        int code;
        const char* name;
    };
    // Letters and digits are named by their character, codes with no name give <unknown>, and 0
    // gives <no key>.
    for (Key k : {Key{65, "A-key"}, Key{48, "0-key"}, Key{98, "Keypad-2"}, Key{113, "F2"}, Key{200, "<unknown>"},
                  Key{13, "<Enter>"}, Key{107, "Keypad +"}, Key{0, "<no key>"}})
        EXPECT_STREQ(Event_GetKeyName(k.code), k.name) << k.code;
    int w = AddType("W");
    struct Description {
        int type, number;
        const char* text;
    };
    // Other event 12 reads as user event 2, in line with 10 being user event 0 in HandlerRecurse;
    // async names appear from 62 on, and codes with no name give <unknown>.
    const Description descriptions[] = {
        {EVENT_CREATE, 0, "Create Event"},
        {EVENT_ALARM, 3, "Alarm Event for alarm 3"},
        {EVENT_STEP, 1, " Step Event1"},
        {EVENT_COLLISION, w, " Step EventW"},
        {EVENT_KEYBOARD, 65, "Keyboard Event for A-key Key"},
        {EVENT_KEYPRESS, 37, "Key Press Event for <Left> Key"},
        {EVENT_KEYRELEASE, 200, "Key Release Event for <unknown> Key"},
        {EVENT_MOUSE, 24, "Mouse Event for Joystick 1 Button 4"},
        {EVENT_MOUSE, 62, "Mouse Event for <unknown>"},
        {EVENT_OTHER, 12, "Other Event: User Defined 2"},
        {EVENT_OTHER, 59, "Other Event: <unknown>"},
        {EVENT_OTHER, 62, "Async Event: HTTP"},
        {EVENT_OTHER, 65, "Async Event: <unknown>"},
        {EVENT_DRAW, 64, "Draw Event"},
        {11, 0, "<Unknown Event>"},
    };
    for (const Description& d : descriptions) EXPECT_STREQ(Event_GetDescription(d.type, d.number), d.text);
    EXPECT_STREQ(Event_GetShortName(EVENT_STEP, 1), "BeginStep");
    EXPECT_STREQ(Event_GetShortName(EVENT_STEP, 0), "Step");
    EXPECT_STREQ(Event_GetShortName(EVENT_KEYPRESS, 65), "press A-key");
    EXPECT_STREQ(Event_GetShortName(EVENT_OTHER, 75), "System Event");
    // Other event 47 reads as outside view 7 and 55 as boundary view 5.
    EXPECT_STREQ(Event_GetOtherName(47), "Outside View 7");
    EXPECT_STREQ(Event_GetOtherName(55), "Boundary View 5");
}

}  // namespace
