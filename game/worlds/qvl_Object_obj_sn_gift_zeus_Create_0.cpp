/*
 * Sets up the FLAMINGLER pod by passing its settings to Worlds_CreatePod.
 */
#include "game/worlds/Worlds_Nodes.h"

void qvl_Object_obj_sn_gift_zeus_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_CreatePod(g, GameVar::connection_u, Worlds::kSSA, 2.5, 5, "FLAMINGLER", 9);
}
