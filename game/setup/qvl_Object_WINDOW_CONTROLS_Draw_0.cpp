#include "game/support/Game.h"

// The bookkeeping object draws nothing (and no sprite by default).
void qvl_Object_WINDOW_CONTROLS_Draw_0(CInstance* self, CInstance* other) { GAME_CODE(g); }
