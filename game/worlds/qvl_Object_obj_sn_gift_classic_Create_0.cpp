/*
 * Sets up the RHEA pod by passing its settings to Worlds_CreatePod.
 */
#include "game/worlds/Worlds_Nodes.h"

void qvl_Object_obj_sn_gift_classic_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_CreatePod(g, GameVar::connection_r, Worlds::kHegemon, 1, 4.5, "RHEA", 8);
}
