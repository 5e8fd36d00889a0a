#include "Files/IO/IO_VirtualKeys.h"

// Stand-in until the on-screen buttons land (see the header).
void IO_ClearVirtualKeys() {}
void IO_DrawVirtualButtons() {}
