#include "game/tally/Tally.h"

// One gem of the round's points, or word to the tally that none is left.
// Points beyond the winning score share the last place; with more than two
// players a gem there shakes and drops off, since only the last player
// standing may fill it.
void qvl_Object_obj_playerScoreManager_Other_11(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace Tally;
    const int32_t slot = g.Self(GameVar::playerID).Int();
    if (!Game_LessEqual(g.Self(GameVar::currentCount), g.Global(GameVar::score_table).Read(slot))) {
        g.SetVar(kScoreTally, GameVar::doneCount, g.Var(kScoreTally, GameVar::doneCount).Real() + 1);
        return;
    }
    const double x0 = g.Builtin(GameVar::x).Real();
    const double lastPlace = x0 + kPitch * g.Global(GameVar::win_score).Real();
    const double x = g.Call(GameFn::min, x0 + kPitch * g.Self(GameVar::currentCount).Real(), lastPlace).Real();
    g.Self(GameVar::oTemp) = g.Call(GameFn::instance_create, x, g.Builtin(GameVar::y), kGem);
    g.Self(GameVar::currentCount) += 1;
    const CValue gem(g.Self(GameVar::oTemp));
    g.SetVar(gem, GameVar::parent, g.Builtin(GameVar::id));
    if (Game_Equal(g.BuiltinOf(gem.Int(), GameVar::x), lastPlace) && Game_Greater(g.Global(GameVar::gPlayerCount), 2)) {
        g.SetBuiltinOf(gem.Int(), GameVar::alarm, 10, 0);
        g.SetVar(gem, GameVar::isFalling, 1);
        g.SetBuiltinOf(gem.Int(), GameVar::x, g.BuiltinOf(gem.Int(), GameVar::x).Real() + 2);
    }
}
