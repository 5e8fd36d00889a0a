#include "game/support/Game.h"

// The small burst is black until its creator tints it.
void qvl_Object_obj_shootexplosion_small_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::r) = 0;
    g.Self(GameVar::g) = 0;
    g.Self(GameVar::b) = 0;
}
