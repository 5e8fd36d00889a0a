/*
 * Tests ahead of time the conditions the physics library asserts on, so that input which would
 * fail is refused with false and the process keeps running. A failing check names its condition to
 * Physics_CheckFailed, which reports it through the assertion handler when one is installed and
 * returns false; callers can therefore write "if (!check) return". The polygon check repeats the
 * library's welding and gift-wrapping hull steps on a local copy. The mass checks rebuild a
 * dynamic body's summed mass, centre and inertia from its fixtures, with one fixture removed,
 * re-weighted or added, and require the inertia about the centre to stay positive.
 */
#include "Files/Physics/Physics_Check.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "Files/Physics/Physics_Main.h"

namespace {

// Beyond this magnitude squares and products of lengths, velocities and
// forces can overflow single precision inside a step.
constexpr float kLargest = 1.0e9f;

// The z part of the 3D cross product: positive when b turns counter-clockwise from a, e.g. (1,0) x
// (0,1) = 1.
inline float Cross(const b2Vec2& a, const b2Vec2& b) { return a.x * b.y - a.y * b.x; }

// The library's polygon area test is "area > epsilon"; ours keeps a margin
// so that a different summation order cannot land on the other side.
constexpr float kAreaLimit = 4.0f * b2_epsilon;

// Signed area of a polygon, summed as triangles from its first vertex.
float PolygonArea(const b2Vec2* v, int32_t count)
{
    // Fans triangles out from v[0], so a counter-clockwise polygon gives a positive area; e.g. the
    // square (0,0),(1,0),(1,1),(0,1) sums 0.5 + 0.5 = 1. With fewer than 3 points the loop does
    // not run and the area is 0.
    float area = 0.0f;
    for (int32_t i = 1; i + 1 < count; ++i) area += 0.5f * Cross(v[i] - v[0], v[i + 1] - v[0]);
    return area;
}

}  // namespace

// isfinite rejects NaN and both infinities; the cap also rejects large finite values such as 2e9.
bool Physics_Usable(float value) { return std::isfinite(value) && std::fabs(value) <= kLargest; }

bool Physics_CheckValues(std::initializer_list<float> values)
{
    // Checks the values in order; the first unusable one is reported and the rest are not looked
    // at.
    for (float v : values)
        if (!Physics_Usable(v)) return Physics_CheckFailed("b2IsValid(value)");
    return true;
}

bool Physics_CheckPolygon(const b2Vec2* points, int32_t count)
{
    // The count is bounded before any point is read, because kept and hull hold at most
    // b2_maxPolygonVertices entries.
    if (count < 3 || count > b2_maxPolygonVertices)
        return Physics_CheckFailed("3 <= count && count <= b2_maxPolygonVertices");
    for (int32_t i = 0; i < count; ++i)
        if (!Physics_Usable(points[i].x) || !Physics_Usable(points[i].y)) return Physics_CheckFailed("b2IsValid(point)");

    // Points closer than half the linear slop to a kept one are welded away.
    b2Vec2 kept[b2_maxPolygonVertices];
    int32_t n = 0;
    // Distances are compared squared, so the limit is half the slop, squared.
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int32_t i = 0; i < count; ++i) {
        bool unique = true;
        // Each point is compared only with points already kept, so the first point of a close
        // cluster survives and input order is kept.
        for (int32_t j = 0; j < n; ++j)
            if (b2DistanceSquared(points[i], kept[j]) < weld) {
                unique = false;
                break;
            }
        if (unique) kept[n++] = points[i];
    }
    if (n < 3) return Physics_CheckFailed("n >= 3 (polygon is degenerate after welding)");

    // Gift wrapping from the right-most (then lowest) point.
    int32_t start = 0;
    // The right-most point, lowest on ties, is surely on the hull, so the walk starts there.
    for (int32_t i = 1; i < n; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y)) start = i;
    b2Vec2 hull[b2_maxPolygonVertices];
    int32_t m = 0;
    int32_t current = start;
    // Each pass adds the current point and picks as next the candidate with no other point
    // clockwise of the edge to it, so the hull comes out counter-clockwise and its area is
    // positive.
    for (;;) {
        // Stops a walk that would outgrow the fixed array, which also ends the loop if the walk
        // never comes back to start.
        if (m >= b2_maxPolygonVertices) return Physics_CheckFailed("m < b2_maxPolygonVertices");
        hull[m] = kept[current];
        // Begins with index 0. If that is the current point, the first other index replaces it, so
        // r is never a zero vector.
        int32_t next = 0;
        for (int32_t j = 1; j < n; ++j) {
            if (next == current) {
                next = j;
                continue;
            }
            b2Vec2 r = kept[next] - hull[m];
            b2Vec2 v = kept[j] - hull[m];
            float c = Cross(r, v);
            if (c < 0.0f) next = j;
            // For collinear candidates the farther one wins, so points in the middle of a straight
            // edge drop out of the hull.
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) next = j;
        }
        ++m;
        current = next;
        if (next == start) break;
    }
    // Fewer than 3 hull corners means every kept point lies on one line.
    if (m < 3) return Physics_CheckFailed("m >= 3 (polygon is degenerate)");
    // The modulo takes in the closing edge from the last corner back to the first.
    for (int32_t i = 0; i < m; ++i) {
        b2Vec2 edge = hull[(i + 1) % m] - hull[i];
        if (edge.LengthSquared() <= b2_epsilon * b2_epsilon)
            return Physics_CheckFailed("edge.LengthSquared() > b2_epsilon * b2_epsilon");
    }
    // The walk's counter-clockwise order makes this area positive for any hull that is not
    // degenerate.
    if (PolygonArea(hull, m) <= kAreaLimit) return Physics_CheckFailed("area > b2_epsilon");
    return true;
}

bool Physics_CheckChain(const b2Vec2* points, int32_t count, bool loop)
{
    // A loop needs 3 points to enclose anything; an open chain needs 2 for one edge.
    if (count < (loop ? 3 : 2)) return Physics_CheckFailed(loop ? "count >= 3" : "count >= 2");
    for (int32_t i = 0; i < count; ++i)
        if (!Physics_Usable(points[i].x) || !Physics_Usable(points[i].y)) return Physics_CheckFailed("b2IsValid(point)");
    const float slop = b2_linearSlop * b2_linearSlop;
    // Only neighbouring points are compared; the same point may still appear again further along
    // the chain.
    for (int32_t i = 1; i < count; ++i)
        if (b2DistanceSquared(points[i - 1], points[i]) <= slop)
            return Physics_CheckFailed("b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
    // For a loop the closing edge, last to first, must pass the same slop test.
    if (loop && b2DistanceSquared(points[count - 1], points[0]) <= slop)
        return Physics_CheckFailed("b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop");
    return true;
}

bool Physics_CheckShapeDensity(const b2Shape* shape, float density)
{
    // Zero density passes; NaN, infinities and negatives do not.
    if (!std::isfinite(density) || density < 0.0f) return Physics_CheckFailed("b2IsValid(density) && density >= 0.0f");
    // Only a polygon with positive density needs an area; a null shape or any other type passes
    // here.
    if (density > 0.0f && shape && shape->GetType() == b2Shape::e_polygon) {
        // The static_cast depends on the GetType test just above.
        const b2PolygonShape* p = static_cast<const b2PolygonShape*>(shape);
        if (p->m_count < 3) return Physics_CheckFailed("m_count >= 3");
        // The area is taken from the shape's own stored vertices in their stored order.
        if (PolygonArea(p->m_vertices, p->m_count) <= kAreaLimit) return Physics_CheckFailed("area > b2_epsilon");
    }
    return true;
}

bool Physics_CheckMassParts(const PhysicsMassPart* parts, int32_t count, bool fixedRotation)
{
    // The library sums the parts' masses, centres and inertias about the
    // body origin, then moves the inertia to the centre of mass, which must
    // leave it positive.
    float mass = 0.0f, inertia = 0.0f;
    b2Vec2 centre(0.0f, 0.0f);
    for (int32_t i = 0; i < count; ++i) {
        // A zero-density part adds no mass, centre or inertia, so it is skipped before its shape
        // is checked.
        if (parts[i].density == 0.0f) continue;
        if (!Physics_CheckShapeDensity(parts[i].shape, parts[i].density)) return false;
        b2MassData data;
        // ComputeMass gives the part's mass, its centroid, and its inertia about the body origin.
        parts[i].shape->ComputeMass(&data, parts[i].density);
        mass += data.mass;
        // The centre builds up as a mass-weighted sum and is divided by the total mass below.
        centre += data.mass * data.center;
        inertia += data.I;
    }
    // With no mass the centre stays at the origin.
    if (mass > 0.0f) centre *= 1.0f / mass;
    // With zero inertia or fixed rotation no positive inertia is needed, so the test is skipped.
    if (inertia > 0.0f && !fixedRotation) {
        // Parallel-axis shift to the centre. Example: mass 2, centre (1,0), inertia 3 gives rest
        // 1, above the margin 3 * 4 * FLT_EPSILON (about 1.4e-6). The negated comparison also
        // refuses NaN.
        float rest = inertia - mass * b2Dot(centre, centre);
        // A margin for the library's own summation order.
        if (!(rest > inertia * 4.0f * FLT_EPSILON)) return Physics_CheckFailed("m_I > 0.0f");
    }
    return true;
}

bool Physics_CheckBodyMass(const b2Body* body, const b2Fixture* without, const b2Fixture* changed,
                           float changedDensity, const b2Shape* added, float addedDensity, bool fixedRotation)
{
    // Only dynamic bodies have a mass the library recomputes from their fixtures.
    if (body->GetType() != b2_dynamicBody) return true;
    std::vector<PhysicsMassPart> parts;
    // The added shape goes at the front, matching where the library puts a new fixture.
    if (added) parts.push_back({added, addedDensity});
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        // The fixture being removed is left out; the changed fixture uses its new density in place
        // of its stored one.
        if (f == without) continue;
        parts.push_back({f->GetShape(), f == changed ? changedDensity : f->GetDensity()});
    }
    return Physics_CheckMassParts(parts.data(), int32_t(parts.size()), fixedRotation);
}

bool Physics_CheckMassData(const b2Body* body, const b2MassData& data)
{
    // All four values must be usable for every body type; the inertia test below applies to
    // dynamic bodies only.
    if (!Physics_CheckValues({data.mass, data.center.x, data.center.y, data.I})) return false;
    if (body->GetType() != b2_dynamicBody) return true;
    if (data.I > 0.0f && !body->IsFixedRotation()) {
        // A mass of zero or less counts as 1. Example: I 0.5 and centre (1,0) then give 0.5 - 1 <
        // 0, which is refused.
        float mass = data.mass > 0.0f ? data.mass : 1.0f;
        if (!(data.I - mass * b2Dot(data.center, data.center) > 0.0f)) return Physics_CheckFailed("m_I > 0.0f");
    }
    return true;
}

bool Physics_CheckBodyDef(const b2BodyDef& def)
{
    // Position and angle get the full usable test. The damping values only need to be finite and
    // not negative, with no size cap.
    if (!Physics_Usable(def.position.x) || !Physics_Usable(def.position.y))
        return Physics_CheckFailed("bd->position.IsValid()");
    if (!Physics_Usable(def.angle)) return Physics_CheckFailed("b2IsValid(bd->angle)");
    if (!std::isfinite(def.linearDamping) || def.linearDamping < 0.0f)
        return Physics_CheckFailed("b2IsValid(bd->linearDamping) && bd->linearDamping >= 0.0f");
    if (!std::isfinite(def.angularDamping) || def.angularDamping < 0.0f)
        return Physics_CheckFailed("b2IsValid(bd->angularDamping) && bd->angularDamping >= 0.0f");
    return true;
}
