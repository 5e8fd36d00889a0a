#include "game/support/Game.h"

// Everything is drawn on the GUI layer; the room draw must not show the sprite.
void qvl_Object_obj_parent_warning_Draw_0(CInstance*, CInstance*) {}
