#include "game/support/Game.h"

// A ring at rest, white; the gem that bursts sets its motion.
void qvl_Object_obj_endRing_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    for (const LinkNameRecord* var : {&GameVar::r, &GameVar::rInc, &GameVar::a, &GameVar::aInc, &GameVar::w,
                                      &GameVar::wInc, &GameVar::alphaInc})
        g.Self(*var) = 0;
    g.Self(GameVar::c) = 16777215;
}
