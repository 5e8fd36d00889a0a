#include "game/worlds/Worlds_Nodes.h"

// In place of the node's step: a pod keeps its place around the moon, eases
// its airlock (5 % a step) and its panel text (20 % a step) towards their
// goals, and shakes by 8 pixels a step while it is being opened.
void qvl_Object_obj_sn_gift_parent_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_PlaceOnMoon(g);
    g.Self(GameVar::airlock_y) = g.Call(GameFn::lerp, g.Self(GameVar::airlock_y), g.Self(GameVar::airlock_y_goal), 0.05);
    g.Self(GameVar::textHeight) = g.Call(GameFn::lerp, g.Self(GameVar::textHeight), g.Self(GameVar::textHeightGoal), 0.2);
    if (!g.Self(GameVar::shakeTime).Truth()) return;
    g.Self(GameVar::shakeToggle) = 1 - g.Self(GameVar::shakeToggle).Real();
    g.Self(GameVar::shakeOffset) += Game_Equal(g.Self(GameVar::shakeToggle).Real(), 1) ? 8 : -8;
}
