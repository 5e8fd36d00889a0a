/*
 * Runs the shared pod step for this pod, passing the Europa node.
 */
#include "game/worlds/Worlds_Nodes.h"

void qvl_Object_obj_sn_gift_strange_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_PodStep(g, Worlds::kEuropa);
}
