#include "Files/Physics/Physics_Main.h"

// Stand-in until the physics layer exists: there is no library to hook.
void Physics_InstallAssertHandler() {}
void PhysicsWorldUpdate(void*, int, bool) {}
