// The collision stage in list and R-tree mode: which pairs raise events and
// how often, solid instances moved back, destruction during the stage, and
// the collision queue.

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "tests/Files/Run/collide_test_support.h"

namespace {

using CollideTest::g_recorder;

int CollisionsOf(CInstance* inst) { return g_recorder.Count(EVENT_COLLISION, -1, inst); }

class Collision : public RunWorld, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        RunWorld::SetUp();
        g_RTreeMode = GetParam();
    }

    // The event lists and collision pairs, as a game start builds them.
    void StartGame() { Object_CreateEventLists(); }
};

INSTANTIATE_TEST_SUITE_P(Modes, Collision, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "RTree" : "List"; });

TEST_P(Collision, SameObjectPairsPerStep)
{
    int a = BoxType("obj_a");
    On(a, EVENT_COLLISION, a);
    CInstance* first = Make(a, 0, 0);
    CInstance* second = Make(a, 8, 0);  // overlapping, resting
    Make(a, 100, 100);                  // touches nobody
    StartGame();
    // List mode resolves each unordered pair of one object once in each
    // order; R-tree mode gathers each pair once.  Resting contacts keep
    // raising events in every step.
    const int perStep = GetParam() ? 1 : 2;
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        g_recorder.events.clear();
        HandleCollision();
        EXPECT_EQ(CollisionsOf(first), perStep);
        EXPECT_EQ(CollisionsOf(second), perStep);
        EXPECT_EQ(g_recorder.Count(EVENT_COLLISION), 2 * perStep);
    }
    ASSERT_FALSE(g_recorder.events.empty());
    const CollideTest::Event& e = g_recorder.events[0];
    EXPECT_EQ(e.number, a);
    EXPECT_NE(e.self, e.other);
}

TEST_P(Collision, OnlyObjectsWithAHandlerForEachOther)
{
    int hunter = BoxType("obj_hunter");
    int prey = BoxType("obj_prey");
    int bystander = BoxType("obj_bystander");
    int parent = AddType("obj_parent");
    int child = BoxType("obj_child");
    ASSERT_TRUE(Object_SetParent(child, parent));
    On(hunter, EVENT_COLLISION, prey);
    On(hunter, EVENT_COLLISION, parent);  // covers the parent's descendants
    CInstance* h = Make(hunter, 0, 0);
    CInstance* p = Make(prey, 4, 4);
    Make(bystander, 2, 2);
    CInstance* c = Make(child, 6, 6);
    StartGame();
    HandleCollision();
    EXPECT_EQ(CollisionsOf(h), 2);
    EXPECT_EQ(g_recorder.Count(EVENT_COLLISION), 2) << "prey and child have no handlers";
    std::vector<CInstance*> others;
    for (const CollideTest::Event& e : g_recorder.events) others.push_back(e.other);
    EXPECT_NE(std::find(others.begin(), others.end(), p), others.end());
    EXPECT_NE(std::find(others.begin(), others.end(), c), others.end());
}

TEST_P(Collision, SolidsThatStillOverlapEndAtTheirPreviousPositions)
{
    int a = BoxType("obj_wall", 16, true);
    On(a, EVENT_COLLISION, a);
    CInstance* left = Make(a, 0, 0);
    CInstance* right = Make(a, 20, 0);
    left->SetHspeed(4);
    right->SetHspeed(-4);
    StartGame();
    Move();
    ASSERT_TRUE(left->Collision_Instance(right, true));
    HandleCollision();
    EXPECT_GE(CollisionsOf(left), 1);
    EXPECT_GE(CollisionsOf(right), 1);
    EXPECT_EQ(left->i_x, 0.0f);
    EXPECT_EQ(right->i_x, 20.0f);
}

TEST_P(Collision, ReversingTheSpeedInTheEventMovesAwayInTheSameStep)
{
    int ball = BoxType("obj_ball");
    int wall = BoxType("obj_wall", 16, true);
    On(ball, EVENT_COLLISION, wall);
    Hook(ball, EVENT_COLLISION, wall, [](CInstance* self, CInstance*) { self->SetHspeed(-self->i_hspeed); });
    CInstance* b = Make(ball, 0, 0);
    CInstance* w = Make(wall, 18, 0);
    b->SetHspeed(4);
    StartGame();
    Move();  // the ball now reaches into the wall
    HandleCollision();
    EXPECT_EQ(CollisionsOf(b), 1);
    EXPECT_EQ(b->i_hspeed, -4.0f);
    EXPECT_EQ(b->i_x, -4.0f) << "back to 0, then moved by the reversed speed";
    EXPECT_EQ(w->i_x, 18.0f);
}

TEST_P(Collision, NonSolidPairsStayWhereTheyAre)
{
    int a = BoxType("obj_a");
    On(a, EVENT_COLLISION, a);
    CInstance* first = Make(a, 0, 0);
    CInstance* second = Make(a, 20, 0);
    first->SetHspeed(8);
    StartGame();
    Move();
    HandleCollision();
    EXPECT_GE(CollisionsOf(first), 1);
    EXPECT_EQ(first->i_x, 8.0f);
    EXPECT_EQ(second->i_x, 20.0f);
}

TEST_P(Collision, AnInstanceDestroyedInItsEventGetsNoMoreEvents)
{
    int a = BoxType("obj_a");
    On(a, EVENT_COLLISION, a);
    CInstance* first = Make(a, 0, 0);
    CInstance* second = Make(a, 4, 0);
    CInstance* third = Make(a, 8, 0);
    Hook(a, EVENT_COLLISION, a, [](CInstance* self, CInstance*) { Command_DestroyInstance(self); });
    StartGame();
    HandleCollision();
    // The first pair resolved destroys both of its instances (each in its own
    // event); the third instance then has nobody left to collide with.
    int marked = 0;
    for (CInstance* inst : {first, second, third}) {
        EXPECT_EQ(CollisionsOf(inst), inst->i_marked ? 1 : 0) << "a destroyed instance never collides again";
        marked += inst->i_marked;
    }
    EXPECT_EQ(marked, 2);
}

TEST_P(Collision, DeactivatedAndMarkedInstancesDoNotCollide)
{
    int a = BoxType("obj_a");
    On(a, EVENT_COLLISION, a);
    CInstance* first = Make(a, 0, 0);
    CInstance* asleep = Make(a, 4, 0);
    CInstance* gone = Make(a, 8, 0);
    StartGame();
    HandleCollision();  // takes them off the collision queue as they are
    asleep->i_deactivated = true;
    PendingActivations.Add(asleep);
    UpdateActiveLists();
    gone->i_marked = true;
    first->SetPosition(1, 0);
    g_recorder.events.clear();
    HandleCollision();
    EXPECT_EQ(g_recorder.Count(EVENT_COLLISION), 0);
}

TEST_P(Collision, InstancesCreatedDuringTheStageWaitForTheNextStep)
{
    int a = BoxType("obj_a");
    int spawn = BoxType("obj_spawn");
    On(a, EVENT_COLLISION, spawn);
    On(spawn, EVENT_COLLISION, a);
    CInstance* first = Make(a, 0, 0);
    Make(spawn, 4, 0);
    int created = 0;
    Hook(a, EVENT_COLLISION, spawn, [&](CInstance*, CInstance*) {
        if (created++ == 0) Command_CreateInstance(spawn, 2, 0);
    });
    StartGame();
    HandleCollision();
    EXPECT_EQ(CollisionsOf(first), 1) << "only the instance that was there before the stage";
    g_recorder.events.clear();
    HandleCollision();
    EXPECT_EQ(CollisionsOf(first), 2);
}

// --- R-tree mode only -----------------------------------------------------------------------

class CollisionRTree : public RunWorld {
protected:
    void SetUp() override
    {
        RunWorld::SetUp();
        g_RTreeMode = true;
    }
    static std::vector<CInstance*> Queue()
    {
        std::vector<CInstance*> list;
        InstanceListNode* head = RTree_CollisionQueue();
        for (InstanceListNode* n = head->next; n != head; n = n->next) list.push_back(n->instance);
        return list;
    }
};

TEST_F(CollisionRTree, OnlyQueuedInstancesAreSearched)
{
    int a = BoxType("obj_a");
    On(a, EVENT_COLLISION, a);
    CInstance* first = Make(a, 0, 0);
    CInstance* far = Make(a, 100, 0);
    Object_CreateEventLists();
    HandleCollision();
    EXPECT_TRUE(Queue().empty()) << "nothing touched: the queue is spent";
    far->SetPosition(8, 0);  // moves into contact
    EXPECT_EQ(Queue(), std::vector<CInstance*>{far});
    HandleCollision();
    EXPECT_EQ(CollisionsOf(first), 1);
    EXPECT_EQ(Queue(), std::vector<CInstance*>{first}) << "the found instance is searched next step";
    g_recorder.events.clear();
    HandleCollision();
    EXPECT_EQ(CollisionsOf(first), 1);
    EXPECT_EQ(Queue(), std::vector<CInstance*>{far});
}

// An entry's rectangle is the instance's box enlarged: a move that keeps the
// box inside it changes nothing in the tree; one that leaves it gives the
// entry a new rectangle around the new box.
TEST_F(CollisionRTree, AMoveWithinTheEntryChangesNothingInTheTree)
{
    int a = BoxType("obj_a", 8);
    CInstance* inst = Make(a, 100, 100);
    RTree_UpdateDirtyBounds();
    auto entry = [inst] {
        return static_cast<const CInstanceRTree::Node*>(inst->i_rtree_leaf)->RectAt(inst->i_rtree_index);
    };
    auto holdsBox = [inst](const RTreeRect& r) {
        const RTreeRect b = RTree_RectOf(inst->i_bbox);
        return r.min[0] <= b.min[0] && r.min[1] <= b.min[1] && r.max[0] >= b.max[0] && r.max[1] >= b.max[1];
    };
    const void* leaf = inst->i_rtree_leaf;
    const RTreeRect before = entry();
    EXPECT_TRUE(holdsBox(before));
    EXPECT_LT(before.min[0], 100) << "enlarged";
    inst->SetPosition(101, 99);
    RTree_UpdateDirtyBounds();
    EXPECT_EQ(inst->i_rtree_leaf, leaf);
    const RTreeRect same = entry();
    EXPECT_TRUE(same.min[0] == before.min[0] && same.min[1] == before.min[1] && same.max[0] == before.max[0] &&
                same.max[1] == before.max[1])
        << "unchanged";
    inst->SetPosition(400, 300);
    RTree_UpdateDirtyBounds();
    EXPECT_TRUE(holdsBox(entry()));
    EXPECT_FALSE(holdsBox(before));
    EXPECT_TRUE(RTree_Get()->Validate());
    // An instance moving right has its entry reach further to the right.
    inst->SetHspeed(3);
    inst->SetPosition(800, 300);
    RTree_UpdateDirtyBounds();
    EXPECT_GT(entry().max[0] - inst->i_bbox.right, inst->i_bbox.left - entry().min[0]);
}

// Many instances moving at random speeds (some standing still, some with no
// handler): every step gathers exactly the pairs a search of every queued
// instance against every other gives (boxes that meet, a handler for either,
// one of the two queued), each once, in the order of the queue, and each
// queued instance's own pairs in the order its search of the tree finds them.
// With `boxesLeftToTheStage` the boxes are not brought up to date before the
// stage, and standing instances are queued for collision between the moves,
// so that the collision queue and the box update queue start alike and then
// part: the stage brings the boxes up to date itself.
class CollisionRTreeGathering : public CollisionRTree {
protected:
    void CheckEveryStep(bool boxesLeftToTheStage);
};

void CollisionRTreeGathering::CheckEveryStep(bool boxesLeftToTheStage)
{
    int a = BoxType("obj_a", 8), b = BoxType("obj_b", 6), c = BoxType("obj_c", 10);
    On(a, EVENT_COLLISION, a);
    On(b, EVENT_COLLISION, a);  // b with a only; c has no handler
    Object_CreateEventLists();
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> x(0, 300), y(0, 200), speed(-2.5f, 2.5f);
    std::vector<CInstance*> all;
    for (int i = 0; i < 400; ++i) {
        const int type = i % 5 == 4 ? c : i % 3 == 0 ? b : a;
        CInstance* inst = Make(type, x(rng), y(rng));
        if (i % 7 != 0) {  // every seventh stands still
            inst->SetHspeed(speed(rng));
            inst->SetVspeed(speed(rng));
        }
        all.push_back(inst);
    }
    HandleCollision();
    auto handles = [](const CInstance* p, const CInstance* q) {
        return Object_FindEvent(p->i_object, EVENT_COLLISION, q->i_objindex) != nullptr;
    };
    int64_t gathered = 0;
    for (int frame = 0; frame < 40; ++frame) {
        for (size_t k = 0; k < all.size(); ++k) {
            CInstance* inst = all[k];
            inst->i_xprevious = inst->i_x;
            inst->i_yprevious = inst->i_y;
            float nx = inst->i_x + inst->i_hspeed, ny = inst->i_y + inst->i_vspeed;
            if (nx < 0 || nx > 300) inst->SetHspeed(-inst->i_hspeed);
            if (ny < 0 || ny > 200) inst->SetVspeed(-inst->i_vspeed);
            inst->SetPosition(inst->i_x + inst->i_hspeed, inst->i_y + inst->i_vspeed);
            if (boxesLeftToTheStage && k == size_t(150 + frame)) RTree_QueueForCollision(all[size_t(7 * frame)]);
        }
        if (!boxesLeftToTheStage) RTree_UpdateDirtyBounds();
        const std::vector<CInstance*> queue = Queue();
        if (boxesLeftToTheStage) {
            // Nothing else touched the queues: the two queues start alike.
            ASSERT_FALSE(RTree_BoxQueue()->next == RTree_BoxQueue());
            ASSERT_EQ(RTree_BoxQueue()->next->instance, queue.front());
            g_recorder.events.clear();
            HandleCollision();
        }
        std::vector<int> place(all.size(), -1);
        for (size_t p = 0; p < queue.size(); ++p) {
            auto it = std::find(all.begin(), all.end(), queue[p]);
            ASSERT_NE(it, all.end());
            place[size_t(it - all.begin())] = int(p);
        }
        // What each queued instance's own search of the tree visits, in the
        // order it visits it: its pairs are resolved in that order.
        std::map<CInstance*, std::vector<CInstance*>> visits;
        for (CInstance* q : queue)
            RTree_Get()->Visit(RTree_RectOf(q->i_bbox), [&visits, q](CInstance* found) {
                visits[q].push_back(found);
                return true;
            });
        // Brute force: the unordered pairs, each with the instance that
        // gathers it (the first of the two in the queue).
        std::set<std::pair<CInstance*, CInstance*>> expected;
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) {
                CInstance *p = all[i], *q = all[j];
                if (place[i] < 0 && place[j] < 0) continue;
                const tagQKRECT &u = p->i_bbox, &v = q->i_bbox;
                if (u.right < v.left || v.right < u.left || u.bottom < v.top || v.bottom < u.top) continue;
                if (!handles(p, q) && !handles(q, p)) continue;
                if (!p->Collision_Instance(q, true)) continue;  // gathered, but no event
                const bool pFirst = place[i] >= 0 && (place[j] < 0 || place[i] < place[j]);
                expected.insert(pFirst ? std::make_pair(p, q) : std::make_pair(q, p));
            }
        if (!boxesLeftToTheStage) {
            g_recorder.events.clear();
            HandleCollision();
        }
        // Each gathered pair raises a's event (when a has the handler) and
        // then b's: the pairs, in the order they were resolved.
        std::vector<std::pair<CInstance*, CInstance*>> resolved;
        for (const CollideTest::Event& e : g_recorder.events) {
            if (e.type != EVENT_COLLISION) continue;
            auto forward = std::make_pair(e.self, e.other), backward = std::make_pair(e.other, e.self);
            if (!resolved.empty() && (resolved.back() == backward || resolved.back() == forward)) continue;
            resolved.push_back(expected.count(backward) ? backward : forward);
        }
        std::set<std::pair<CInstance*, CInstance*>> got(resolved.begin(), resolved.end());
        ASSERT_EQ(got.size(), resolved.size()) << "frame " << frame << ": a pair gathered twice";
        ASSERT_EQ(got, expected) << "frame " << frame;
        for (size_t k = 1; k < resolved.size(); ++k) {
            auto at = [&](CInstance* inst) { return std::find(queue.begin(), queue.end(), inst) - queue.begin(); };
            ASSERT_LE(at(resolved[k - 1].first), at(resolved[k].first)) << "frame " << frame << ": queue order";
            if (resolved[k - 1].first != resolved[k].first) continue;
            const std::vector<CInstance*>& seen = visits[resolved[k].first];
            auto visited = [&seen](CInstance* inst) { return std::find(seen.begin(), seen.end(), inst) - seen.begin(); };
            ASSERT_LT(visited(resolved[k - 1].second), visited(resolved[k].second))
                << "frame " << frame << ": one search's pairs in the order the tree gives them";
        }
        gathered += int64_t(resolved.size());
        ASSERT_TRUE(RTree_Get()->Validate());
    }
    EXPECT_GT(gathered, 100) << "the world is dense enough to test something";
}

TEST_F(CollisionRTreeGathering, EveryStepGathersThePairsWhoseBoxesMeetOnceEach) { CheckEveryStep(false); }

TEST_F(CollisionRTreeGathering, TheSameWhenTheStageBringsTheBoxesUpToDateAndTheQueuesPart) { CheckEveryStep(true); }

// A queued instance whose box is still out of date when the stage reads the
// queue (it never reached the box update queue) has it brought up to date
// there, which moves its entry in the tree: the stage then searches every
// queued instance where its entry lies now, and finds the pairs it meets.
TEST_F(CollisionRTree, ABoxBroughtUpToDateWhileTheQueueIsReadIsSearchedWhereItNowLies)
{
    int a = BoxType("obj_a", 8);
    On(a, EVENT_COLLISION, a);
    Object_CreateEventLists();
    std::vector<CInstance*> row;
    for (int i = 0; i < 60; ++i) row.push_back(Make(a, float(i * 20), 0));
    CInstance* jumper = Make(a, 0, 500);
    HandleCollision();
    g_recorder.events.clear();
    // The jumper lands on the far end of the row (its box and entry are left
    // behind), and a neighbour of the row's start moves onto the first one.
    jumper->i_x = float(59 * 20 + 2);
    jumper->i_y = 2;
    jumper->i_bbox_dirty = true;
    RTree_QueueForCollision(jumper);
    row[1]->SetPosition(4, 0);
    HandleCollision();
    EXPECT_EQ(CollisionsOf(jumper), 1);
    EXPECT_EQ(CollisionsOf(row[59]), 1);
    EXPECT_EQ(CollisionsOf(row[0]), 1);
    EXPECT_EQ(CollisionsOf(row[1]), 1);
    EXPECT_EQ(g_recorder.Count(EVENT_COLLISION), 4);
    EXPECT_TRUE(RTree_Get()->Validate());
}

TEST_F(CollisionRTree, PreciseAnimatedMasksStayQueued)
{
    struct Case {
        int frames;
        bool precise;
        bool queued;
    };
    for (const Case& c : {Case{2, true, true}, Case{1, true, false}, Case{2, false, false}}) {
        SCOPED_TRACE(c.frames * 10 + c.precise);
        int t = BoxType(c.precise ? "obj_precise" : "obj_plain", 16, false, c.frames, c.precise);
        CInstance* inst = Make(t, 0, 0);
        HandleCollision();
        EXPECT_EQ(Queue() == std::vector<CInstance*>{inst}, c.queued);
        inst->i_marked = true;
        DeleteMarkedInstances(room);
    }
}

TEST_F(CollisionRTree, MassDeletionRebuildsTheTreeOnce)
{
    int a = BoxType("obj_a");
    for (int destroyed : {300, 250}) {
        SCOPED_TRACE(destroyed);
        std::vector<CInstance*> made;
        for (int i = 0; i < destroyed + 10; ++i) made.push_back(Make(a, float(i * 3), float(i % 7)));
        RTree_UpdateDirtyBounds();
        ASSERT_EQ(RTree_Get()->Count(), destroyed + 10);
        for (int i = 0; i < destroyed; ++i) Command_DestroyInstance(made[size_t(i)]);
        RTreeStats before = RTree_GetStats();
        DeleteMarkedInstances(room);
        const RTreeStats& after = RTree_GetStats();
        bool rebuilt = destroyed > 250;
        EXPECT_EQ(after.rebuilds - before.rebuilds, rebuilt ? 1 : 0);
        EXPECT_EQ(after.removals - before.removals, rebuilt ? 0 : destroyed);
        ASSERT_NE(RTree_Get(), nullptr);
        EXPECT_EQ(RTree_Get()->Count(), 10);
        EXPECT_TRUE(RTree_Get()->Validate());
        for (CInstance* inst = room->m_Active.first; inst;) {
            CInstance* next = inst->i_active_next;
            Command_DestroyInstance(inst);
            inst = next;
        }
        DeleteMarkedInstances(room);
    }
}

}  // namespace
