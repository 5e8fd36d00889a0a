#pragma once
// The straight-line and potential-field motion planners: one step of the
// calling instance towards a goal, or a whole way recorded into a path (the
// instance is put back afterwards).
//
// A spot is free for the instance when: with target -3 and check-all, it
// meets no instance there; with target -3 alone, no solid instance; with any
// other target, no instance of that target.

#include <cstdint>

class CInstance;
class CPath;

// One step straight towards (x, y) unless the spot is not free; true when
// the goal counts as reached (also when it lies within the step but is not
// free, the instance then staying where it was).
bool Motion_LinearStep(CInstance* instance, float x, float y, float step, int32_t target, bool checkAll);
// One step of potential-field motion: straight when free, else directions
// turning away from the goal on both sides, within the maximum rotation of
// the instance's own direction and free for the look-ahead.
bool Motion_PotentialStep(CInstance* instance, float x, float y, float step, int32_t target, bool checkAll);
// One potential step in that direction when it lies within the maximum
// rotation of the instance's direction and both the spot one step and the
// spot look-ahead steps away are free: the instance turns and moves (true).
bool Motion_PotentialTryDirection(float direction, CInstance* instance, float step, int32_t target,
                                  bool checkAll);
// Maximum rotation, rotation step and look-ahead (each at least 1) and
// whether a blocked instance turns on the spot.  Defaults 30, 10, 3, true.
void Motion_PotentialSettings(float maxRotation, float rotationStep, float lookAhead, bool rotateOnSpot);
// The way of repeated steps into the path; true when the goal was reached.
bool Motion_LinearPath(CInstance* instance, CPath* path, float x, float y, float step, int32_t target,
                       bool checkAll);
bool Motion_PotentialPath(CInstance* instance, CPath* path, float x, float y, float step, float factor,
                          int32_t target, bool checkAll);
