#include "game/support/Game.h"

// The tally draws nothing itself: its panels draw in the GUI layer.
void qvl_Object_SCORE_TALLY_Draw_0(CInstance*, CInstance*) {}
