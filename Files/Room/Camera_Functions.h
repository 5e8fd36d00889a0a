#pragma once
// The camera and view built-ins: camera_* creates, destroys, applies, reads
// and changes the cameras of the camera manager (Room_Camera.h); view_get_*
// and view_set_* read and write the per-view settings of the current room
// through the view built-in variables.
//
// The camera_* built-ins share one shape: the result starts at -1, the
// argument count and kinds are checked (every argument a real, the matrix
// argument an array) with a non-fatal error report, and a camera id that
// names no camera makes the built-in do nothing, silently.

// Registers the 47 built-ins in their fixed order; the core initialisation
// calls it once, whatever the game's layer mode.
void InitCameraFunctions();
