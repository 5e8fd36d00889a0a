#include "game/support/Game.h"

// A slider without its row yet: the row that makes it sets its track.
void qvl_Object_obj_slider_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::optParent) = -4;
    g.Self(GameVar::xMin) = 0;
    g.Self(GameVar::xMax) = 100;
}
