#include "game/worlds/Worlds_Nodes.h"

using namespace Worlds;

// After the node's own step: the pointer fades in while the cursor rests on
// the node it belongs to, out otherwise, and turns to face its target node.
void qvl_Object_obj_pointer_parent_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    const double alpha = g.Builtin(GameVar::image_alpha).Real();
    const bool resting = Game_Equal(g.Var(kSelector, GameVar::target), g.Self(GameVar::target2));
    g.SetBuiltin(GameVar::image_alpha, alpha + ((resting ? 1.0 : 0.0) - alpha) * 0.15);
    const CValue faced = g.Self(GameVar::target);
    g.SetBuiltin(GameVar::image_angle,
                 g.Call(GameFn::point_direction, g.Builtin(GameVar::x), g.Builtin(GameVar::y),
                        g.BuiltinOf(Game_Target(faced), GameVar::x), g.BuiltinOf(Game_Target(faced), GameVar::y)));
}
