/*
 * Binds the motion, placement, distance, path and motion-planning built-ins to script names. Each
 * F_ routine first reads its arguments through a GameArgs window of fixed size, in the single or
 * double precision or integer form the engine routine takes. It then hands them to a Command_,
 * Motion_ or Motion_Grid_ routine, or to the calling instance's own setters. Results are written
 * as reals, with truths as 1 or 0, and several routines leave the result untouched when self, the
 * room or a path is missing. Distances are measured between bounding boxes, each recomputed first
 * when marked dirty. Function_Motion_Register binds every routine in a fixed order.
 */
#include "Files/Function/Function_Motion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Plan.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// Answer for "no measurable distance": a missing, dead or self candidate, or a search that finds
// nothing. Taking min() against it keeps any real distance below it.
constexpr double kNoDistance = 1000000.0;

// Truth values leave as the reals 1 or 0.
inline void SetBool(RValue* result, bool b) { RValue_SetReal(result, b ? 1.0 : 0.0); }

// The integer nearest to v, halves to even.
inline int32_t Nearest(float v)
{
    // nearbyint rounds by the current rounding mode; under the default mode halves go to even, so
    // 2.5 gives 2 and 3.5 gives 4.
    double r = std::nearbyint(double(v));
    // NaN fails the comparison and so lands on INT32_MIN together with values at or below it; the
    // final cast is reached only for values in range.
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (r > 2147483647.0) return INT32_MAX;
    return int32_t(r);
}

// Pins a 64-bit sum or difference into int32 range. A right edge of 2147483647 minus a left edge
// of -10 gives INT32_MAX instead of wrapping negative.
inline int32_t ClampToInt32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Recomputes the box only when i_bbox_dirty marks it stale, so repeated distance checks against
// one instance reuse its box.
inline void UpdateBox(CInstance* inst)
{
    if (inst->i_bbox_dirty) inst->Compute_BoundingBox(true);
}

// The distance between the boxes of a candidate (a) and self (b); 1000000
// when the candidate is missing, is self, or is not live.
double BoxDistance(CInstance* a, CInstance* b)
{
    // Self is never its own candidate, so distance_to_object over all instances skips the caller.
    if (!a || a == b || !a->IsLive()) return kNoDistance;
    UpdateBox(a);
    UpdateBox(b);
    const tagQKRECT& A = a->i_bbox;
    const tagQKRECT& B = b->i_bbox;
    float gx = 0.0f, gy = 0.0f;
    // Each axis gap is nonzero only when the boxes are apart on that axis, and is 0 where they
    // overlap. The edges are widened to 64 bits before subtracting. Example: A spans x 0..10 and B
    // spans x 20..30, so gx = 10 - 20 = -10; the sign drops out in the square.
    if (A.right < B.left)
        gx = float(int64_t(A.right) - B.left);
    else if (B.right < A.left)
        gx = float(int64_t(A.left) - B.right);
    // Same on y. With gx = -10 and gy = 0 the result is 10, and boxes that overlap on both axes
    // are 0 apart.
    if (A.bottom < B.top)
        gy = float(int64_t(A.bottom) - B.top);
    else if (B.bottom < A.top)
        gy = float(int64_t(A.top) - B.bottom);
    // The square root is taken in float and widened afterwards.
    return double(std::sqrt(gx * gx + gy * gy));
}

// --- Placement -----------------------------------------------------------------------------------

void F_MoveRandom(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    int32_t hsnap = Argument_GetInt32(args, 0);
    int32_t vsnap = Argument_GetInt32(args, 1);
    if (!self || !Run_Room) return;
    // Without a sprite or mask, the range is the whole room: 0..width by 0..height.
    int32_t width = Run_Room->m_width, height = Run_Room->m_height;
    int32_t left = 0, top = 0, right = width, bottom = height;
    // With a sprite or mask, the range shrinks so the box stays in the room. left is x minus the
    // box's left edge, so an origin there puts that edge at 0. Example: x 50, box left 40, right
    // 70, room 640 wide: left = 10 and right = 640 + 50 - 70 = 620.
    if (Sprite_Exists(self->i_spriteindex) || Sprite_Exists(self->i_maskindex)) {
        self->Compute_BoundingBox(true);
        const tagQKRECT& b = self->i_bbox;
        left = Nearest(self->i_x - float(b.left));
        top = Nearest(self->i_y - float(b.top));
        right = Nearest(float(width) + self->i_x - float(b.right));
        bottom = Nearest(float(height) + self->i_y - float(b.bottom));
    }
    // The spans are computed in 64 bits and clamped, so extreme edges cannot wrap around.
    int32_t rx = ClampToInt32(int64_t(right) - left), ry = ClampToInt32(int64_t(bottom) - top);
    // At most 100 random tries. If none lands on a spot Command_PlaceFree accepts, the instance
    // stays where it was.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A range of 0 (the box exactly as wide or as high as the room) has
        // no random offset to take: that coordinate is the range's start
        // instead of a remainder by 0.  The draw is still taken, so the
        // random sequence does not depend on the room's size.
        uint32_t ox = Random_Int(rx), oy = Random_Int(ry);
        // The draw is read as a signed 32-bit offset added to the range's start.
        float x = float(int64_t(left) + (rx == 0 ? 0 : int64_t(int32_t(ox))));
        float y = float(int64_t(top) + (ry == 0 ? 0 : int64_t(int32_t(oy))));
        // Snapping floors to the grid line below, so x 37 with hsnap 16 gives 32. A snap of 0 or
        // less leaves the coordinate as drawn. The free test is made on the snapped point, which
        // can lie below left.
        if (hsnap > 0) x = float(int64_t(hsnap) * int64_t(std::floor(x / float(hsnap))));
        if (vsnap > 0) y = float(int64_t(vsnap) * int64_t(std::floor(y / float(vsnap))));
        // The first snapped position that passes is taken; SetPosition moves the instance there
        // and the loop ends.
        if (Command_PlaceFree(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

// Answers whatever Command_PlaceFree says for self at (x, y), as 1 or 0. self is passed on even
// when null.
void F_PlaceFree(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    SetBool(result, Command_PlaceFree(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1)));
}

// Same shape as place_free, asking Command_PlaceEmpty instead.
void F_PlaceEmpty(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    SetBool(result, Command_PlaceEmpty(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1)));
}

void F_PlaceMeeting(RValue* result, CInstance* self, CInstance* other, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    float x = Argument_GetFloat(args, 0), y = Argument_GetFloat(args, 1);
    int32_t target = Argument_GetInt32(args, 2);
    // The self and other keywords become those instances' ids, each only when that instance
    // exists; otherwise the keyword is passed to Command_PlaceMeeting unchanged.
    if (target == TARGET_SELF && self) target = self->i_id;
    if (target == TARGET_OTHER && other) target = other->i_id;
    // noone matches nothing, so the answer is 0 without any test.
    if (target == TARGET_NOONE) {
        SetBool(result, false);
        return;
    }
    SetBool(result, Command_PlaceMeeting(self, target, x, y));
}

void F_PlaceSnapped(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    // The result starts as 0, so every early return, including a missing self, answers false.
    RValue_SetReal(result, 0.0);
    GameArgs<2> args(argc, argv);
    double hsnap = Argument_GetReal(args, 0), vsnap = Argument_GetReal(args, 1);
    if (!self) return;
    double x = self->i_x, y = self->i_y;
    // A coordinate counts as snapped within 0.001 of the nearest multiple: x 32.0005 with hsnap 16
    // passes, 33 does not. A snap of 0 or below skips that axis, so place_snapped(0, 0) is 1 for
    // any self.
    if (hsnap > 0.0 && std::fabs(x - std::nearbyint(x / hsnap) * hsnap) >= 0.001) return;
    if (vsnap > 0.0 && std::fabs(y - std::nearbyint(y / vsnap) * vsnap) >= 0.001) return;
    RValue_SetReal(result, 1.0);
}

void F_MoveSnap(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    // The snap sizes go to Command_MoveSnap unchecked, with self possibly null.
    Command_MoveSnap(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1));
}

void F_MoveTowardsPoint(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    Command_MoveTowardsPoint(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1),
                             Argument_GetFloat(args, 2));
}

void F_MoveContact(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    float direction = Argument_GetFloat(args, 0);
    if (!self) return;
    // The choice depends on where self is now. From a free spot it moves until contact; from
    // inside something it moves outside. Distance -1 and flag false are the fixed values this
    // one-argument form passes.
    if (Command_PlaceFree(self, self->i_x, self->i_y))
        Command_MoveContact(self, direction, -1.0f, false);
    else
        Command_MoveOutside(self, direction, -1.0f, false);
}

// One body serves four names: Contact chooses a contact or an outside move, and All is passed as
// the final flag. The branch is settled at compile time.
template <bool Contact, bool All>
void F_MoveAlong(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    float direction = Argument_GetFloat(args, 0), distance = Argument_GetFloat(args, 1);
    if constexpr (Contact)
        Command_MoveContact(self, direction, distance, All);
    else
        Command_MoveOutside(self, direction, distance, All);
}

template <bool All>
void F_MoveBounce(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // All is passed beside the script's one argument, read as a bool.
    Command_MoveBounce(self, Argument_GetBool(args, 0), All);
}

void F_MoveWrap(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    bool horizontal = Argument_GetBool(args, 0), vertical = Argument_GetBool(args, 1);
    float margin = Argument_GetFloat(args, 2);
    // Without self or a room nothing moves.
    if (!self || !Run_Room) return;
    float width = float(Run_Room->m_width), height = float(Run_Room->m_height);
    if (horizontal) {
        // Leaving by more than margin on one side re-enters on the other side, shifted by the room
        // size plus both margins. Example: width 640, margin 16, x -20 gives -20 + 640 + 32 = 652.
        if (self->i_x < -margin) self->SetPosition(self->i_x + width + 2.0f * margin, self->i_y);
        // This test reads the position the line above may have just set. A point it wrapped lies
        // below width + margin, so at most one wrap happens per axis per call.
        if (self->i_x > width + margin) self->SetPosition(self->i_x - width - 2.0f * margin, self->i_y);
    }
    if (vertical) {
        if (self->i_y < -margin) self->SetPosition(self->i_x, self->i_y + height + 2.0f * margin);
        if (self->i_y > height + margin) self->SetPosition(self->i_x, self->i_y - height - 2.0f * margin);
    }
}

void F_MotionSet(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    float direction = Argument_GetFloat(args, 0), speed = Argument_GetFloat(args, 1);
    if (!self) return;
    // Direction is set before speed, each through the instance's own setter.
    self->SetDirection(direction);
    self->SetSpeed(speed);
}

void F_MotionAdd(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    float direction = Argument_GetFloat(args, 0), speed = Argument_GetFloat(args, 1);
    // Adds the vector to the current motion through AddMotion; nothing happens without self.
    if (self) self->AddMotion(direction, speed);
}

// --- Distances -----------------------------------------------------------------------------------

void F_DistanceToPoint(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    double x = Argument_GetReal(args, 0), y = Argument_GetReal(args, 1);
    // Without self, the result is left as it was.
    if (!self) return;
    UpdateBox(self);
    const tagQKRECT& b = self->i_bbox;
    // Distance from the point to the nearest edge of self's box on each axis, 0 inside that axis's
    // span. Box x 10..20 and point x 25 give dx = 5; a point inside the box gives distance 0.
    double dx = x < b.left ? x - b.left : (x > b.right ? x - b.right : 0.0);
    double dy = y < b.top ? y - b.top : (y > b.bottom ? y - b.bottom : 0.0);
    RValue_SetReal(result, std::sqrt(dx * dx + dy * dy));
}

void F_DistanceToObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* argv)
{
    // Preset, so the missing-self return and an empty search both answer 1000000.
    RValue_SetReal(result, kNoDistance);
    GameArgs<1> args(argc, argv);
    int32_t target = Argument_GetInt32(args, 0);
    if (!self) return;
    double best = kNoDistance;
    // all scans the room's active list and other measures only that instance. Values above the
    // last object index are instance ids; anything else is an object index whose instance list is
    // scanned.
    if (target == TARGET_ALL) {
        if (Run_Room)
            for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next)
                best = std::min(best, BoxDistance(inst, self));
    } else if (target == TARGET_OTHER) {
        best = BoxDistance(other, self);
    } else if (target > TARGET_LAST_OBJECT) {
        // An unknown id comes back null, which BoxDistance turns into 1000000.
        best = std::min(best, BoxDistance(InstanceIdMap.Find(target), self));
    } else if (CObjectType* type = Object_Get(target)) {
        // -1 names no object and answers 1000000 like any missing one.
        for (ObjectInstanceNode* node = type->m_instances.head; node && node->instance; node = node->next)
            best = std::min(best, BoxDistance(node->instance, self));
    }
    // The smallest box distance found, or 1000000 when none applies.
    RValue_SetReal(result, best);
}

// --- Paths -----------------------------------------------------------------------------------------

void F_PathStart(RValue*, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    int32_t path = Argument_GetInt32(args, 0);
    float speed = Argument_GetFloat(args, 1);
    int32_t endAction = Argument_GetInt32(args, 2);
    bool absolute = Argument_GetBool(args, 3);
    // The script's absolute flag is inverted into SetPath's flag. 1.0 and 0.0 are passed as fixed
    // values, and the end action goes last.
    if (self) self->SetPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

void F_PathEnd(RValue*, CInstance* self, CInstance*, int, RValue*)
{
    // Path index -1 with speed 0 is the call that ends the path here.
    if (self) self->SetPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

// The path the planner writes into; null, after the report, when it does not
// exist (the built-in then leaves its result as it was).
CPath* PlannerPath(int32_t index)
{
    if (!Path_Exists(index)) {
        // The report is non-fatal (false); each caller returns on null before touching result.
        Error_Report("Trying to assign to a non-existing path.", false);
        return nullptr;
    }
    return Path_Get(index);
}

// --- Motion planning ------------------------------------------------------------------------------

void F_MpLinearStep(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    // The step forms test against all instances and pass the script's last argument as the flag.
    // The _object forms below take the target from the script and always pass true.
    SetBool(result, Motion_LinearStep(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1),
                                      Argument_GetFloat(args, 2), TARGET_ALL, Argument_GetBool(args, 3)));
}

void F_MpLinearPath(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<5> args(argc, argv);
    // The path is checked before the remaining arguments are read; a missing path leaves result as
    // it was.
    CPath* path = PlannerPath(Argument_GetInt32(args, 0));
    if (!path) return;
    SetBool(result, Motion_LinearPath(self, path, Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
                                      Argument_GetFloat(args, 3), TARGET_ALL, Argument_GetBool(args, 4)));
}

void F_MpLinearStepObject(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    // Target from the fourth argument, flag fixed at true.
    SetBool(result, Motion_LinearStep(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1),
                                      Argument_GetFloat(args, 2), Argument_GetInt32(args, 3), true));
}

void F_MpLinearPathObject(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<5> args(argc, argv);
    CPath* path = PlannerPath(Argument_GetInt32(args, 0));
    if (!path) return;
    SetBool(result, Motion_LinearPath(self, path, Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
                                      Argument_GetFloat(args, 3), Argument_GetInt32(args, 4), true));
}

void F_MpPotentialSettings(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    // Writes no result; the four settings go straight to Motion_PotentialSettings.
    Motion_PotentialSettings(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
                             Argument_GetBool(args, 3));
}

void F_MpPotentialStep(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    // Potential-field step against all instances, with the script's last argument as the flag.
    SetBool(result, Motion_PotentialStep(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1),
                                         Argument_GetFloat(args, 2), TARGET_ALL, Argument_GetBool(args, 3)));
}

void F_MpPotentialPath(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<6> args(argc, argv);
    CPath* path = PlannerPath(Argument_GetInt32(args, 0));
    if (!path) return;
    // Coordinates, speed and the extra value in slot 4 are passed as given, with TARGET_ALL and
    // the script's flag.
    SetBool(result, Motion_PotentialPath(self, path, Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
                                         Argument_GetFloat(args, 3), Argument_GetFloat(args, 4), TARGET_ALL,
                                         Argument_GetBool(args, 5)));
}

void F_MpPotentialStepObject(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<4> args(argc, argv);
    // Target from the fourth argument, flag fixed at true.
    SetBool(result, Motion_PotentialStep(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1),
                                         Argument_GetFloat(args, 2), Argument_GetInt32(args, 3), true));
}

void F_MpPotentialPathObject(RValue* result, CInstance* self, CInstance*, int argc, RValue* argv)
{
    GameArgs<6> args(argc, argv);
    CPath* path = PlannerPath(Argument_GetInt32(args, 0));
    if (!path) return;
    // The target is the last argument and the flag is fixed at true.
    SetBool(result, Motion_PotentialPath(self, path, Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
                                         Argument_GetFloat(args, 3), Argument_GetFloat(args, 4),
                                         Argument_GetInt32(args, 5), true));
}

// --- Motion-planning grids -------------------------------------------------------------------------

void F_MpGridCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<6> args(argc, argv);
    int32_t grid = Motion_Grid_Create(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1),
                                      Argument_GetInt32(args, 2), Argument_GetInt32(args, 3),
                                      Argument_GetInt32(args, 4), Argument_GetInt32(args, 5));
    // The handle from Motion_Grid_Create is returned as a real for later mp_grid_ calls.
    RValue_SetReal(result, double(grid));
}

void F_MpGridDestroy(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    // The grid index is passed unchecked; any handling of a bad index is left to
    // Motion_Grid_Destroy.
    Motion_Grid_Destroy(Argument_GetInt32(args, 0));
}

void F_MpGridClearAll(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    Motion_Grid_ClearAll(Argument_GetInt32(args, 0));
}

void F_MpGridClearCell(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    Motion_Grid_ClearCell(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
}

void F_MpGridClearRectangle(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<5> args(argc, argv);
    Motion_Grid_ClearRectangle(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2),
                               Argument_GetInt32(args, 3), Argument_GetInt32(args, 4));
}

void F_MpGridAddCell(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    Motion_Grid_AddCell(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
}

void F_MpGridGetCell(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    // The cell's value from Motion_Grid_GetCell is returned as a real.
    int32_t cell =
        Motion_Grid_GetCell(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
    RValue_SetReal(result, double(cell));
}

void F_MpGridAddRectangle(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<5> args(argc, argv);
    Motion_Grid_AddRectangle(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1), Argument_GetInt32(args, 2),
                             Argument_GetInt32(args, 3), Argument_GetInt32(args, 4));
}

void F_MpGridAddInstances(RValue*, CInstance* self, CInstance* other, int argc, RValue* argv)
{
    GameArgs<3> args(argc, argv);
    int32_t grid = Argument_GetInt32(args, 0);
    int32_t target = Argument_GetInt32(args, 1);
    bool precise = Argument_GetBool(args, 2);
    // Same target rules as distance_to_object, except that an id is added only when its instance
    // is live. self, other and the listed instances go through without that check here.
    if (target == TARGET_ALL) {
        if (Run_Room)
            for (CInstance* inst = Run_Room->m_Active.first; inst; inst = inst->i_active_next)
                Motion_Grid_AddInstances(grid, inst, precise);
    } else if (target == TARGET_SELF) {
        Motion_Grid_AddInstances(grid, self, precise);
    } else if (target == TARGET_OTHER) {
        Motion_Grid_AddInstances(grid, other, precise);
    } else if (target > TARGET_LAST_OBJECT) {
        CInstance* inst = InstanceIdMap.Find(target);
        if (inst && inst->IsLive()) Motion_Grid_AddInstances(grid, inst, precise);
    } else if (CObjectType* type = Object_Get(target)) {
        for (ObjectInstanceNode* node = type->m_instances.head; node && node->instance; node = node->next)
            Motion_Grid_AddInstances(grid, node->instance, precise);
    }
}

void F_MpGridPath(RValue* result, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<7> args(argc, argv);
    int32_t grid = Argument_GetInt32(args, 0);
    // The grid index is read before the path check, and the path check is the only early exit.
    CPath* path = PlannerPath(Argument_GetInt32(args, 1));
    if (!path) return;
    // Start and goal points and the script's flag go to Motion_Grid_Path, whose answer becomes 1
    // or 0.
    SetBool(result, Motion_Grid_Path(grid, path, Argument_GetInt32(args, 2), Argument_GetInt32(args, 3),
                                     Argument_GetInt32(args, 4), Argument_GetInt32(args, 5),
                                     Argument_GetBool(args, 6)));
}

void F_MpGridDraw(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<1> args(argc, argv);
    Motion_Grid_Draw(Argument_GetInt32(args, 0));
}

void F_MpGridToDsGrid(RValue*, CInstance*, CInstance*, int argc, RValue* argv)
{
    GameArgs<2> args(argc, argv);
    // Both arguments are passed as integers: the motion grid first, then the destination.
    Motion_Grid_ToDSGrid(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
}

}  // namespace

void Function_Motion_Register()
{
    // The third value is the argument count each name is registered with.
    Code_Function_Add("move_random", F_MoveRandom, 2);
    Code_Function_Add("place_free", F_PlaceFree, 2);
    Code_Function_Add("place_empty", F_PlaceEmpty, 2);
    Code_Function_Add("place_meeting", F_PlaceMeeting, 3);
    Code_Function_Add("place_snapped", F_PlaceSnapped, 2);
    Code_Function_Add("move_snap", F_MoveSnap, 2);
    Code_Function_Add("move_towards_point", F_MoveTowardsPoint, 3);
    Code_Function_Add("move_contact", F_MoveContact, 1);
    Code_Function_Add("move_contact_solid", F_MoveAlong<true, false>, 2);
    Code_Function_Add("move_contact_all", F_MoveAlong<true, true>, 2);
    Code_Function_Add("move_outside_solid", F_MoveAlong<false, false>, 2);
    Code_Function_Add("move_outside_all", F_MoveAlong<false, true>, 2);
    // Two names for one routine.
    Code_Function_Add("move_bounce", F_MoveBounce<false>, 1);
    Code_Function_Add("move_bounce_solid", F_MoveBounce<false>, 1);
    Code_Function_Add("move_bounce_all", F_MoveBounce<true>, 1);
    Code_Function_Add("move_wrap", F_MoveWrap, 3);
    Code_Function_Add("motion_set", F_MotionSet, 2);
    Code_Function_Add("motion_add", F_MotionAdd, 2);
    Code_Function_Add("distance_to_point", F_DistanceToPoint, 2);
    Code_Function_Add("distance_to_object", F_DistanceToObject, 1);
    Code_Function_Add("path_start", F_PathStart, 4);
    Code_Function_Add("path_end", F_PathEnd, 0);
    Code_Function_Add("mp_linear_step", F_MpLinearStep, 4);
    Code_Function_Add("mp_linear_path", F_MpLinearPath, 5);
    Code_Function_Add("mp_linear_step_object", F_MpLinearStepObject, 4);
    Code_Function_Add("mp_linear_path_object", F_MpLinearPathObject, 5);
    Code_Function_Add("mp_potential_settings", F_MpPotentialSettings, 4);
    Code_Function_Add("mp_potential_step", F_MpPotentialStep, 4);
    Code_Function_Add("mp_potential_path", F_MpPotentialPath, 6);
    Code_Function_Add("mp_potential_step_object", F_MpPotentialStepObject, 4);
    Code_Function_Add("mp_potential_path_object", F_MpPotentialPathObject, 6);
    Code_Function_Add("mp_grid_create", F_MpGridCreate, 6);
    Code_Function_Add("mp_grid_destroy", F_MpGridDestroy, 1);
    Code_Function_Add("mp_grid_clear_all", F_MpGridClearAll, 1);
    Code_Function_Add("mp_grid_clear_cell", F_MpGridClearCell, 3);
    Code_Function_Add("mp_grid_clear_rectangle", F_MpGridClearRectangle, 5);
    Code_Function_Add("mp_grid_add_cell", F_MpGridAddCell, 3);
    Code_Function_Add("mp_grid_get_cell", F_MpGridGetCell, 3);
    Code_Function_Add("mp_grid_add_rectangle", F_MpGridAddRectangle, 5);
    Code_Function_Add("mp_grid_add_instances", F_MpGridAddInstances, 3);
    Code_Function_Add("mp_grid_path", F_MpGridPath, 7);
    Code_Function_Add("mp_grid_draw", F_MpGridDraw, 1);
    // Registered with the two arguments it reads (a count of 1 would have
    // the bridge's callers pass one and the routine read a second).
    Code_Function_Add("mp_grid_to_ds_grid", F_MpGridToDsGrid, 2);
}
