#include "Files/Run/Run_Collision.h"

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

// What one search of the tree found, in search order: one buffer that every
// search of the stage reuses.
CInstance** g_found = nullptr;
int32_t g_foundCount = 0;
int32_t g_foundCapacity = 0;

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

// The R-tree gathering step for one instance a search by `self` found.
void Gather(CInstance* found, CInstance* self)
{
    if (found == self) return;
    // Mended: the search took deactivated instances (whose entries stay in
    // the tree) and instances of a persistent room that is not being played;
    // collisions, as every pass, consider live instances of the current room
    // only.
    if (!found->IsLive() || !RTree_InCurrentRoom(found)) return;
    if (found->i_collision_stamp == g_collisionFrame) return;  // it gathered the pair already
    if (!HasHandlerFor(self, found) && !HasHandlerFor(found, self)) return;
    AppendPair(self, found);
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
        g_setAsideCount = 0;
        InstanceListNode* head = RTree_CollisionQueue();
        while (head->next != head) {
            InstanceListNode* node = head->next;
            CInstance* s = node->instance;
            if (!s->IsLive() || !RTree_InCurrentRoom(s)) {
                RTree_Unlink(node);
                continue;
            }
            if (s->i_bbox_dirty) s->Compute_BoundingBox(true);
            // Nothing changes the tree while it is searched: the search
            // collects, then the pairs are gathered.
            g_foundCount = 0;
            tree->Visit(RTree_RectOf(s->i_bbox), [](CInstance* found) {
                AppendInstance(&g_found, &g_foundCount, &g_foundCapacity, found);
                return true;
            });
            for (int32_t i = 0; i < g_foundCount; ++i) Gather(g_found[i], s);
            RTree_Unlink(node);
            if (AnimatedMask(s)) SetAside(s);
            s->i_collision_stamp = g_collisionFrame;
        }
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
    g_foundCount = g_foundCapacity = 0;
}
