#include "game/worlds/Worlds_Nodes.h"

// A pointer is a world node; its children set where it stands and what it faces.
void qvl_Object_obj_pointer_parent_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
}
