/*
 * Builds this pointer with Worlds_CreatePointer, passing 2.75, Amalthea and Colony.
 */
#include "game/worlds/Worlds_Nodes.h"

void qvl_Object_obj_sn_pack_amalthea_pointer_l_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_CreatePointer(g, 2.75, Worlds::kAmalthea, Worlds::kColony);
}
