#pragma once
// The collision stage of the step: every pair of live instances whose objects
// have a collision handler for each other and whose shapes overlap gets the
// collision event on both instances, and solid instances are moved back.
//
// List mode (R-tree option off): every pair of objects of the collision pair
// list (Object_CreateEventLists) is tested instance by instance; two
// instances of one object are resolved twice per step, once in each order.
// R-tree mode: only the instances on the collision queue (moved, reshaped, or
// touching another in the last step) are searched in the instance R-tree;
// each unordered pair is gathered at most once per step.

#include <cstdint>

class CInstance;

// The collision stage (profiler zone 0, "HandleCollision").
void HandleCollision();

// Resolves one pair: when a and b collide (precisely), solid ones go back to
// their previous positions, both get the collision event (a first), and when
// either is solid afterwards both advance on their paths and move by their
// speeds, going back again when they still collide.  Used by both modes.
void Collision_ResolvePair(CInstance* a, CInstance* b);

// The R-tree mode's collision frame counter (stamped on every searched
// instance).
int32_t Collision_GetFrame();
// Frees the gathered pair array (end of run).
void Collision_Free();
