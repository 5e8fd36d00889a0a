#include "Mac_Runner/Mac_Window.h"

// Stand-in until the application window exists: there is no title or About
// panel to set (options.ini keeps the values, see Option_Main.h).
void Mac_PropagateGameName(const char*) {}
void Mac_PropagateCopyright(const char*) {}
void Mac_PropagateVersion(int, int, int) {}
