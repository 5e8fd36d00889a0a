#include "game/support/Game.h"

// A gem draws only in the GUI layer, with its panel.
void qvl_Object_obj_gem_Draw_0(CInstance*, CInstance*) {}
