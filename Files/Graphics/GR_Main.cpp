#include "Files/Graphics/GR_Main.h"

// Stand-in until frozen vertex buffers land (see the header).  Start-up,
// loading and the run work without them, as in tests.
void VertexBuffer_FreeAllFrozen() {}
