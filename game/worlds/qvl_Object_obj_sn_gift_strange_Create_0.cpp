/*
 * Sets up the STRANGEMAN? pod by passing its settings to Worlds_CreatePod.
 */
#include "game/worlds/Worlds_Nodes.h"

void qvl_Object_obj_sn_gift_strange_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_CreatePod(g, GameVar::connection_l, Worlds::kEuropa, 2, 2.25, "STRANGEMAN?", 7);
}
