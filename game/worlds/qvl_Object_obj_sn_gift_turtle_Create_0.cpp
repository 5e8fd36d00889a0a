/*
 * Sets up the TOP TURTLE pod by passing its settings to Worlds_CreatePod.
 */
#include "game/worlds/Worlds_Nodes.h"

void qvl_Object_obj_sn_gift_turtle_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_CreatePod(g, GameVar::connection_u, Worlds::kColony, 3.5, 2, "TOP TURTLE", 6);
}
