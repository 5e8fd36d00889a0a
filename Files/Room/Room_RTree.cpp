#include "Files/Room/Room_RTree.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Runner_Globals.h"

// The collision stage reads the box, the entry and its marks of an instance
// in one line, and walks the two queues through one more.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CInstance, i_collision_stamp) % 64 == 0 &&
                  offsetof(CInstance, i_precise) < offsetof(CInstance, i_collision_stamp) + 64 &&
                  offsetof(CInstance, i_bbox) / 64 == offsetof(CInstance, i_collision_stamp) / 64 &&
                  offsetof(CInstance, i_rtree_box) / 64 == offsetof(CInstance, i_collision_stamp) / 64 &&
                  offsetof(CInstance, i_maskindex) / 64 == offsetof(CInstance, i_collision_stamp) / 64 &&
                  offsetof(CInstance, i_room_list) / 64 == offsetof(CInstance, i_collision_stamp) / 64,
              "the collision line holds the box, the entry and the stage's marks");
static_assert(offsetof(CInstance, i_rtree_node) % 64 == 0 &&
                  offsetof(CInstance, i_dirty_node) + sizeof(InstanceListNode) <= offsetof(CInstance, i_rtree_node) + 64,
              "both queue links of an instance lie in one line");
#pragma GCC diagnostic pop

namespace {

CInstanceRTree* g_tree = nullptr;
RTreeStats g_stats;

// A queue sentinel that starts linked to itself.
struct QueueHead {
    InstanceListNode node;
    QueueHead()
    {
        node.Reset();
        node.instance = nullptr;
    }
};
QueueHead g_collisionQueue;  // through i_rtree_node
QueueHead g_bboxQueue;       // through i_dirty_node

void PushFront(QueueHead& queue, InstanceListNode* node)
{
    if (node->owner == &queue && queue.node.next == node) return;
    RTree_Unlink(node);
    InstanceListNode* head = &queue.node;
    node->prev = head;
    node->next = head->next;
    head->next->prev = node;
    head->next = node;
    node->owner = &queue;
}

CInstanceRTree* Tree()
{
    if (!g_tree) g_tree = new CInstanceRTree(RTREE_NODE_BLOCK);
    return g_tree;
}

// Whether the instance's object takes part in the tree.
bool TakesPart(const CInstance* inst)
{
    return inst->i_object && (inst->i_object->m_flags & OBJECT_FLAG_COLLISIONS) != 0;
}

// The rectangle an entry is made with: the instance's box grown on every
// side by a margin, and on the sides it moves towards by eight steps of its
// speed (at most 64 pixels), so that an instance moving at its speed stays
// inside it for several steps.  Searches test every entry they find against
// the instance's own box.  (With 20,000 instances moving at up to two
// pixels a step, eight steps rather than four give 40% fewer entries a new
// rectangle and 30% fewer a new place in the tree, which outweighs the
// larger rectangles the walk of the tree meets; sixteen no longer does.)
RTreeRect EntryRect(const CInstance* inst)
{
    constexpr int64_t kMargin = 2, kSteps = 8, kMost = 64;
    const RTreeRect box = RTree_RectOf(inst->i_bbox);
    auto ahead = [](float speed) {
        const float d = speed * float(kSteps);
        if (!(d == d)) return int64_t(0);
        return d >= float(kMost) ? kMost : d <= -float(kMost) ? -kMost : int64_t(d);
    };
    const int64_t dx = ahead(inst->i_hspeed), dy = ahead(inst->i_vspeed);
    auto clamp = [](int64_t v) {
        return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    RTreeRect r;
    r.min[0] = clamp(int64_t(box.min[0]) - kMargin + (dx < 0 ? dx : 0));
    r.min[1] = clamp(int64_t(box.min[1]) - kMargin + (dy < 0 ? dy : 0));
    r.max[0] = clamp(int64_t(box.max[0]) + kMargin + (dx > 0 ? dx : 0));
    r.max[1] = clamp(int64_t(box.max[1]) + kMargin + (dy > 0 ? dy : 0));
    return r;
}

tagQKRECT BoxOf(const RTreeRect& r) { return tagQKRECT{r.min[0], r.min[1], r.max[0], r.max[1]}; }

void Enter(CInstance* inst)
{
    const RTreeRect r = EntryRect(inst);
    Tree()->Insert(r, inst);
    inst->i_in_rtree = true;
    inst->i_rtree_box = BoxOf(r);
}

void Leave(CInstance* inst)
{
    if (!inst->i_in_rtree) return;
    if (g_tree) {
        g_tree->RemoveAt(inst->i_rtree_leaf, inst->i_rtree_index);
        ++g_stats.removals;
    }
    inst->i_in_rtree = false;
    inst->i_rtree_leaf = nullptr;
}

// Asks for every cache line of a node (null: nothing).
inline void PrefetchNode(const void* node)
{
    if (!node) return;
    const char* p = static_cast<const char*>(node);
    for (size_t at = 0; at < sizeof(CInstanceRTree::Node); at += 64) __builtin_prefetch(p + at);
}

void DropTree()
{
    if (!g_tree) return;
    g_tree->ForEachLeaf([](CInstance* inst) {
        inst->i_in_rtree = false;
        inst->i_rtree_leaf = nullptr;
    });
    delete g_tree;
    g_tree = nullptr;
}

}  // namespace

CInstanceRTree* RTree_Get() { return g_tree; }


InstanceListNode* RTree_CollisionQueue() { return &g_collisionQueue.node; }

InstanceListNode* RTree_BoxQueue() { return &g_bboxQueue.node; }

void RTree_QueueForCollision(CInstance* instance) { PushFront(g_collisionQueue, &instance->i_rtree_node); }

bool RTree_InCurrentRoom(const CInstance* instance)
{
    return Run_Room && instance->i_room_list == &Run_Room->m_Active;
}

void RTree_AddInstance(CInstance* instance)
{
    if (!g_RTreeMode || !instance) return;
    Tree();
    instance->Compute_BoundingBox(true);
    RTree_QueueForCollision(instance);
}

void RTree_MarkInstanceDirty(CInstance* instance)
{
    if (!g_RTreeMode) return;
    PushFront(g_collisionQueue, &instance->i_rtree_node);
    PushFront(g_bboxQueue, &instance->i_dirty_node);
}

void RTree_UpdateInstanceMoved(CInstance* instance)
{
    // Mended: a deactivated instance kept the entry of the box it had when it
    // was deactivated, so once activated again it was missed by collisions
    // and queries until it next moved.  Its entry now follows its box as
    // well (searches skip it while it is deactivated).  Instances outside a
    // room's lists (a saved game being read, carried persistent copies, the
    // room creation code's temporary instance) stay out of the tree.
    if (instance->i_marked || !instance->i_room_list || !TakesPart(instance)) return;
    if (!instance->i_in_rtree || !g_tree) {
        Enter(instance);
        return;
    }
    // A box that stays inside the entry's rectangle changes nothing
    // (RTree_UpdateInstance): this one leaves it.
    const RTreeRect r = EntryRect(instance);
    g_tree->Update(instance->i_rtree_leaf, instance->i_rtree_index, r);
    instance->i_rtree_box = BoxOf(r);
}

void RTree_UpdateDirtyBounds()
{
    InstanceListNode* head = &g_bboxQueue.node;
    while (head->next != head) {
        InstanceListNode* node = head->next;
        CInstance* inst = node->instance;
        // The leaves of the next instances (and the parent of the next one's,
        // fetched a step before) arrive while this one is worked on.
        if (node->next != head) {
            InstanceListNode* next = node->next;
            if (next->next != head) {
                RTree_PrefetchInstance(next->next->instance);
                PrefetchNode(next->next->instance->i_rtree_leaf);
            }
            if (auto* leaf = static_cast<const CInstanceRTree::Node*>(next->instance->i_rtree_leaf))
                PrefetchNode(leaf->parent);
        }
        RTree_Unlink(node);
        if (!inst->i_marked) inst->Compute_BoundingBox(true);
    }
}

void RTree_RemoveInstance(CInstance* instance)
{
    Leave(instance);
    RTree_Unlink(&instance->i_rtree_node);
    RTree_Unlink(&instance->i_dirty_node);
}

void RTree_Free()
{
    ++g_stats.frees;
    DropTree();
}

void RTree_Rebuild()
{
    ++g_stats.rebuilds;
    DropTree();
    if (!g_RTreeMode) return;
    Tree();
    CRoom* room = Run_Room;
    if (!room) return;
    // The deactivated instances go in too (see RTree_UpdateInstance), so that
    // activating them again needs no rebuild.
    for (RoomInstanceList* list : {&room->m_Active, &room->m_Deactive}) {
        for (CInstance* inst = list->first; inst; inst = inst->i_active_next) {
            if (inst->i_marked || !TakesPart(inst)) continue;
            if (inst->i_bbox_dirty) inst->Compute_BoundingBox(false);
            Enter(inst);
        }
    }
}

const RTreeStats& RTree_GetStats() { return g_stats; }
