/*
 * Runs the shared pod step for this pod, passing the SSA node.
 */
#include "game/worlds/Worlds_Nodes.h"

void qvl_Object_obj_sn_gift_zeus_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_PodStep(g, Worlds::kSSA);
}
