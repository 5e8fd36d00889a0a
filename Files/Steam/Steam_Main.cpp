#include "Files/Steam/Steam_Main.h"

// Stand-in until the Steam layer exists: it is never started.
void Steam_Shutdown() {}
void Steam_Update() {}
