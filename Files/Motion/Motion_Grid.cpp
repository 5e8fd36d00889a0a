#include "Files/Motion/Motion_Grid.h"

// Stand-in until motion planning exists: there are no grids.
void Motion_Grid_FreeAll() {}
