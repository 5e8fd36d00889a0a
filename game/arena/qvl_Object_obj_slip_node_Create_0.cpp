#include "game/arena/Arena_Node.h"

// A slip node: its floor tile shows the world's slippery tile.
void qvl_Object_obj_slip_node_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::o_temp) = Node::Create(g);
    const int32_t tile = g.Self(GameVar::o_temp).Int();
    g.SetBuiltinOf(tile, GameVar::sprite_index, g.Var(g.Global(GameVar::tileSet), GameVar::tileSlipy));
    g.SetBuiltinOf(tile, GameVar::image_index, 1);
}
