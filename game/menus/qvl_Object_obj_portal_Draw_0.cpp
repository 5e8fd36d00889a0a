#include "game/support/Game.h"

// Portals are never seen.
void qvl_Object_obj_portal_Draw_0(CInstance*, CInstance*) {}
