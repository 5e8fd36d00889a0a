/*
 * Builds this pointer with Worlds_CreatePointer, passing 3.25, Amalthea and SSB.
 */
#include "game/worlds/Worlds_Nodes.h"

void qvl_Object_obj_sn_pack_amalthea_pointer_r_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_CreatePointer(g, 3.25, Worlds::kAmalthea, Worlds::kSSB);
}
