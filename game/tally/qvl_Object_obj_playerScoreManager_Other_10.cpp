#include "game/tally/Tally.h"

// The points the slot owned before this round, each a still gem on its last
// appearing frame, at most one short of the winning score (the last place is
// for the winner); a gem won as last standing keeps its own sprite.
void qvl_Object_obj_playerScoreManager_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace Tally;
    const int32_t slot = g.Self(GameVar::playerID).Int();
    g.Self(GameVar::previousScore) = CValue(g.Global(GameVar::score_table_hold).Read(slot));
    g.Self(GameVar::currentCount) = 1;
    const double lastOwned = g.Global(GameVar::win_score).Real() - 1;
    while (Game_LessEqual(g.Self(GameVar::currentCount),
                          g.Call(GameFn::min, lastOwned, g.Self(GameVar::previousScore)))) {
        const double x = g.Builtin(GameVar::x).Real() + kPitch * g.Self(GameVar::currentCount).Real();
        g.Self(GameVar::oTemp) = g.Call(GameFn::instance_create, x, g.Builtin(GameVar::y), kGem);
        const CValue gem(g.Self(GameVar::oTemp));
        g.SetBuiltinOf(gem.Int(), GameVar::image_speed, 0);
        g.SetBuiltinOf(gem.Int(), GameVar::image_index, 6);
        g.SetVar(gem, GameVar::parent, g.Builtin(GameVar::id));
        const int32_t number = g.Call(GameFn::min, lastOwned, g.Self(GameVar::currentCount)).Int();
        if (Game_Equal(g.Global(GameVar::gemTypeArray).Read(slot, number), 2))
            g.SetBuiltinOf(gem.Int(), GameVar::sprite_index, kRoundWinSprite);
        g.Self(GameVar::currentCount) += 1;
    }
}
