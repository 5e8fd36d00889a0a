#include "game/worlds/Worlds_Nodes.h"

// The node's own check first; an unlock the goals allow shows a step later.
void qvl_Object_obj_sn_pack_SSA_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    Worlds_GoalRule(g);
}
