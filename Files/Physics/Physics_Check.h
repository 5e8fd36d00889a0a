#pragma once
// Checks made before every library call that the library itself checks.
// The library's build ends the process when one of its internal checks
// fails; the physics layer therefore tests the same conditions first and
// refuses what would fail, reporting it as the failed check would be
// (Physics_CheckFailed: through the assertion handler when it is installed).

#include <box2d/box2d.h>

#include <cstdint>
#include <initializer_list>

// A value the library can take: finite and within a range whose squares and
// products stay finite in single precision.
bool Physics_Usable(float value);
// All of them usable; otherwise reported, false.
bool Physics_CheckValues(std::initializer_list<float> values);
// 3..8 points that keep at least 3 after the library welds close points,
// whose convex hull has at least 3 corners and an area above the library's
// limit.
bool Physics_CheckPolygon(const b2Vec2* points, int32_t count);
// At least 2 points (3 for a loop), each one apart from the next by more
// than the library's linear slop (for a loop the last from the first too).
bool Physics_CheckChain(const b2Vec2* points, int32_t count, bool loop);
// A density the library takes for the shape: not negative, and a polygon
// with a density needs an area.
bool Physics_CheckShapeDensity(const b2Shape* shape, float density);
// A body's recomputed mass must leave a positive inertia about its centre.
// The parts are the fixtures (shape, density) in the library's order.
struct PhysicsMassPart {
    const b2Shape* shape;
    float density;
};
bool Physics_CheckMassParts(const PhysicsMassPart* parts, int32_t count, bool fixedRotation);
// The parts of a body's fixtures, with a fixture left out or its density
// changed, or a new one in front (as the library adds it).
bool Physics_CheckBodyMass(const b2Body* body, const b2Fixture* without, const b2Fixture* changed,
                           float changedDensity, const b2Shape* added, float addedDensity, bool fixedRotation);
// Mass data handed to a dynamic body: the inertia left about the centre
// must be positive.
bool Physics_CheckMassData(const b2Body* body, const b2MassData& data);
// A body definition: usable position, angle and velocities, damping >= 0.
bool Physics_CheckBodyDef(const b2BodyDef& def);
