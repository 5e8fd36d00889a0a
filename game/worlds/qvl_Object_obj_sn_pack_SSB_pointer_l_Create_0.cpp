/*
 * Builds this pointer with Worlds_CreatePointer, passing 3.75, SSB and Amalthea.
 */
#include "game/worlds/Worlds_Nodes.h"

void qvl_Object_obj_sn_pack_SSB_pointer_l_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_CreatePointer(g, 3.75, Worlds::kSSB, Worlds::kAmalthea);
}
