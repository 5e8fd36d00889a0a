#pragma once
// The contact records of one frame: one record per touching fixture pair,
// gathering the manifolds of every sub-step in which the pair was reported.

#include <box2d/box2d.h>

#include <cstdint>

constexpr int PHYSICS_CONTACT_MANIFOLDS = 8;

// A manifold in world space: its unit normal (from the reporting contact's
// fixture A towards its fixture B) and its points in metres.
struct PhysicsWorldManifold {
    b2Vec2 normal;
    b2Vec2 points[b2_maxManifoldPoints];
};

struct PhysicsContact {
    int32_t manifoldCount;  // 1..8
    // Either is cleared to null when its fixture is destroyed while the
    // record waits for dispatch (or while its events run).
    b2Fixture* fixtureA;
    b2Fixture* fixtureB;
    b2Manifold manifolds[PHYSICS_CONTACT_MANIFOLDS];
    PhysicsWorldManifold worldManifolds[PHYSICS_CONTACT_MANIFOLDS];
};
