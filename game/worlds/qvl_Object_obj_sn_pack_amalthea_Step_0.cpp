#include "game/worlds/Worlds_Nodes.h"

// The unlock goals first, so that the node's own check sees a new unlock in
// the same step.
void qvl_Object_obj_sn_pack_amalthea_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_GoalRule(g);
    g.Call(GameFn::action_inherited);
}
