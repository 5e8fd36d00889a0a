#include "game/worlds/Worlds_Nodes.h"

using namespace Worlds;

// Ganymede has no goals of its own: it may be unlocked, locally and per
// player slot, exactly when Space Station Beta may.
void qvl_Object_obj_sn_pack_ganymede_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    if (!Worlds_StateIs("SELECT")) return;
    const int32_t pack = g.Self(GameVar::packN).Int();
    const int32_t beta = g.Var(kSSB, GameVar::packN).Int();
    if (Game_Equal(g.Global(GameVar::localCanUnlock).Read(beta), "1")) g.Global(GameVar::localCanUnlock).Write(pack) = "1";
    for (int i = 0; i < 4; ++i)
        g.Global(GameVar::a_can_unlock).Write(i, pack) = Game_Truth(g.Global(GameVar::a_can_unlock).Read(i, beta)) ? 1 : 0;
}
