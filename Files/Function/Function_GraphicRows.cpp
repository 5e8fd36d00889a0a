// Rows of the graphics group whose areas build them elsewhere; each
// registers nothing until its area lands (see Function_Graphic.h).

#include "Files/Function/Function_Graphic.h"

// Stand-in until tiles land: the tile built-ins.
void InitTileFunctions() {}
// Stand-in until skeleton animation lands: the skeleton built-ins.
void InitSkeletonFunctions() {}
