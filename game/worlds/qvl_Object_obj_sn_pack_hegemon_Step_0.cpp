#include "game/worlds/Worlds_Nodes.h"

// The node's own check, then the four goals; `unlocked` keeps the last
// player slot's outcome between steps.
void qvl_Object_obj_sn_pack_hegemon_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    Worlds_GoalRule(g, true);
}
