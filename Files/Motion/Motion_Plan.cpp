/*
 * Moves an instance toward a goal one step at a time, either in a straight line or by a
 * potential-field search that turns away from obstacles. The path builders run those same steps on
 * the real instance, record each position into a path, and then restore the instance's position
 * and direction. Every step tests the new place with FreeAt. The tuning values of the potential
 * field are shared by every call through one settings object.
 */
#include "Files/Motion/Motion_Plan.h"

#include <algorithm>
#include <cmath>

#include "Files/Object/Instance_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Run/Run_Command.h"

namespace {

struct PotentialSettings {
    float maxRotation = 30.0f;
    float rotationStep = 10.0f;
    float lookAhead = 3.0f;
    bool rotateOnSpot = true;
};
PotentialSettings g_settings;

// For target -3 the test is Command_PlaceEmpty when checkAll is set, else Command_PlaceFree; any
// other target counts as free when the instance would not meet it at (x, y).
bool FreeAt(CInstance* inst, float x, float y, int32_t target, bool checkAll)
{
    if (target == -3) return checkAll ? Command_PlaceEmpty(inst, x, y) : Command_PlaceFree(inst, x, y);
    return !Command_PlaceMeeting(inst, target, x, y);
}

float DirectionTo(float x0, float y0, float x1, float y1)
{
    float dx = x1 - x0, dy = y1 - y0;
    // A zero dx is handled apart and gives 270 when dy is positive and 90 when dy is negative.
    if (dx == 0.0f) return dy > 0.0f ? 270.0f : (dy < 0.0f ? 90.0f : 0.0f);
    float d = std::atan2(dy, dx) * 57.295776f;
    // Room y grows downward, so the atan2 angle is mirrored. Example: dx 1, dy 1 gives d = 45 and
    // a direction of 315, while dx 1, dy -1 gives 45.
    return d > 0.0f ? 360.0f - d : -d;
}

float Wrap360(float d)
{
    // fmod rather than repeated steps of 360, which never end for a huge
    // direction.
    d = std::fmod(d, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // Adding 360 to a tiny negative remainder can round to exactly 360.0f. Example: -1e-8 becomes
    // 360, which this turns back to 0.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

// Clears the path to an open straight one holding the start.
void StartPath(CPath* path, float x, float y)
{
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(x, y, 100.0f);
}

}  // namespace

bool Motion_PotentialTryDirection(float direction, CInstance* inst, float step, int32_t target, bool checkAll)
{
    float diff = std::fabs(Wrap360(direction) - Wrap360(inst->i_direction));
    // Takes the shorter way round. Example: a current direction of 350 and a new one of 10 give
    // 340, which becomes 20.
    if (diff > 180.0f) diff = 360.0f - diff;
    if (diff > g_settings.maxRotation) return false;
    float a = direction * 0.017453292f;
    float c = std::cos(a), s = std::sin(a);
    float ahead = g_settings.lookAhead * step;
    // The look-ahead point is lookAhead steps out, and it must be free before the single step
    // itself is tested.
    if (!FreeAt(inst, inst->i_x + ahead * c, inst->i_y - ahead * s, target, checkAll)) return false;
    float nx = inst->i_x + step * c, ny = inst->i_y - step * s;
    if (!FreeAt(inst, nx, ny, target, checkAll)) return false;
    inst->SetDirection(direction);
    inst->SetPosition(nx, ny);
    return true;
}

void Motion_PotentialSettings(float maxRotation, float rotationStep, float lookAhead, bool rotateOnSpot)
{
    // Each value is at least 1. A rotationStep of at least 1 keeps the offset loop of
    // Motion_PotentialStep finite.
    g_settings.maxRotation = std::max(1.0f, maxRotation);
    g_settings.rotationStep = std::max(1.0f, rotationStep);
    g_settings.lookAhead = std::max(1.0f, lookAhead);
    g_settings.rotateOnSpot = rotateOnSpot;
}

bool Motion_LinearStep(CInstance* inst, float x, float y, float step, int32_t target, bool checkAll)
{
    if (!inst) return false;
    // Standing exactly on the goal counts as reached without any move.
    if (inst->i_x == x && inst->i_y == y) return true;
    float dx = x - inst->i_x, dy = y - inst->i_y;
    float d = std::sqrt(dx * dx + dy * dy);
    float sx = x, sy = y;
    bool reached = true;
    // Whether the goal counts as reached depends only on the distance, measured before the free
    // test.
    if (d > step) {
        sx = inst->i_x + dx * step * (1.0f / d);
        sy = inst->i_y + dy * step * (1.0f / d);
        reached = false;
    }
    if (!FreeAt(inst, sx, sy, target, checkAll)) return reached;
    inst->SetDirection(DirectionTo(inst->i_x, inst->i_y, sx, sy));
    inst->SetPosition(sx, sy);
    return reached;
}

bool Motion_PotentialStep(CInstance* inst, float x, float y, float step, int32_t target, bool checkAll)
{
    if (!inst) return false;
    if (inst->i_x == x && inst->i_y == y) return true;
    float dx = x - inst->i_x, dy = y - inst->i_y;
    if (std::sqrt(dx * dx + dy * dy) <= step) {
        if (!FreeAt(inst, x, y, target, checkAll)) return true;
        inst->SetDirection(DirectionTo(inst->i_x, inst->i_y, x, y));
        inst->SetPosition(x, y);
        return true;
    }
    float goal = DirectionTo(inst->i_x, inst->i_y, x, y);
    // An offset of 0 tries the goal direction, then further offsets alternate to each side until
    // 180. A successful turn moves one step and reports that the goal is not yet reached.
    for (float o = 0.0f; o < 180.0f; o += g_settings.rotationStep) {
        if (Motion_PotentialTryDirection(goal - o, inst, step, target, checkAll)) return false;
        if (Motion_PotentialTryDirection(goal + o, inst, step, target, checkAll)) return false;
    }
    // When every direction fails, the instance only turns by maxRotation, which widens the
    // reachable directions on the next step.
    if (g_settings.rotateOnSpot) inst->SetDirection(inst->i_direction + g_settings.maxRotation);
    return false;
}

bool Motion_LinearPath(CInstance* inst, CPath* path, float x, float y, float step, int32_t target, bool checkAll)
{
    // A step that is not positive, or is NaN, is refused before the instance is touched.
    if (!inst || !path || !(step > 0.0f)) return false;
    float ox = inst->i_x, oy = inst->i_y, odir = inst->i_direction;
    StartPath(path, ox, oy);
    bool result = false;
    for (;;) {
        float px = inst->i_x, py = inst->i_y;
        if (Motion_LinearStep(inst, x, y, step, target, checkAll)) {
            path->AddPoint(x, y, 100.0f);
            result = true;
            break;
        }
        // A step that neither reached the goal nor moved the instance ends the walk, so a blocked
        // line cannot loop forever.
        if (inst->i_x == px && inst->i_y == py) break;
        path->AddPoint(inst->i_x, inst->i_y, 100.0f);
    }
    // Restoring the position and direction makes the whole walk a dry run: only the path keeps its
    // result.
    inst->SetPosition(ox, oy);
    inst->SetDirection(odir);
    return result;
}

bool Motion_PotentialPath(CInstance* inst, CPath* path, float x, float y, float step, float factor, int32_t target,
                          bool checkAll)
{
    if (!inst || !path || !(step > 0.0f) || !(factor >= 1.0f)) return false;
    float ox = inst->i_x, oy = inst->i_y, odir = inst->i_direction;
    StartPath(path, ox, oy);
    bool result = false;
    if (Motion_PotentialStep(inst, x, y, step, target, checkAll)) {
        path->AddPoint(x, y, 100.0f);
        result = true;
    } else {
        float dx = x - ox, dy = y - oy;
        // The walk stops once the path grows longer than factor times the straight distance.
        // Example: factor 2 and a goal 100 away allow 200.
        float longest = factor * std::sqrt(dx * dx + dy * dy);
        int stalls = 0;
        float previous = 0.0f;
        for (;;) {
            path->AddPoint(inst->i_x, inst->i_y, 100.0f);
            float length = path->GetLength();
            if (length > longest) break;
            // Turning on the spot adds points at the same place without adding length. After more
            // than 100 such points in a row the walk gives up.
            if (length == previous) {
                if (stalls > 99) break;
                ++stalls;
            } else {
                stalls = 0;
            }
            previous = length;
            if (Motion_PotentialStep(inst, x, y, step, target, checkAll)) {
                path->AddPoint(x, y, 100.0f);
                result = true;
                break;
            }
        }
    }
    inst->SetPosition(ox, oy);
    inst->SetDirection(odir);
    return result;
}
