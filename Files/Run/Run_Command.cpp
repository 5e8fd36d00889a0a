#include "Files/Run/Run_Command.h"

#include <sys/stat.h>
#include <zip.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Batch.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_RTree.h"
#include "Files/State/Run_Globals.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// Target value for every active instance of the current room; other negative targets match
// nothing.
constexpr int32_t kTargetAll = -3;
constexpr int32_t kLastObjectIndex = 99999;
// Degrees-to-radians factor (pi / 180) for the direction of move contact and move outside.
constexpr float kDegToRad = 0.017453292f;

// --- Target walks -----------------------------------------------------------------------------

// Calls f(instance) for the target's instances in walk order until f returns
// true; returns that instance, or null.  Instances are handed over whatever
// their state: callers filter.
template <class F>
CInstance* FindInTarget(int32_t target, F&& f)
{
    if (target == kTargetAll) {
        if (!Run_Room) return nullptr;
        // The next link is read before f runs, so the walk never reads inst's link after f has
        // acted on it.
        for (CInstance* inst = Run_Room->m_Active.first; inst;) {
            CInstance* next = inst->i_active_next;
            if (f(inst)) return inst;
            inst = next;
        }
        return nullptr;
    }
    // An object index walks the family list, which holds the object's instances and its
    // descendants' instances.
    if (target >= 0 && target <= kLastObjectIndex) {
        CObjectType* type = Object_Get(target);
        if (!type) return nullptr;
        for (ObjectInstanceNode* n = type->m_familyInstances.head; n;) {
            ObjectInstanceNode* next = n->next;
            if (f(n->instance)) return n->instance;
            n = next;
        }
        return nullptr;
    }
    // Any value above the last object index is taken as an instance id, so at most one instance is
    // handed to f.
    if (target > kLastObjectIndex) {
        CInstance* inst = InstanceIdMap.Find(target);
        return inst && f(inst) ? inst : nullptr;
    }
    return nullptr;
}

// The list form shared by the collision queries.
template <class Test>
CInstance* CollisionList(CInstance* self, int32_t target, bool notMe, Test&& test)
{
    // A not-me query on self's own id answers null without the id lookup.
    if (notMe && self && target > kLastObjectIndex && self->i_id == target) return nullptr;
    return FindInTarget(target, [&](CInstance* inst) {
        if (!inst->IsLive()) return false;
        if (notMe && inst == self) return false;
        return test(inst);
    });
}

// --- R-tree form --------------------------------------------------------------------------------

// The tree when the target is an object index with at least as many
// instances (with descendants) as the tree has levels; else null.
CInstanceRTree* TreeFor(int32_t target)
{
    // The tree is used only for object targets in R-tree mode; with fewer family instances than
    // tree levels, callers walk the family list instead.
    if (!g_RTreeMode || target < 0 || target > kLastObjectIndex) return nullptr;
    CObjectType* type = Object_Get(target);
    CInstanceRTree* tree = RTree_Get();
    if (!type || !tree) return nullptr;
    if (type->m_familyInstances.count < tree->Height()) return nullptr;
    return tree;
}

// An entry a query may answer: a live game instance of the room being played.
inline bool Candidate(const CInstance* inst)
{
    // Tree entries can belong to deactivated instances or to another room, so each entry is
    // filtered here before it is tested.
    return inst->IsLive() && inst->unpooled && RTree_InCurrentRoom(inst);
}

inline bool OfTarget(const CInstance* inst, int32_t target)
{
    // A tree search returns every entry in the area whatever its object, so the target is checked,
    // descendants included.
    return inst->i_objindex == target || (inst->i_object && inst->i_object->IsDescendantOf(target));
}

// Search state passed through the tree's void* context; result stays null until TreeQueryVisit
// finds a hit.
struct TreeQuery {
    CInstance* self;
    int32_t target;
    bool skipSelf;
    bool precise;
    int kind;  // 0 rectangle, 1 line, 2 place
    float x1, y1, x2, y2;
    CInstance* result;
};

// Returns true to keep the search going and false to stop at the first hit, which it stores in
// result; kind 2 tests the entry against self's current shape.
bool TreeQueryVisit(CInstance* inst, void* context)
{
    TreeQuery* q = static_cast<TreeQuery*>(context);
    if (!Candidate(inst) || !OfTarget(inst, q->target)) return true;
    if (q->skipSelf && inst == q->self) return true;
    bool hit;
    switch (q->kind) {
    case 0:
        hit = inst->CollisionRectangle(q->x1, q->y1, q->x2, q->y2, q->precise);
        break;
    case 1:
        hit = inst->CollisionLine(q->x1, q->y1, q->x2, q->y2, q->precise);
        break;
    default:
        hit = inst->Collision_Instance(q->self, true);
        break;
    }
    if (!hit) return true;
    q->result = inst;
    return false;
}

// The integer tree rectangle covering a float rectangle (corners in any
// order): every box pixel a shape test can accept lies inside it.
int32_t FloorToInt(float v)
{
    // Floors in double and clamps to the int32 range; NaN fails the first test and becomes the
    // minimum. Example: -0.5 gives -1, 3.9 gives 3.
    double f = std::floor(double(v));
    if (!(f > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (f > 2147483647.0) return std::numeric_limits<int32_t>::max();
    return int32_t(f);
}

RTreeRect CoverRect(float x1, float y1, float x2, float y2)
{
    // Example: (1.5, 2.2, 10.7, 0.1) becomes the corners (1, 2) and (10, 0).
    return CInstanceRTree::MakeRect(FloorToInt(x1), FloorToInt(y1), FloorToInt(x2), FloorToInt(y2));
}

// --- Place tests --------------------------------------------------------------------------------

struct PlaceQuery {
    CInstance* self;
    bool solidOnly;
    // Set by PlaceVisit on the first instance that meets self; the search stops there.
    bool collided;
};

bool PlaceVisit(CInstance* inst, void* context)
{
    PlaceQuery* q = static_cast<PlaceQuery*>(context);
    // Self is skipped by id, not by pointer.
    if (!Candidate(inst) || inst->i_id == q->self->i_id) return true;
    if (q->solidOnly && !inst->i_solid) return true;
    if (!inst->Collision_Instance(q->self, true)) return true;
    q->collided = true;
    return false;
}

// Self (already at the tested position) meets another live instance.
bool PlaceCollides(CInstance* self, bool solidOnly)
{
    if (g_RTreeMode) {
        // Pending box updates go into the tree first; self's box is then recomputed at the tested
        // position when SetPosition left it dirty.
        RTree_UpdateDirtyBounds();
        if (self->i_bbox_dirty) self->Compute_BoundingBox(true);
        if (CInstanceRTree* tree = RTree_Get()) {
            PlaceQuery q{self, solidOnly, false};
            tree->Search(RTree_RectOf(self->i_bbox), PlaceVisit, &q);
            return q.collided;
        }
    }
    // Without a tree, every live instance on the room's active list is tested.
    if (!Run_Room) return false;
    for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next) {
        if (!inst->IsLive() || (solidOnly && !inst->i_solid)) continue;
        if (inst->Collision_Instance(self, true)) return true;
    }
    return false;
}

bool PlaceTest(CInstance* self, float x, float y, bool solidOnly)
{
    // A null instance counts as free. Otherwise the result is true when nothing meets self at (x,
    // y); self's position is restored before returning.
    if (!self) return true;
    float oldX = self->i_x, oldY = self->i_y;
    self->SetPosition(x, y);
    bool collides = PlaceCollides(self, solidOnly);
    self->SetPosition(oldX, oldY);
    return !collides;
}

// all = true makes any live instance block; all = false makes only solid ones block.
inline bool Free(CInstance* self, float x, float y, bool all) { return PlaceTest(self, x, y, !all); }

// --- Messages -----------------------------------------------------------------------------------

void ReportNumber(const char* text, int32_t number, bool fatal)
{
    char message[128];
    // The message is cut at 127 characters.
    snprintf(message, sizeof message, "%s%d", text, number);
    Error_Report(message, fatal);
}

int32_t StepCount(float maxDistance)
{
    // A non-positive distance allows 1000 one-pixel steps; otherwise the distance is rounded to
    // nearest (2.5 gives 2, 3.6 gives 4) and capped at the int32 maximum.
    if (maxDistance <= 0.0f) return 1000;
    double n = std::nearbyint(double(maxDistance));
    return n > 2147483647.0 ? std::numeric_limits<int32_t>::max() : int32_t(n);
}

CInstance* FinishCreation(CInstance* inst)
{
    if (!inst) return nullptr;
    // The create event runs before i_created is set.
    PerformEventForInstance(inst, inst, EVENT_CREATE, 0);
    inst->i_created = true;
    return inst;
}

}  // namespace

// --- Collision and instance queries ---------------------------------------------------------

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe)
{
    return CollisionList(self, target, notMe, [&](CInstance* inst) { return inst->CollisionPoint(x, y, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe)
{
    // The area is searched with its floored cover rectangle; each entry then gets the exact
    // rectangle test.
    if (TreeFor(target)) {
        RTree_UpdateDirtyBounds();
        TreeQuery q{self, target, notMe, precise, 0, x1, y1, x2, y2, nullptr};
        RTree_Get()->Search(CoverRect(x1, y1, x2, y2), TreeQueryVisit, &q);
        return q.result;
    }
    return CollisionList(self, target, notMe,
                         [&](CInstance* inst) { return inst->CollisionRectangle(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe)
{
    return CollisionList(self, target, notMe,
                         [&](CInstance* inst) { return inst->CollisionEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe)
{
    if (TreeFor(target)) {
        RTree_UpdateDirtyBounds();
        TreeQuery q{self, target, notMe, precise, 1, x1, y1, x2, y2, nullptr};
        RTree_Get()->LineSearch(x1, y1, x2, y2, TreeQueryVisit, &q);
        return q.result;
    }
    return CollisionList(self, target, notMe,
                         [&](CInstance* inst) { return inst->CollisionLine(x1, y1, x2, y2, precise); });
}

int32_t Command_InstanceNumber(int32_t target)
{
    int32_t count = 0;
    // f always returns false, so the whole target is walked and every live instance counted.
    FindInTarget(target, [&](CInstance* inst) {
        if (inst->IsLive()) ++count;
        return false;
    });
    // Only object targets that exist add pending object changes.
    if (target >= 0 && target <= kLastObjectIndex && Object_Exists(target)) {
        // Instances changed into exactly this object during the current stage
        // are still listed under their old object.
        for (int32_t i = 0; i < PendingObjectChanges.count; ++i) {
            CInstance* inst = PendingObjectChanges.items[i];
            if (!inst->IsLive() || inst->i_objindex != target) continue;
            // Mended: an instance changed into the object from one of its
            // descendants is in the family list already and was counted
            // twice.
            CObjectType* listed = inst->i_listed_object;
            if (listed && (listed->m_index == target || listed->IsDescendantOf(target))) continue;
            ++count;
        }
    }
    return count;
}

CInstance* Command_InstancePosition(float x, float y, int32_t target)
{
    // No self and precise tests: the first live instance of the target covering the point.
    return CollisionList(nullptr, target, false, [&](CInstance* inst) { return inst->CollisionPoint(x, y, true); });
}

// A non-null instance converts to true.
bool Command_PositionMeeting(float x, float y, int32_t target) { return Command_InstancePosition(x, y, target); }

int32_t Command_PositionMeetingRTree(int32_t target, CObjectType** type)
{
    // Returns 2 when the tree path does not apply (list mode, an instance id or all, no tree, or
    // fewer instances than levels), -1 when Object_Get finds nothing, 1 when the tree applies;
    // *type gets the object whenever it is found.
    if (type) *type = nullptr;
    if (!g_RTreeMode || target > kLastObjectIndex || target == kTargetAll) return 2;
    CObjectType* t = Object_Get(target);
    if (!t) return -1;
    if (type) *type = t;
    CInstanceRTree* tree = RTree_Get();
    if (!tree || t->m_familyInstances.count < tree->Height()) return 2;
    return 1;
}

namespace {
template <class Better>
CInstance* Extreme(float x, float y, int32_t target, float start, Better better)
{
    // Instance-id targets and negative targets other than all answer null.
    if (target != kTargetAll && (target < 0 || target > kLastObjectIndex)) return nullptr;
    CInstance* best = nullptr;
    float bestDistance = start;
    FindInTarget(target, [&](CInstance* inst) {
        if (!inst->IsLive()) return false;
        float dx = inst->i_x - x, dy = inst->i_y - y;
        // Squared distances are compared, so no square root is taken; the strict comparison keeps
        // the first instance on a tie.
        float d = dx * dx + dy * dy;
        if (better(d, bestDistance)) {
            bestDistance = d;
            best = inst;
        }
        return false;
    });
    return best;
}
}  // namespace

CInstance* Command_InstanceNearest(float x, float y, int32_t target)
{
    // Starts at the largest float, so any finite distance wins.
    return Extreme(x, y, target, 3.4028235e38f, [](float d, float best) { return d < best; });
}

CInstance* Command_InstanceFurthest(float x, float y, int32_t target)
{
    // Starts at -1, so the first live instance, even at distance 0, is taken.
    return Extreme(x, y, target, -1.0f, [](float d, float best) { return d > best; });
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target)
{
    // Self is moved to (x, y) for the test and always moved back to its old position, whichever
    // path is taken.
    if (!self) return nullptr;
    float oldX = self->i_x, oldY = self->i_y;
    CInstance* found = nullptr;
    if (TreeFor(target)) {
        RTree_UpdateDirtyBounds();
        self->SetPosition(x, y);
        // The tree is searched with self's box at the tested position, so the box is recomputed
        // after the move.
        self->Compute_BoundingBox(false);
        // Kind 2 with skipSelf: precise shape tests against self, self excluded.
        TreeQuery q{self, target, true, true, 2, 0, 0, 0, 0, nullptr};
        RTree_Get()->Search(RTree_RectOf(self->i_bbox), TreeQueryVisit, &q);
        found = q.result;
    } else {
        self->SetPosition(x, y);
        found = FindInTarget(target, [&](CInstance* inst) {
            return inst->IsLive() && inst->Collision_Instance(self, true);
        });
    }
    self->SetPosition(oldX, oldY);
    return found;
}

bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y)
{
    return Command_InstancePlace(self, x, y, target) != nullptr;
}

// Empty means no live instance at all meets self; free (below) means no solid one does.
bool Command_PlaceEmpty(CInstance* self, float x, float y) { return PlaceTest(self, x, y, false); }

bool Command_PlaceFree(CInstance* self, float x, float y) { return PlaceTest(self, x, y, true); }

// --- Motion -------------------------------------------------------------------------------

void Command_MoveSnap(CInstance* self, float hsnap, float vsnap)
{
    if (!self) return;
    float x = self->i_x, y = self->i_y;
    // Rounds to the nearest multiple in double: x = 37 with hsnap 16 gives 37 / 16 = 2.3125, then
    // 2, then 32. A non-positive snap leaves that axis.
    if (hsnap > 0.0f) x = float(std::nearbyint(double(x) / double(hsnap)) * double(hsnap));
    if (vsnap > 0.0f) y = float(std::nearbyint(double(y) / double(vsnap)) * double(vsnap));
    self->SetPosition(x, y);
}

void CInstance::Wrap(bool horizontal, bool vertical)
{
    // The shift is the room size plus the sprite's scaled size; with no sprite it is the room size
    // alone.
    float w = 0.0f, h = 0.0f;
    if (CSprite* s = Sprite_Get(i_spriteindex)) {
        w = float(s->m_width) * i_imagescalex;
        h = float(s->m_height) * i_imagescaley;
    }
    float roomWidth = Run_Room ? float(Run_Room->m_width) : 0.0f;
    float roomHeight = Run_Room ? float(Run_Room->m_height) : 0.0f;
    if (horizontal) {
        // Wraps only when moving outward past the edge. Example: room width 640, w 32, x = -5,
        // hspeed < 0 gives x = 667.
        if (i_hspeed < 0.0f && i_x < 0.0f) SetPosition(i_x + w + roomWidth, i_y);
        if (i_hspeed > 0.0f && i_x >= roomWidth) SetPosition(i_x - (w + roomWidth), i_y);
    }
    if (vertical) {
        if (i_vspeed < 0.0f && i_y < 0.0f) SetPosition(i_x, i_y + h + roomHeight);
        if (i_vspeed > 0.0f && i_y >= roomHeight) SetPosition(i_x, i_y - (h + roomHeight));
    }
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed)
{
    if (!self) return;
    // The speeds are first set to the full offset to (x, y), so the motion vector points at the
    // point before SetSpeed is applied.
    self->SetHspeed(x - self->i_x);
    self->SetVspeed(y - self->i_y);
    self->SetSpeed(speed);
}

bool Command_MoveContact(CInstance* self, float direction, float maxDistance, bool all)
{
    if (!self) return false;
    int32_t steps = StepCount(maxDistance);
    float a = direction * kDegToRad;
    float c = std::cos(a), s = std::sin(a);
    // Already blocked where it stands: returns true without moving.
    if (!Free(self, self->i_x, self->i_y, all)) return true;
    for (int32_t i = 0; i < steps; ++i) {
        // One pixel along the direction; y subtracts the sine because y grows downwards (direction
        // 90 moves y by -1). Stops before the step that would block, or when the steps run out;
        // then returns false.
        float nx = self->i_x + c, ny = self->i_y - s;
        if (!Free(self, nx, ny, all)) break;
        self->SetPosition(nx, ny);
    }
    return false;
}

bool Command_MoveOutside(CInstance* self, float direction, float maxDistance, bool all)
{
    if (!self) return false;
    int32_t steps = StepCount(maxDistance);
    float a = direction * kDegToRad;
    float c = std::cos(a), s = std::sin(a);
    // Steps one pixel at a time while blocked, up to the step count; returns whether the last
    // position is free.
    bool free = Free(self, self->i_x, self->i_y, all);
    for (int32_t made = 0; !free && made < steps; ++made) {
        self->SetPosition(self->i_x + c, self->i_y - s);
        free = Free(self, self->i_x, self->i_y, all);
    }
    return free;
}

void Command_MoveBounce(CInstance* self, bool advanced, bool all)
{
    if (!self) return;
    bool collided = false;
    // When blocked where it stands, it goes back to its previous position and counts as collided.
    if (!Free(self, self->i_x, self->i_y, all)) {
        self->SetPosition(self->i_xprevious, self->i_yprevious);
        collided = true;
    }
    if (!advanced) {
        float x = self->i_x, y = self->i_y, hs = self->i_hspeed, vs = self->i_vspeed;
        bool h = Free(self, x + hs, y, all);
        bool v = Free(self, x, y + vs, all);
        bool d = Free(self, x + hs, y + vs, all);
        // Both axes blocked, or each axis free but the diagonal blocked: both speeds reverse. Only
        // the horizontal move blocked: hspeed reverses. Only the vertical move blocked: vspeed
        // reverses. All free: nothing changes.
        if ((!h && !v) || (h && v && !d)) {
            self->SetHspeed(-self->i_hspeed);
            self->SetVspeed(-self->i_vspeed);
        } else if (v && !h) {
            self->SetHspeed(-self->i_hspeed);
        } else if (h && !v) {
            self->SetVspeed(-self->i_vspeed);
        }
        return;
    }
    const double toRad = 3.14159265358979323846 / 180.0;
    // The direction is rounded to a multiple of 10: 47 gives 50, and 45 gives nearbyint(4.5) = 4,
    // so 40.
    double d0 = std::nearbyint(double(self->i_direction) * 0.1) * 10.0;
    double x0 = self->i_x, y0 = self->i_y, speed = self->i_speed;
    auto freeAt = [&](double angle) {
        return Free(self, float(x0 + std::cos(angle * toRad) * speed), float(y0 - std::sin(angle * toRad) * speed),
                    all);
    };
    // Searches clockwise in 10-degree steps (up to 35) for the first free angle at a distance of
    // one speed; -350 stays when none is free.
    double g = d0 - 350.0;
    for (int i = 1; i <= 35; ++i) {
        double a = d0 - 10.0 * i;
        if (freeAt(a)) {
            g = a;
            break;
        }
        collided = true;
    }
    // Then counter-clockwise the same way; +350 stays when none is free.
    double h = d0 + 350.0;
    for (int i = 1; i <= 35; ++i) {
        double a = d0 + 10.0 * i;
        if (freeAt(a)) {
            h = a;
            // When the position was free and the first angle tried either way was free, the
            // direction is left as it is.
            if (!collided) return;
            break;
        }
        collided = true;
    }
    // Example: d0 = 0, first free angles -30 and 30 give 180 - 0 - 30 + 30 = 180, a reversal.
    self->SetDirection(float(180.0 - d0 + g + h));
}

// --- Creation, destruction and change ----------------------------------------------------------

CInstance* Command_CreateInstance(int32_t objectIndex, float x, float y)
{
    // An unknown object gets a non-fatal report; with no room, no instance is made and nothing is
    // reported.
    if (!Object_Exists(objectIndex)) {
        ReportNumber("Creating instance for non-existing object: ", objectIndex, false);
        return nullptr;
    }
    if (!Run_Room) return nullptr;
    return FinishCreation(Run_Room->CreateInstance(x, y, objectIndex));
}

CInstance* Command_CreateInstanceDepth(int32_t objectIndex, float x, float y, float depth)
{
    if (!Object_Exists(objectIndex)) {
        ReportNumber("Creating instance for non-existing object: ", objectIndex, false);
        return nullptr;
    }
    if (!Run_Room) return nullptr;
    return FinishCreation(Run_Room->CreateInstanceAtDepth(x, y, depth, objectIndex));
}

namespace {
CInstance* CreateOnLayer(int32_t objectIndex, float x, float y, CLayer* layer)
{
    // A missing layer (no room included) is reported on the console, before the object is checked.
    if (!layer) {
        gMainConsole->Output("Specified layer does not exist\n");
        return nullptr;
    }
    if (!Object_Exists(objectIndex)) {
        ReportNumber("Creating instance for non-existing object: ", objectIndex, false);
        return nullptr;
    }
    return FinishCreation(Run_Room->CreateInstanceOnLayer(x, y, layer, objectIndex));
}
}  // namespace

CInstance* Command_CreateInstanceLayer(int32_t objectIndex, float x, float y, int32_t layerId)
{
    return CreateOnLayer(objectIndex, x, y, Run_Room ? Layer_FindById(Run_Room, layerId) : nullptr);
}

CInstance* Command_CreateInstanceLayerName(int32_t objectIndex, float x, float y, const char* layerName)
{
    return CreateOnLayer(objectIndex, x, y, Layer_FindByName(Run_Room, layerName));
}

void Command_DestroyInstance(CInstance* instance)
{
    // i_destroyed is set before the destroy event, so a destroy issued from that event returns
    // here at once.
    if (!instance || instance->i_destroyed) return;
    instance->i_destroyed = true;
    PerformEventForInstance(instance, instance, EVENT_DESTROY, 0);
    // The instance is marked only after its destroy event has run.
    instance->i_marked = true;
    ++g_InstancesDestroyed;
}

void Command_ChangeInstance(CInstance* instance, int32_t objectIndex, bool performEvents)
{
    // The object is checked before the instance, so even a null instance gets the report.
    if (!Object_Exists(objectIndex)) {
        ReportNumber("Asking to change into non-existing object: ", objectIndex, false);
        return;
    }
    if (!instance || instance->i_objindex == objectIndex) return;
    if (!performEvents) {
        instance->SetObjectIndex(objectIndex);
        return;
    }
    // With events, the destroy event runs under the old object (skipped when already destroyed)
    // and the create event under the new one.
    if (!instance->i_destroyed) PerformEventForInstance(instance, instance, EVENT_DESTROY, 0);
    instance->SetObjectIndex(objectIndex);
    PerformEventForInstance(instance, instance, EVENT_CREATE, 0);
}

void Command_PositionDestroy(float x, float y)
{
    if (!Run_Room) return;
    for (CInstance* inst = Run_Room->m_Active.first; inst;) {
        CInstance* next = inst->i_active_next;
        // The next link is taken first; already destroyed instances are skipped.
        if (!inst->i_destroyed && inst->CollisionPoint(x, y, true)) Command_DestroyInstance(inst);
        inst = next;
    }
}

void Command_PositionChange(float x, float y, int32_t objectIndex, bool performEvents)
{
    if (!Object_Exists(objectIndex)) {
        ReportNumber("Asking to change into non-existing object: ", objectIndex, false);
        return;
    }
    if (!Run_Room) return;
    for (CInstance* inst = Run_Room->m_Active.first; inst;) {
        CInstance* next = inst->i_active_next;
        // Every active instance whose precise shape covers the point is changed.
        if (inst->CollisionPoint(x, y, true)) Command_ChangeInstance(inst, objectIndex, performEvents);
        inst = next;
    }
}

void Command_SetSprite(CInstance* instance, int32_t sprite)
{
    // An unknown sprite is reported and nothing changes; a null instance is ignored.
    if (!Sprite_Exists(sprite)) {
        ReportNumber("Setting instance to non-existing sprite: ", sprite, false);
        return;
    }
    if (instance) instance->SetSpriteIndex(sprite);
}

// --- Rooms and the game ------------------------------------------------------------------------

void Command_RoomGoto(int32_t room)
{
    New_Room = room;
    // A room change resets the transition kind.
    g_TransitionKind = 0;
    // An unknown room is a fatal report and asks to stop the run instead.
    if (!Room_Exists(room)) {
        ReportNumber("Unexisting room number: ", room, true);
        New_Room = ROOM_CHANGE_STOP_RUN;
    }
}

void Command_RoomGotoPrevious()
{
    // Going back from the first room or forward from the last is a fatal report and asks to stop
    // the run.
    if (Current_Room == Room_First()) {
        Error_Report("Moving to previous room before the first room.", true);
        New_Room = ROOM_CHANGE_STOP_RUN;
        return;
    }
    Command_RoomGoto(Room_Previous(Current_Room));
}

void Command_RoomGotoNext()
{
    if (Current_Room == Room_Last()) {
        Error_Report("Moving to next room after the last room.", true);
        New_Room = ROOM_CHANGE_STOP_RUN;
        return;
    }
    Command_RoomGoto(Room_Next(Current_Room));
}

void Command_RoomRestart() { Command_RoomGoto(Current_Room); }

void Command_EndGame() { New_Room = ROOM_CHANGE_END_GAME; }

void Command_RestartGame() { New_Room = ROOM_CHANGE_RESTART_GAME; }

void Command_ScreenSave(const char* name)
{
    if (!name || !*name) {
        Error_Report("Trying to save screen to empty image file name.", false);
        return;
    }
    int32_t width = GetScreenWidth(), height = GetScreenHeight();
    // A zero rectangle and in-out width and height are passed; the buffer is freed after the PNG
    // is written.
    uint8_t* pixels = GR_Screen_ReadPixels(0, 0, 0, 0, &width, &height);
    if (!pixels) return;
    write_png_file(name, pixels, width, height);
    MEM_FREE(pixels);
}

namespace {
// An entry name that would be written outside the target folder: an
// absolute name, or one with a ".." component (either separator).
bool EntryNameEscapes(const char* name)
{
    // Examples: "/a" and "a/../b" and "a\\..\\b" escape; "..a/b" and "a/b.." do not.
    if (name[0] == '/' || name[0] == '\\') return true;
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return true;
            if (*p == '\0') return false;
            part = p + 1;
        }
    }
}

// How the extraction of one entry ended.
enum class EntryResult { kWritten, kFailed, kDamaged, kOverBudget };

// The permission bits an extracted file takes from its entry (0: the entry
// records none, and the file keeps those of the file it replaces).  The
// archive may say what the file is, not who may change it: group and others
// may at most read and run it, and the owner may always read and write it.
unsigned EntryMode(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
        return 0;
    const unsigned mode = (attributes >> 16) & 0777;
    return mode == 0 ? 0 : (mode & 0755) | 0600;
}

// Inflates the entry into the batch's next file, a chunk at a time, counting
// the bytes as they come against *budget.  The size the archive claims is
// never trusted for memory or for the budget.  The entry is read to the end
// of its data, where libzip checks its CRC and its sizes, and is kept for
// the batch only when that read ends with no error and gave exactly the
// size the archive claims; a damaged entry is reported by name and its
// bytes removed, so the file it would replace stays as it was.  An entry
// that would take the archive past its budget is removed at once.  Without
// a batch the entry is read and checked the same way and written nowhere
// (an entry that a later one of the same name replaces).
EntryResult ExtractEntry(zip_t* archive, zip_uint64_t index, const char* name, zip_uint64_t size, const char* path,
                         LoadSaveBatch* batch, uint8_t* chunk, uint64_t* budget)
{
    if (size > zip_uint64_t(ZIP_ENTRY_MAX)) {
        gMainConsole->Output("UNZIP: %s claims %llu bytes, more than an entry may have (%d)\n", name,
                             (unsigned long long)size, ZIP_ENTRY_MAX);
        return EntryResult::kFailed;
    }
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) {
        // Damaged headers, or a method or encryption libzip cannot read.
        gMainConsole->Output("UNZIP: %s cannot be read (%s); its file is not replaced\n", name, zip_strerror(archive));
        return EntryResult::kDamaged;
    }
    if (batch && !LoadSave_BatchOpen(batch, path)) {
        zip_fclose(file);
        return EntryResult::kFailed;
    }
    bool written = true;
    std::string damage;
    zip_uint64_t got = 0;
    for (;;) {
        // One byte more than the claim is asked for at the end: an entry
        // that holds more than it claims is found without inflating the rest.
        const zip_uint64_t left = got <= size ? size - got + 1 : 1;
        const zip_int64_t n = zip_fread(file, chunk, left < ZIP_CHUNK ? left : ZIP_CHUNK);
        if (n < 0) {
            damage = zip_file_strerror(file);
            break;
        }
        if (n == 0) {
            if (got < size) {
                gMainConsole->Output("read underflow detected\n");
                damage = "read underflow detected: " + std::to_string(got) + " of " + std::to_string(size) + " bytes";
            }
            break;
        }
        if (uint64_t(n) > *budget) {
            zip_fclose(file);
            if (batch) LoadSave_BatchClose(batch, false, 0);
            return EntryResult::kOverBudget;
        }
        *budget -= uint64_t(n);
        got += zip_uint64_t(n);
        if (got > size) {
            damage = "it holds more than the " + std::to_string(size) + " bytes it claims";
            break;
        }
        if (batch) written = LoadSave_BatchWrite(batch, chunk, size_t(n)) && written;
    }
    if (zip_fclose(file) != 0 && damage.empty()) damage = "its data ends in an error";
    if (!damage.empty()) {
        gMainConsole->Output("UNZIP: %s is damaged (%s); its file is not replaced\n", name, damage.c_str());
        if (batch) LoadSave_BatchClose(batch, false, 0);
        return EntryResult::kDamaged;
    }
    if (!batch) return EntryResult::kWritten;
    return LoadSave_BatchClose(batch, written, EntryMode(archive, index)) ? EntryResult::kWritten
                                                                          : EntryResult::kFailed;
}
}  // namespace

int32_t Command_ExtractZip(const char* archive, const char* directory, int32_t slots, int32_t slotSize, char* names)
{
    int error = 0;
    zip_t* zip = archive ? zip_open(archive, ZIP_RDONLY, &error) : nullptr;
    if (!zip) {
        gMainConsole->Output("Unable to open %s for decompression\n", archive ? archive : "");
        return 0;
    }
    if (!directory) directory = "";
    zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0) count = 0;
    if (count > ZIP_ENTRIES_MAX) {
        gMainConsole->Output("UNZIP: %s has %lld entries, more than an archive may have (%d); nothing is extracted\n",
                             archive, (long long)count, ZIP_ENTRIES_MAX);
        zip_close(zip);
        return 0;
    }
    struct stat archiveStat;
    const uint64_t archiveBytes = stat(archive, &archiveStat) == 0 ? uint64_t(archiveStat.st_size) : 0;
    const uint64_t allowed = ZIP_WRITE_FLOOR + ZIP_WRITE_RATIO * archiveBytes;
    uint64_t budget = allowed;
    uint8_t* chunk = static_cast<uint8_t*>(MEM_ALLOC(ZIP_CHUNK, false));
    if (!chunk) {
        zip_close(zip);
        return 0;
    }
    // Of the entries that share a name only the last one writes its file:
    // an archive may list one name, or one local header under many names,
    // thousands of times, and each write would replace the file just
    // written.  The others are read and checked as ever, and the latest
    // sound one among them is written only when the last one turns out not
    // to be, so that the name still gets a sound copy.
    std::unordered_map<std::string_view, zip_int64_t> lastOf;  // among the entries that write a file
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, zip_uint64_t(i), 0);
        if (!name) name = "";
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size == 0 ||
            EntryNameEscapes(name) || strlen(directory) + 1 + strlen(name) >= 1024)
            continue;
        lastOf[name] = i;
    }
    std::unordered_map<std::string_view, zip_int64_t> soundReplaced;  // by name
    std::vector<zip_int64_t> rewrite;
    LoadSaveBatch* batch = LoadSave_BatchBegin();
    bool damaged = false;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, zip_uint64_t(i), 0);
        if (!name) name = "";
        if (names && i < slots && slotSize > 0)
            snprintf(names + size_t(i) * size_t(slotSize), size_t(slotSize), "%s/%s", directory, name);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
        if (st.size == 0) continue;  // folders and empty files
        // Mended: an entry may only land inside the target folder; one whose
        // name is absolute or climbs out with ".." is refused like a failed
        // write instead of overwriting files elsewhere in the save area.
        if (EntryNameEscapes(name)) {
            gMainConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
            continue;
        }
        // A path longer than the 1023 characters it may have is refused
        // rather than cut: the cut name would be another file.
        char path[1024];
        if (snprintf(path, sizeof path, "%s/%s", directory, name) >= int(sizeof path)) {
            gMainConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
            continue;
        }
        const bool replaced = lastOf[name] != i;
        const EntryResult r =
            ExtractEntry(zip, zip_uint64_t(i), name, st.size, path, replaced ? nullptr : batch, chunk, &budget);
        if (r == EntryResult::kOverBudget) {
            // An archive that inflates to more than it may write is a bomb
            // or damaged: none of it is put in place, and it fails as an
            // archive that cannot be opened does.
            gMainConsole->Output("UNZIP: %s takes %s past the %llu bytes it may write; nothing is extracted\n", name,
                                 archive, (unsigned long long)allowed);
            LoadSave_BatchDrop(batch);
            MEM_FREE(chunk);
            zip_close(zip);
            return 0;
        }
        if (replaced && r == EntryResult::kWritten) soundReplaced[name] = i;
        if (!replaced && r != EntryResult::kWritten) {
            auto earlier = soundReplaced.find(name);
            if (earlier != soundReplaced.end()) rewrite.push_back(earlier->second);
        }
        if (r == EntryResult::kFailed || r == EntryResult::kDamaged)
            gMainConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
        damaged = damaged || r == EntryResult::kDamaged;
    }
    for (zip_int64_t i : rewrite) {
        // Read and counted in the budget once already: not counted again.
        const char* name = zip_get_name(zip, zip_uint64_t(i), 0);
        zip_stat_t st;
        zip_stat_init(&st);
        if (!name || zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0) continue;
        char path[1024];
        snprintf(path, sizeof path, "%s/%s", directory, name);
        uint64_t uncounted = UINT64_MAX;
        if (ExtractEntry(zip, zip_uint64_t(i), name, st.size, path, batch, chunk, &uncounted) != EntryResult::kWritten)
            gMainConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
    }
    MEM_FREE(chunk);
    zip_close(zip);
    // The written files replace their targets together after one sync.
    for (int failed = LoadSave_BatchCommit(batch); failed > 0; --failed)
        gMainConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
    // A damaged entry means the archive is not what was made: its sound
    // entries are in place, but the extraction fails, so that a caller (the
    // development download) does not take the archive for a whole one.
    return damaged ? 0 : int32_t(count);
}
