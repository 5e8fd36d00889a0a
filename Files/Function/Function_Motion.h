#pragma once
// The motion and placement built-ins: random placement, free-space tests,
// snapping, moving towards a point, contact and escape moves, bouncing,
// wrapping, setting and adding motion, distances, paths, and the script face
// of the motion planners and the motion-planning grid.  All of them work on
// the calling instance (self); without one they do nothing.

// Registers the 43 built-ins in their fixed order.  Part of
// InitGameFunctions.
void Function_Motion_Register();
