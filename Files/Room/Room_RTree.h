#pragma once
// The instance R-tree: with the R-tree option of the game's options on, every
// instance of a room is kept in a two-dimensional R-tree of bounding boxes,
// which the collision pass and the rectangle, line, place and position
// queries search instead of walking instance lists.
//
// Boxes are brought up to date lazily: every change of position or shape
// only queues the instance (RTree_MarkInstanceDirty) on two intrusive queues,
// the bounding-box update queue and the collision queue.  Every search first
// calls RTree_UpdateDirtyBounds, which recomputes each queued box once and
// moves its tree entry.  The collision pass searches only the instances on
// the collision queue.
//
// Every hook does nothing while the R-tree option is off (removal and queue
// unlinking are always safe).

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Files/Object/Instance_Class.h"
#include "Files/Room/RTree.h"
#include "Files/Sprite/Sprite_Types.h"
#include "Files/State/Runner_Globals.h"

// Every instance knows where its entry lies (Files/Room/RTree.h).
struct InstanceRTreePlacement {
    static void Placed(CInstance* instance, void* leaf, int index)
    {
        instance->i_rtree_leaf = leaf;
        instance->i_rtree_index = index;
    }
};

using CInstanceRTree = RTree<CInstance*, int, float, 6, 2, InstanceRTreePlacement>;
using RTreeRect = CInstanceRTree::Rect;
static_assert(sizeof(CInstanceRTree::Node) == 192, "a node of the instance tree takes three cache lines");

// Nodes per block of the instance tree.
constexpr int RTREE_NODE_BLOCK = 1024;

// The run-wide tree; null until the first instance enters it in R-tree mode,
// and after a drop for a mass deletion until the rebuild.
CInstanceRTree* RTree_Get();

// At creation: makes the tree when there is none, computes the instance's box
// with tree update (which enters it) and queues it for the collision pass.
void RTree_AddInstance(CInstance* instance);
// After every change of position, sprite, image, scale, angle, mask or object:
// the instance goes to the head of the collision queue and of the box update
// queue.
void RTree_MarkInstanceDirty(CInstance* instance);
// Called by CInstance::Compute_BoundingBox with tree update: keeps the
// instance's entry around its current box (inserting it when it has none).
// An entry's rectangle is the box enlarged (a margin, and the way the
// instance's speed takes it in a few steps), kept in i_rtree_box: a box that
// stays inside it changes nothing in the tree; one that leaves it gives the
// entry a new enlarged rectangle, which still changes nothing in the tree's
// shape when it fits the leaf's rectangle.  Searches of the tree therefore
// find every entry whose box meets what they look for, and some whose box
// does not: each tests the instances it finds.  Only for an unmarked
// instance held by a room list whose object takes part in the tree;
// `previousBox` is the box before the computation (the entry itself remembers
// where it lies).
inline void RTree_UpdateInstance(CInstance* instance, const tagQKRECT& previousBox);
// The rest of RTree_UpdateInstance, for a box that does not stay inside the
// instance's entry (or an instance without one).
void RTree_UpdateInstanceMoved(CInstance* instance);
// Recomputes, with tree update, the box of every unmarked instance on the box
// update queue, and empties it.
void RTree_UpdateDirtyBounds();
// At deletion: the instance's entry leaves the tree and the instance leaves
// both queues.
void RTree_RemoveInstance(CInstance* instance);
// Drops the whole tree (the deletion pass, before deleting more than 250
// instances at once).
void RTree_Free();
// Makes a new tree holding the current room's unmarked instances (after
// RTree_Free).
void RTree_Rebuild();

// Asks for the memory of the instance's fields that the tree's upkeep and the
// collision stage read (state flags, box and its sources, queue links), so
// that a walk over many instances waits for them once rather than in turn.
// (The box, the entry and the mask are one line; the queue links another.)
inline void RTree_PrefetchInstance(const CInstance* instance)
{
    __builtin_prefetch(&instance->i_marked);
    __builtin_prefetch(&instance->i_bbox);
    __builtin_prefetch(&instance->i_rtree_node);
}

// The tree's entry rectangle for a box (corners ordered per axis).
inline RTreeRect RTree_RectOf(const tagQKRECT& b) { return CInstanceRTree::MakeRect(b.left, b.top, b.right, b.bottom); }

// Whether the box (corners in either order) lies inside the rectangle `e`
// (corners in order): each of its corners' coordinates does, which holds for
// its ordered corners exactly when it holds for these.
inline bool RTree_BoxInside(const tagQKRECT& box, const tagQKRECT& e)
{
#if defined(__SSE2__)
    static_assert(sizeof(tagQKRECT) == 16, "a box is one vector: left, top, right, bottom");
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&box));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&e));
    const __m128i low = _mm_unpacklo_epi64(r, r), high = _mm_unpackhi_epi64(r, r);
    const __m128i out = _mm_or_si128(_mm_cmpgt_epi32(low, v), _mm_cmpgt_epi32(v, high));
    return _mm_movemask_epi8(out) == 0;
#else
    const RTreeRect b = RTree_RectOf(box);
    return e.left <= b.min[0] && e.top <= b.min[1] && b.max[0] <= e.right && b.max[1] <= e.bottom;
#endif
}

// Most moves keep the box inside its entry, which changes nothing: that is
// settled here, inline, before anything else is read.
inline void RTree_UpdateInstance(CInstance* instance, const tagQKRECT&)
{
    if (!g_RTreeMode) return;
    if (instance->i_in_rtree && RTree_BoxInside(instance->i_bbox, instance->i_rtree_box)) return;
    RTree_UpdateInstanceMoved(instance);
}

// --- The collision queue (read by the collision pass) -----------------------------------------
// Sentinel of the queue; its `next` is the head, the queue is empty when the
// sentinel points to itself.
InstanceListNode* RTree_CollisionQueue();
// Sentinel of the box update queue (through i_dirty_node), which
// RTree_UpdateDirtyBounds empties.
InstanceListNode* RTree_BoxQueue();
// Puts the instance at the head of the collision queue (moving it there when
// it is queued already).
void RTree_QueueForCollision(CInstance* instance);
// Takes a queue node out of whichever queue holds it (nothing when none).
inline void RTree_Unlink(InstanceListNode* node)
{
    if (!node->owner) return;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->Reset();
}

// The instance is in the current room's active list: searches of the tree
// consider only those (a persistent room that is not being played keeps its
// instances, and their tree entries, until it is entered again).
bool RTree_InCurrentRoom(const CInstance* instance);

// Counts kept for tests and the debug overlay: trees dropped, rebuilds,
// entries removed one by one (deletions, not moves).
struct RTreeStats {
    int64_t frees = 0;
    int64_t rebuilds = 0;
    int64_t removals = 0;
};
const RTreeStats& RTree_GetStats();
