#include "game/arena/Arena_Node.h"

// An ordinary node: its floor tile, drift and colour phases, half opaque.
void qvl_Object_obj_node_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Node::Create(g);
    g.SetBuiltin(GameVar::image_alpha, 0.5);
}
