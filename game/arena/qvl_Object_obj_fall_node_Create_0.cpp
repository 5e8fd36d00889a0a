#include "game/arena/Arena_Node.h"

// A fall node: its floor tile shows the world's fall tile and sinks with it.
void qvl_Object_obj_fall_node_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::o_temp) = Node::Create(g);
    const CValue tile(g.Self(GameVar::o_temp));
    g.SetBuiltinOf(tile.Int(), GameVar::sprite_index, g.Var(g.Global(GameVar::tileSet), GameVar::tileFall));
    g.SetBuiltinOf(tile.Int(), GameVar::image_index, 0);
    g.SetVar(tile, GameVar::doesFall, 1);
}
