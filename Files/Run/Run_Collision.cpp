#include "Files/Run/Run_Collision.h"

#include <algorithm>

#include "Files/State/Profiler_Hooks.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_RTree.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kProfileEngine = 6;
constexpr int kZoneHandleCollision = 0;

int32_t g_collisionFrame = 0;

// A growable array of the stage, kept from step to step: emptied by its
// count, grown through the memory manager by doubling from 32.
template <class T>
struct StageArray {
    T* items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void Reserve(int32_t n)
    {
        if (n <= capacity) return;
        MEM_RESIZE(&items, size_t(n) * sizeof(T));
        capacity = n;
    }
    void Append(const T& v)
    {
        if (count >= capacity) Reserve(capacity < 32 ? 32 : capacity * 2);
        items[count++] = v;
    }
    T& operator[](int32_t i) { return items[i]; }
    void Free()
    {
        MEM_FREE(items);
        items = nullptr;
        count = capacity = 0;
    }
};

struct GatheredPair {
    CInstance* a;
    CInstance* b;
};
// Emptied at the start of every stage.
StageArray<GatheredPair> g_pairs;

// Searched instances whose mask may change with their animation: they go
// back on the collision queue after the walk.
StageArray<CInstance*> g_setAside;

// The stage's searches: the queued instances in queue order (each knows its
// place, i_collision_order), and what each one's search gathered, one buffer
// for all of them: search p's instances are
// g_found[g_foundStart[p] .. g_foundStart[p] + g_foundCount[p]).
StageArray<CInstance*> g_order;
StageArray<int32_t> g_foundStart;
StageArray<int32_t> g_foundCount;  // -1: not searched yet
StageArray<CInstance*> g_found;

// What the search for a whole leaf's instances found: each instance with the
// rectangle of its entry.
struct Candidate {
    CInstance* inst;
    RTreeRect rect;
};
StageArray<Candidate> g_candidates;

struct ProfileZone : ProfileScope {
    ProfileZone() : ProfileScope(kProfileEngine, kZoneHandleCollision) {}
};

void MoveBack(CInstance* inst)
{
    inst->SetPosition(inst->i_xprevious, inst->i_yprevious);
    inst->SetPathPosition(inst->i_pathpositionprevious);
}

bool HasHandlerFor(const CInstance* self, const CInstance* other)
{
    CObjectType* type = self->i_object;
    if (!type) return false;
    // Most objects have no collision handler at all: skip the search.
    if (type->m_events[EVENT_COLLISION].count == 0 && type->m_parent < 0) return false;
    return Object_FindEvent(type, EVENT_COLLISION, other->i_objindex) != nullptr;
}

// The current room's active list during the stage: an instance of the room
// is held by it (RTree_InCurrentRoom).
const RoomInstanceList* g_activeList = nullptr;
inline bool InCurrentRoom(const CInstance* inst) { return g_activeList && inst->i_room_list == g_activeList; }

// Whether the R-tree gathering takes the pair of the searching instance
// `self` (at `place` in the queue) and an instance its search found.
bool Gathers(CInstance* found, CInstance* self, int32_t place)
{
    if (found == self) return false;
    // Searched before self in this stage: it gathered the pair already.
    // (Tested first: it shares its memory with the box.)
    if (found->i_collision_stamp == g_collisionFrame && found->i_collision_order < place) return false;
    // Mended: the search took deactivated instances (whose entries stay in
    // the tree) and instances of a persistent room that is not being played;
    // collisions, as every pass, consider live instances of the current room
    // only.
    if (!InCurrentRoom(found) || !found->IsLive()) return false;
    return HasHandlerFor(self, found) || HasHandlerFor(found, self);
}

// The search of the queued instance at `place` by its box: what it gathers
// goes to the shared buffer.
void SearchFor(const CInstanceRTree* tree, int32_t place)
{
    CInstance* self = g_order[place];
    g_foundStart[place] = g_found.count;
    tree->Visit(RTree_RectOf(self->i_bbox), [self, place](CInstance* found) {
        if (Gathers(found, self, place)) g_found.Append(found);
        return true;
    });
    g_foundCount[place] = g_found.count - g_foundStart[place];
}

// The searches of the queued instances of one leaf, as one search of the
// tree by the cover of their boxes: what each instance's own search finds is
// what overlaps its box, in the same order, so each takes from the shared
// result the entries whose rectangles overlap its box.
void SearchLeaf(const CInstanceRTree* tree, CInstance* const* entries, int count)
{
    // The leaf's instances are read together, so that their memory is
    // fetched at once rather than one after the other.
    for (int i = 0; i < count; ++i) {
        __builtin_prefetch(&entries[i]->i_collision_stamp);
        __builtin_prefetch(&entries[i]->i_bbox);
        __builtin_prefetch(&entries[i]->i_marked);
    }
    constexpr int kMost = 32;  // a leaf holds 6
    if (count > kMost) {
        for (int i = 0; i < count; ++i)
            if (entries[i]->i_collision_stamp == g_collisionFrame) SearchFor(tree, entries[i]->i_collision_order);
        return;
    }
    // Each instance has one entry, so none of these was searched yet.
    CInstance* searching[kMost];
    RTreeRect boxes[kMost];
    int n = 0;
    RTreeRect cover{};
    for (int i = 0; i < count; ++i) {
        CInstance* e = entries[i];
        if (e->i_collision_stamp != g_collisionFrame) continue;
        searching[n] = e;
        boxes[n] = RTree_RectOf(e->i_bbox);
        cover = n == 0 ? boxes[n] : CInstanceRTree::MakeRect(std::min(cover.min[0], boxes[n].min[0]),
                                                             std::min(cover.min[1], boxes[n].min[1]),
                                                             std::max(cover.max[0], boxes[n].max[0]),
                                                             std::max(cover.max[1], boxes[n].max[1]));
        ++n;
    }
    if (n == 0) return;
    if (n == 1) {
        SearchFor(tree, searching[0]->i_collision_order);
        return;
    }
    g_candidates.count = 0;
    tree->VisitEntries(cover, [](CInstance* found, const RTreeRect& rect) {
        g_candidates.Append(Candidate{found, rect});
        return true;
    });
    for (int k = 0; k < n; ++k) {
        CInstance* self = searching[k];
        int32_t place = self->i_collision_order;
        g_foundStart[place] = g_found.count;
        for (int32_t c = 0; c < g_candidates.count; ++c) {
            const Candidate& cand = g_candidates[c];
            if (CInstanceRTree::Overlap(boxes[k], cand.rect) && Gathers(cand.inst, self, place))
                g_found.Append(cand.inst);
        }
        g_foundCount[place] = g_found.count - g_foundStart[place];
    }
}

// Whether the instance's mask can change with its animation.
bool AnimatedMask(const CInstance* inst)
{
    if (!inst->i_precise) return false;
    CSprite* s = Sprite_Get(inst->CollisionSpriteIndex());
    return s && s->m_numFrames > 1;
}

void CollisionRTree()
{
    g_pairs.count = 0;
    if (CInstanceRTree* tree = RTree_Get()) {
        RTree_UpdateDirtyBounds();
        tree = RTree_Get();
        g_activeList = Run_Room ? &Run_Room->m_Active : nullptr;
        g_setAside.count = 0;
        // The queue in its order: each live instance of the room is searched
        // (and stamped), in that order, with its current box.
        g_order.count = 0;
        InstanceListNode* head = RTree_CollisionQueue();
        while (head->next != head) {
            InstanceListNode* node = head->next;
            CInstance* s = node->instance;
            if (node->next != head && node->next->next != head) RTree_PrefetchInstance(node->next->next->instance);
            RTree_Unlink(node);
            if (!s->IsLive() || !InCurrentRoom(s)) continue;
            if (s->i_bbox_dirty) s->Compute_BoundingBox(true);
            s->i_collision_order = g_order.count;
            s->i_collision_stamp = g_collisionFrame;
            g_order.Append(s);
            if (AnimatedMask(s)) g_setAside.Append(s);
        }
        const int32_t searches = g_order.count;
        g_foundStart.Reserve(searches);
        g_foundCount.Reserve(searches);
        for (int32_t p = 0; p < searches; ++p) g_foundCount[p] = -1;
        // Nothing changes the tree while it is searched, and what a search
        // gathers depends only on which instances come before it in the
        // queue: the searches run in the tree's own order, so that each
        // finds the nodes the last one used still at hand, and the pairs are
        // then taken in queue order.
        g_found.count = 0;
        tree->ForEachLeafNode([tree](CInstance* const* entries, int count) { SearchLeaf(tree, entries, count); });
        for (int32_t p = 0; p < searches; ++p)
            if (g_foundCount[p] < 0) SearchFor(tree, p);
        for (int32_t p = 0; p < searches; ++p)
            for (int32_t i = 0; i < g_foundCount[p]; ++i)
                g_pairs.Append(GatheredPair{g_order[p], g_found[g_foundStart[p] + i]});
        ++g_collisionFrame;
        for (int32_t i = 0; i < g_setAside.count; ++i) RTree_QueueForCollision(g_setAside[i]);
        g_setAside.count = 0;
    }
    // Events may create instances (and so gather nothing new) but never
    // delete one before the deletion pass, so the pointers stay valid.
    for (int32_t i = 0; i < g_pairs.count; ++i) Collision_ResolvePair(g_pairs[i].a, g_pairs[i].b);
    g_pairs.count = 0;
}

// The first test of CInstance::Collision_Instance done inline: two current
// boxes that do not overlap cannot collide.  (Dirty boxes and skeleton
// instances go to the full test.)  List mode makes this test for every pair
// of instances of every listed pair of objects.
inline bool ApartByBoxes(const CInstance* a, const CInstance* b)
{
    if (a->i_bbox_dirty || b->i_bbox_dirty || a->i_skeleton || b->i_skeleton) return false;
    const tagQKRECT& p = a->i_bbox;
    const tagQKRECT& q = b->i_bbox;
    return p.right < q.left || q.right < p.left || p.bottom < q.top || q.bottom < p.top;
}

void CollisionList()
{
    const int32_t count = Object_GetCollisionPairCount();
    const CollisionPair* pairs = Object_GetCollisionPairs();
    for (int32_t i = 0; i < count; ++i) {
        const CollisionPair& pair = pairs[i];
        CObjectType* typeA = pair.typeA;
        CObjectType* typeB = pair.typeB;
        if (!pair.active || !typeA || !typeB || typeA->m_instances.count == 0) continue;
        uint64_t stamp = g_PassStamp++;
        for (ObjectInstanceNode* na = typeA->m_instances.head; na;) {
            ObjectInstanceNode* nextA = na->next;
            CInstance* a = na->instance;
            if (a->IsLive() && a->i_creation_stamp <= stamp) {
                for (ObjectInstanceNode* nb = typeB->m_instances.head; nb;) {
                    ObjectInstanceNode* nextB = nb->next;
                    CInstance* b = nb->instance;
                    if (b->IsLive() && b->i_creation_stamp <= stamp && !ApartByBoxes(a, b))
                        Collision_ResolvePair(a, b);
                    nb = nextB;
                }
            }
            na = nextA;
        }
    }
}

}  // namespace

void Collision_ResolvePair(CInstance* a, CInstance* b)
{
    if (!a->Collision_Instance(b, true)) return;
    // Tested again in the next step even when neither moves, so that resting
    // contacts keep raising their events.
    if (g_RTreeMode) RTree_QueueForCollision(b);
    if (a->i_solid || b->i_solid) {
        MoveBack(a);
        MoveBack(b);
    }
    PerformEventForInstance(a, b, EVENT_COLLISION, b->i_objindex);
    PerformEventForInstance(b, a, EVENT_COLLISION, a->i_objindex);
    // The events may have changed solidity and speeds.
    if (a->i_solid || b->i_solid) {
        a->AdvancePath();
        b->AdvancePath();
        a->SetPosition(a->i_x + a->i_hspeed, a->i_y + a->i_vspeed);
        b->SetPosition(b->i_x + b->i_hspeed, b->i_y + b->i_vspeed);
        if (a->Collision_Instance(b, true)) {
            MoveBack(a);
            MoveBack(b);
        }
    }
}

void HandleCollision()
{
    ProfileZone zone;
    if (g_RTreeMode)
        CollisionRTree();
    else
        CollisionList();
}

int32_t Collision_GetFrame() { return g_collisionFrame; }

void Collision_Free()
{
    g_pairs.Free();
    g_setAside.Free();
    g_order.Free();
    g_foundStart.Free();
    g_foundCount.Free();
    g_found.Free();
    g_candidates.Free();
}
