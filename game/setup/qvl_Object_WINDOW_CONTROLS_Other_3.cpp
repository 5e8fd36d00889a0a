#include "game/support/Game.h"

// Game end: the option globals go to "settings.ini".
void qvl_Object_WINDOW_CONTROLS_Other_3(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Script(qvl_Script_scr_saveGame);
}
