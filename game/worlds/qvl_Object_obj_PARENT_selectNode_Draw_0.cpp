#include "game/worlds/Worlds_Nodes.h"

namespace {

// Badge frame: 2 gold (every level at the top grade), 1 silver (every level
// completed), 0 none.
double BadgeFrame(const CCell& gold, const CCell& silver)
{
    if (Game_GreaterEqual(gold.Real(), 1)) return 2;
    if (Game_GreaterEqual(silver.Real(), 1)) return 1;
    return 0;
}

}  // namespace

// The node on its backing disc, and for a pack past the tutorial its two
// completion badges (normal levels above, rare levels below).
void qvl_Object_obj_PARENT_selectNode_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Worlds_StateIs("MAIN")) return;
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    g.Call(GameFn::draw_set_alpha, g.Builtin(GameVar::image_alpha));
    g.Call(GameFn::draw_sprite, GameSpr::spr_108, 0, x, y);
    g.Call(GameFn::draw_set_alpha, 1);
    g.Call(GameFn::draw_self);
    if (Game_Equal(g.Self(GameVar::packN).Real(), 0) || g.Self(GameVar::isGift).Truth()) return;
    g.Self(GameVar::index) = BadgeFrame(g.Self(GameVar::completion1BPercentage), g.Self(GameVar::completion1APercentage));
    g.Call(GameFn::draw_sprite, GameSpr::spr_232, g.Self(GameVar::index), x + 48, y - 48);
    g.Self(GameVar::index) = BadgeFrame(g.Self(GameVar::completion2BPercentage), g.Self(GameVar::completion2APercentage));
    g.Call(GameFn::draw_sprite, GameSpr::spr_232, g.Self(GameVar::index), x + 48, y - 16);
}
