/*
 * Sets up Ganymede from entry 7 of the shared world pack table.
 */
#include "game/worlds/Worlds_Nodes.h"

void qvl_Object_obj_sn_pack_ganymede_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_CreatePack(g, Worlds::kWorldPacks[7]);
}
