#include "Files/Run/Run_Collision.h"

#include <algorithm>

#include "Files/Debug/Debug_Profiler.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_RTree.h"
#include "Files/Run/Run_Globals.h"
#include "Files/Runner/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kProfileEngine = 6;
constexpr int kZoneHandleCollision = 0;

int32_t g_collisionFrame = 0;

struct GatheredPair {
    CInstance* a;
    CInstance* b;
};
// Emptied at the start of every stage; grows by doubling from 32 pairs.
GatheredPair* g_pairs = nullptr;
int32_t g_pairCount = 0;
int32_t g_pairCapacity = 0;

// Searched instances whose mask may change with their animation: they go
// back on the collision queue after the walk.  Reused between steps.
CInstance** g_setAside = nullptr;
int32_t g_setAsideCount = 0;
int32_t g_setAsideCapacity = 0;

// The stage's searches, reused from step to step: the queued instances in
// queue order (each knows its place, i_collision_order), and what each one's
// search gathered, one buffer for all of them: search p's instances are
// g_found[g_foundStart[p] .. g_foundStart[p] + g_foundCount[p]).
CInstance** g_order = nullptr;
int32_t g_orderCount = 0;
int32_t g_orderCapacity = 0;
int32_t* g_foundStart = nullptr;
int32_t* g_foundCount = nullptr;  // -1: not searched yet
int32_t g_searchCapacity = 0;
CInstance** g_found = nullptr;
int32_t g_foundTotal = 0;
int32_t g_foundCapacity = 0;

// What the search for a whole leaf's instances found: each instance with the
// rectangle of its entry.
struct Candidate {
    CInstance* inst;
    RTreeRect rect;
};
Candidate* g_candidates = nullptr;
int32_t g_candidateCount = 0;
int32_t g_candidateCapacity = 0;

void AppendPair(CInstance* a, CInstance* b)
{
    if (g_pairCount >= g_pairCapacity) {
        int32_t grown = g_pairCapacity < 32 ? 32 : g_pairCapacity * 2;
        MEM_RESIZE(&g_pairs, size_t(grown) * sizeof(GatheredPair));
        g_pairCapacity = grown;
    }
    g_pairs[g_pairCount++] = GatheredPair{a, b};
}

// Appends to a growable array of instances (grows by doubling from 32).
inline void AppendInstance(CInstance*** items, int32_t* count, int32_t* capacity, CInstance* inst)
{
    if (*count >= *capacity) {
        int32_t grown = *capacity < 32 ? 32 : *capacity * 2;
        MEM_RESIZE(items, size_t(grown) * sizeof(CInstance*));
        *capacity = grown;
    }
    (*items)[(*count)++] = inst;
}

void SetAside(CInstance* inst) { AppendInstance(&g_setAside, &g_setAsideCount, &g_setAsideCapacity, inst); }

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
    g_foundStart[place] = g_foundTotal;
    tree->Visit(RTree_RectOf(self->i_bbox), [self, place](CInstance* found) {
        if (Gathers(found, self, place)) AppendInstance(&g_found, &g_foundTotal, &g_foundCapacity, found);
        return true;
    });
    g_foundCount[place] = g_foundTotal - g_foundStart[place];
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
    g_candidateCount = 0;
    tree->VisitEntries(cover, [](CInstance* found, const RTreeRect& rect) {
        if (g_candidateCount >= g_candidateCapacity) {
            int32_t grown = g_candidateCapacity < 32 ? 32 : g_candidateCapacity * 2;
            MEM_RESIZE(&g_candidates, size_t(grown) * sizeof(Candidate));
            g_candidateCapacity = grown;
        }
        g_candidates[g_candidateCount++] = Candidate{found, rect};
        return true;
    });
    for (int k = 0; k < n; ++k) {
        CInstance* self = searching[k];
        int32_t place = self->i_collision_order;
        g_foundStart[place] = g_foundTotal;
        for (int32_t c = 0; c < g_candidateCount; ++c) {
            const Candidate& cand = g_candidates[c];
            if (CInstanceRTree::Overlap(boxes[k], cand.rect) && Gathers(cand.inst, self, place))
                AppendInstance(&g_found, &g_foundTotal, &g_foundCapacity, cand.inst);
        }
        g_foundCount[place] = g_foundTotal - g_foundStart[place];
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
    g_pairCount = 0;
    if (CInstanceRTree* tree = RTree_Get()) {
        RTree_UpdateDirtyBounds();
        tree = RTree_Get();
        g_activeList = Run_Room ? &Run_Room->m_Active : nullptr;
        g_setAsideCount = 0;
        // The queue in its order: each live instance of the room is searched
        // (and stamped), in that order, with its current box.
        g_orderCount = 0;
        InstanceListNode* head = RTree_CollisionQueue();
        while (head->next != head) {
            InstanceListNode* node = head->next;
            CInstance* s = node->instance;
            if (node->next != head && node->next->next != head) RTree_PrefetchInstance(node->next->next->instance);
            RTree_Unlink(node);
            if (!s->IsLive() || !InCurrentRoom(s)) continue;
            if (s->i_bbox_dirty) s->Compute_BoundingBox(true);
            s->i_collision_order = g_orderCount;
            s->i_collision_stamp = g_collisionFrame;
            AppendInstance(&g_order, &g_orderCount, &g_orderCapacity, s);
            if (AnimatedMask(s)) SetAside(s);
        }
        if (g_orderCount > g_searchCapacity) {
            MEM_RESIZE(&g_foundStart, size_t(g_orderCount) * sizeof(int32_t));
            MEM_RESIZE(&g_foundCount, size_t(g_orderCount) * sizeof(int32_t));
            g_searchCapacity = g_orderCount;
        }
        for (int32_t p = 0; p < g_orderCount; ++p) g_foundCount[p] = -1;
        // Nothing changes the tree while it is searched, and what a search
        // gathers depends only on which instances come before it in the
        // queue: the searches run in the tree's own order, so that each
        // finds the nodes the last one used still at hand, and the pairs are
        // then taken in queue order.
        g_foundTotal = 0;
        tree->ForEachLeafNode([tree](CInstance* const* entries, int count) { SearchLeaf(tree, entries, count); });
        for (int32_t p = 0; p < g_orderCount; ++p)
            if (g_foundCount[p] < 0) SearchFor(tree, p);
        for (int32_t p = 0; p < g_orderCount; ++p)
            for (int32_t i = 0; i < g_foundCount[p]; ++i) AppendPair(g_order[p], g_found[g_foundStart[p] + i]);
        ++g_collisionFrame;
        for (int32_t i = 0; i < g_setAsideCount; ++i) RTree_QueueForCollision(g_setAside[i]);
        g_setAsideCount = 0;
    }
    // Events may create instances (and so gather nothing new) but never
    // delete one before the deletion pass, so the pointers stay valid.
    for (int32_t i = 0; i < g_pairCount; ++i) Collision_ResolvePair(g_pairs[i].a, g_pairs[i].b);
    g_pairCount = 0;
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
    MEM_FREE(g_pairs);
    g_pairs = nullptr;
    g_pairCount = g_pairCapacity = 0;
    MEM_FREE(g_setAside);
    g_setAside = nullptr;
    g_setAsideCount = g_setAsideCapacity = 0;
    MEM_FREE(g_found);
    g_found = nullptr;
    g_foundTotal = g_foundCapacity = 0;
    MEM_FREE(g_order);
    g_order = nullptr;
    g_orderCount = g_orderCapacity = 0;
    MEM_FREE(g_candidates);
    g_candidates = nullptr;
    g_candidateCount = g_candidateCapacity = 0;
    MEM_FREE(g_foundStart);
    MEM_FREE(g_foundCount);
    g_foundStart = g_foundCount = nullptr;
    g_searchCapacity = 0;
}
