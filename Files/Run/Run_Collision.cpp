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
// place, i_collision_order).
StageArray<CInstance*> g_order;

// The pairs as the walk of the tree finds them, each with the place of the
// instance that gathers it; then sorted by that place (through g_sorted).
struct FoundPair {
    int32_t place;
    CInstance* a;
    CInstance* b;
};
StageArray<FoundPair> g_found;
StageArray<FoundPair> g_sorted;

// The pairs of entries the walk of the tree finds, kept as it finds them and
// taken (TakePair) once it is done: the walk reads only the tree, and the
// instances of the pairs are then asked for a few pairs ahead of their tests
// instead of one at a time.
struct CandidatePair {
    CInstance* a;
    CInstance* b;
    bool searchedA;
    bool searchedB;
};
StageArray<CandidatePair> g_candidates;

// How many pairs ahead the instances of a pair are asked for, and how many
// searches ahead the marking asks for an instance and for its leaf.
constexpr int32_t kPairsAhead = 6;
constexpr int32_t kSearchesAhead = 8, kMarksAhead = 4;

// Asks for the memory of the instance's fields that the test of a pair and
// its events read: its object and position, its sprite fields, its flags and
// box, and its queue links.
inline void PrefetchForPair(const CInstance* inst)
{
    __builtin_prefetch(&inst->i_object);
    __builtin_prefetch(&inst->i_spriteindex);
    RTree_PrefetchInstance(inst);
}

// The stamp that marks the tree's nodes above searched entries this stage
// (never 0, which new nodes carry).
uint32_t g_markStamp = 0;

// Each searched entry is marked with its instance's box, which the walk of
// the tree then compares instead of the entry's larger rectangle, without
// reading the instance.
// The entry's rectangle is the one the instance keeps (i_rtree_box), so only
// the leaf's line of marks is touched.
void TagSearched(CInstance* s)
{
    const tagQKRECT& e = s->i_rtree_box;  // corners in order
    CInstanceRTree::MarkEntry(s->i_rtree_leaf, s->i_rtree_index, g_markStamp, RTreeRect{{e.left, e.top}, {e.right, e.bottom}},
                              RTree_RectOf(s->i_bbox));
}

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

inline bool Searched(const CInstance* inst) { return inst->i_collision_stamp == g_collisionFrame; }

// Whether the searching instance `self` (at `place` in the queue) gathers
// the pair with an instance whose box meets its own.
bool Gathers(CInstance* found, CInstance* self, int32_t place)
{
    if (found == self) return false;
    // Searched before self in this stage: it gathered the pair already.
    // (Tested first: it shares its memory with the box.)
    if (Searched(found) && found->i_collision_order < place) return false;
    // Mended: the search took deactivated instances (whose entries stay in
    // the tree) and instances of a persistent room that is not being played;
    // collisions, as every pass, consider live instances of the current room
    // only.
    if (!InCurrentRoom(found) || !found->IsLive()) return false;
    return HasHandlerFor(self, found) || HasHandlerFor(found, self);
}

inline bool BoxesMeet(const CInstance* a, const CInstance* b)
{
    return CInstanceRTree::Overlap(RTree_RectOf(a->i_bbox), RTree_RectOf(b->i_bbox));
}

// A pair of tree entries, at least one of them searched (marked), whose
// rectangles overlap, a searched one's narrowed to its box: when the boxes
// meet, the one of the two searched first (the only one searched) gathers
// it, as its own search of the tree would have.
void TakePair(CInstance* a, CInstance* b, bool searchedA, bool searchedB)
{
    if (!BoxesMeet(a, b)) return;
    const bool aFirst = searchedA && (!searchedB || a->i_collision_order < b->i_collision_order);
    CInstance* self = aFirst ? a : b;
    CInstance* found = aFirst ? b : a;
    const int32_t place = self->i_collision_order;
    if (Gathers(found, self, place)) g_found.Append(FoundPair{place, self, found});
}

// The search of a queued instance that has no entry of its own (its object
// takes no part in the tree): the entries whose boxes meet its box.
void SearchWithoutEntry(const CInstanceRTree* tree, CInstance* self)
{
    const int32_t place = self->i_collision_order;
    tree->Visit(RTree_RectOf(self->i_bbox), [self, place](CInstance* found) {
        if (BoxesMeet(self, found) && Gathers(found, self, place)) g_found.Append(FoundPair{place, self, found});
        return true;
    });
}

// Whether the instance's mask can change with its animation.
bool AnimatedMask(const CInstance* inst)
{
    if (!inst->i_precise) return false;
    CSprite* s = Sprite_Get(inst->CollisionSpriteIndex());
    return s && s->m_numFrames > 1;
}

// The found pairs in the order of the searches that gathered them, and each
// search's own in the order its search of the tree would have visited them.
// The places are sorted a byte at a time (each pass keeps the order of the
// last), the few pairs of one search by the order of the tree; a search never
// finds an instance twice, so that order has no ties and the result is the
// one order there is.
void SortByPlace(int32_t searches)
{
    const int32_t n = g_found.count;
    g_sorted.Reserve(n);
    FoundPair* from = g_found.items;
    FoundPair* to = g_sorted.items;
    for (int shift = 0; shift < 32 && ((searches - 1) >> shift) > 0; shift += 8) {
        int32_t start[257] = {};
        for (int32_t i = 0; i < n; ++i) ++start[((from[i].place >> shift) & 0xFF) + 1];
        for (int k = 0; k < 256; ++k) start[k + 1] += start[k];
        for (int32_t i = 0; i < n; ++i) to[start[(from[i].place >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    g_pairs.Reserve(n);
    g_pairs.count = n;
    for (int32_t i = 0; i < n; ++i) g_pairs[i] = GatheredPair{from[i].a, from[i].b};
    // (Every instance found has an entry: only entries are found.)
    auto visitedBefore = [](const GatheredPair& x, const GatheredPair& y) {
        return CInstanceRTree::VisitedBefore(x.b->i_rtree_leaf, x.b->i_rtree_index, y.b->i_rtree_leaf,
                                             y.b->i_rtree_index);
    };
    for (int32_t begin = 0, end; begin < n; begin = end) {
        for (end = begin + 1; end < n && from[end].place == from[begin].place; ++end) {
        }
        if (end - begin > 1) std::sort(&g_pairs[begin], &g_pairs[begin] + (end - begin), visitedBefore);
    }
    g_found.count = 0;
}

// The queued instance `s` is searched in this stage, in its place in the
// queue: it is stamped, takes the next place and is set aside when its mask
// can change with its animation.  False when it has no entry of its own.
inline bool TakeSearch(CInstance* s)
{
    s->i_collision_order = g_order.count;
    s->i_collision_stamp = g_collisionFrame;
    g_order.Append(s);
    if (AnimatedMask(s)) g_setAside.Append(s);
    return s->i_in_rtree;
}

// Asks for the memory that bringing the instance's box up to date and taking
// its search read: its position, sprite fields, flags, box, entry and queue
// links, and the leaf of its entry.
inline void PrefetchForSearch(const CInstance* inst)
{
    __builtin_prefetch(&inst->i_x);  // the movement line, with the sprite
    RTree_PrefetchInstance(inst);
}

void CollisionRTree()
{
    g_pairs.count = 0;
    if (CInstanceRTree* tree = RTree_Get()) {
        g_activeList = Run_Room ? &Run_Room->m_Active : nullptr;
        g_setAside.count = 0;
        // The queue in its order: each live instance of the room is searched
        // (and stamped), in that order, with its current box.
        g_order.count = 0;
        int32_t withoutEntry = 0;
        InstanceListNode* head = RTree_CollisionQueue();
        // Every box on the box update queue is brought up to date first, in
        // that queue's order (RTree_UpdateDirtyBounds), and the collision
        // queue is read after.  Most often the two queues start with the
        // same instances in the same order (a move puts an instance at the
        // head of both): as long as they do, each instance is taken off both
        // at once, its box brought up to date and its search taken, which
        // reads it once instead of twice.  That changes nothing: taking a
        // search reads only the instance's own box and state, and puts
        // nothing in the tree.
        InstanceListNode* boxes = RTree_BoxQueue();
        while (head->next != head && boxes->next != boxes && head->next->instance == boxes->next->instance) {
            InstanceListNode* node = head->next;
            CInstance* s = node->instance;
            if (node->next != head && node->next->next != head) PrefetchForSearch(node->next->next->instance);
            RTree_Unlink(&s->i_dirty_node);
            if (!s->i_marked) s->Compute_BoundingBox(true);
            RTree_Unlink(node);
            if (!s->IsLive() || !InCurrentRoom(s)) continue;
            if (!TakeSearch(s)) ++withoutEntry;
        }
        RTree_UpdateDirtyBounds();
        tree = RTree_Get();
        while (head->next != head) {
            InstanceListNode* node = head->next;
            CInstance* s = node->instance;
            if (node->next != head && node->next->next != head) RTree_PrefetchInstance(node->next->next->instance);
            RTree_Unlink(node);
            if (!s->IsLive() || !InCurrentRoom(s)) continue;
            if (s->i_bbox_dirty) s->Compute_BoundingBox(true);
            if (!TakeSearch(s)) ++withoutEntry;
        }
        const int32_t searches = g_order.count;
        // All the searches are one walk of the tree against itself, which
        // leaves out the parts of the tree that hold no searched entry: once
        // nothing moves in the tree any more, each searched entry is marked
        // with its box and the nodes above it stamped.
        if (++g_markStamp == 0) g_markStamp = 1;
        for (int32_t p = 0; p < searches; ++p) {
            if (p + kSearchesAhead < searches) RTree_PrefetchInstance(g_order[p + kSearchesAhead]);
            if (p + kMarksAhead < searches)
                if (const void* leaf = g_order[p + kMarksAhead]->i_rtree_leaf)
                    __builtin_prefetch(CInstanceRTree::MarkLine(leaf));
            if (g_order[p]->i_in_rtree) TagSearched(g_order[p]);
        }
        // Nothing changes the tree from here until the pairs are taken.
        // Every pair the walk finds is gathered by the instance that would
        // have gathered it by its own search, and the pairs are taken in
        // queue order.
        g_found.count = 0;
        g_candidates.count = 0;
        tree->ForEachOverlappingPair(g_markStamp, [](CInstance* a, CInstance* b, bool searchedA, bool searchedB) {
            g_candidates.Append(CandidatePair{a, b, searchedA, searchedB});
        });
        const int32_t candidates = g_candidates.count;
        for (int32_t i = 0; i < candidates; ++i) {
            if (i + kPairsAhead < candidates) {
                RTree_PrefetchInstance(g_candidates[i + kPairsAhead].a);
                RTree_PrefetchInstance(g_candidates[i + kPairsAhead].b);
            }
            const CandidatePair& c = g_candidates[i];
            TakePair(c.a, c.b, c.searchedA, c.searchedB);
        }
        g_candidates.count = 0;
        for (int32_t p = 0; withoutEntry > 0 && p < searches; ++p)
            if (!g_order[p]->i_in_rtree) {
                SearchWithoutEntry(tree, g_order[p]);
                --withoutEntry;
            }
        SortByPlace(searches);
        ++g_collisionFrame;
        for (int32_t i = 0; i < g_setAside.count; ++i) RTree_QueueForCollision(g_setAside[i]);
        g_setAside.count = 0;
    }
    // Events may create instances (and so gather nothing new) but never
    // delete one before the deletion pass, so the pointers stay valid.
    for (int32_t i = 0; i < g_pairs.count; ++i) {
        if (i + kPairsAhead < g_pairs.count) {
            PrefetchForPair(g_pairs[i + kPairsAhead].a);
            PrefetchForPair(g_pairs[i + kPairsAhead].b);
        }
        Collision_ResolvePair(g_pairs[i].a, g_pairs[i].b);
    }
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
    g_found.Free();
    g_sorted.Free();
    g_candidates.Free();
}
