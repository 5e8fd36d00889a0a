#include "game/support/Game.h"

// Nothing on the GUI layer either.
void qvl_Object_WINDOW_CONTROLS_Draw_64(CInstance* self, CInstance* other) { GAME_CODE(g); }
