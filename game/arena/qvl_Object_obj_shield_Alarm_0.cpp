#include "game/support/Game.h"

// The ring tightens: smaller, 24 segments, turning and building up faster.
void qvl_Object_obj_shield_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::rampupgain) = 0.3;
    g.Self(GameVar::ii) = 6;
    g.Self(GameVar::r) = 54;
    g.Self(GameVar::bones) = 24;
}
