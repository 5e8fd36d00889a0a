#include "game/support/Game.h"

// The shake of the victory room starts still.
void qvl_Object_WINDOW_CONTROLS_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::shake_time) = 0;
    g.Self(GameVar::xDisplacement) = 0;
    g.Self(GameVar::yDisplacement) = 0;
}
