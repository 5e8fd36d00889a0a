#pragma once
// Motion-planning grids as the runner's teardown sees them.

// Frees every motion-planning grid (end of run).
void Motion_Grid_FreeAll();
