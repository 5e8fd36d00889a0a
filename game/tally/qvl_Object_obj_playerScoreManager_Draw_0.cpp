#include "game/support/Game.h"

// A score panel draws only in the GUI layer.
void qvl_Object_obj_playerScoreManager_Draw_0(CInstance*, CInstance*) {}
