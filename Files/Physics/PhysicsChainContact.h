#pragma once
// Chains that collide from both sides.
//
// The library's chain shapes are one-sided: each edge pushes other shapes
// out towards its right-hand side only (looking from one vertex to the
// next), and a body on the left passes through.  The world's chains collide
// from both sides: for each contact, the edge is turned to face the side on
// which the other shape's centre lies, and keeps the neighbouring vertices
// on that side, so a body slides smoothly over the joints between edges
// from above as from below.  A chain stays one fixture with one shape, its
// user data and its contact events.

#include <box2d/box2d.h>

// Makes the library build the world's own contacts for chain-circle and
// chain-polygon pairs (once per process; later calls do nothing).
void PhysicsChain_InstallContacts();

// Child edge `index` of the chain, facing `point` (in the chain's frame):
// one-sided with its neighbours as ghost vertices, reversed when the point
// lies on the edge's left.
void PhysicsChain_FacingEdge(const b2ChainShape* chain, int32 index, const b2Vec2& point, b2EdgeShape* edge);
