#include "game/worlds/Worlds_Nodes.h"

using namespace Worlds;

// A click on a shown node turns and slides the moon so that the node (a
// pointer: the node it leads to) comes under the cursor, which takes the
// clicked node as its target.
void qvl_Object_obj_PARENT_selectNode_Mouse_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Worlds_StateIs("SELECT") || !g.Builtin(GameVar::visible).Truth() ||
        !Game_GreaterEqual(g.Var(kSelector, GameVar::canClick).Real(), 1))
        return;
    const CValue from = g.Var(kSelector, GameVar::target);
    const CValue to = Game_Equal(g.Self(GameVar::target), kNoone) ? g.Builtin(GameVar::id) : CValue(g.Self(GameVar::target));
    double fromNumber = 0, fromLayer = 0;
    if (!Game_Equal(from, kNoone)) {
        fromNumber = g.Var(from, GameVar::nodeNumber).Real();
        fromLayer = g.Var(from, GameVar::nodeLayer).Real();
    }
    const double turn = (g.Var(to, GameVar::nodeNumber).Real() - fromNumber) * 60;
    const double slide = (g.Var(to, GameVar::nodeLayer).Real() - fromLayer) * 256;
    g.SetVar(kMoon, GameVar::selectAngle, g.Var(kMoon, GameVar::selectAngle).Real() - turn);
    g.SetVar(kMoon, GameVar::yGoal, g.Var(kMoon, GameVar::yGoal).Real() - slide);
    g.SetVar(kSelector, GameVar::target, g.Builtin(GameVar::id));
}
