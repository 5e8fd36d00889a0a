#include "game/tally/Tally.h"

// The match-winner check: a slot at the winning score wins when it was the
// round's last player standing, or in any case with two players or fewer.
// Every winner is marked and gets a fade to the victory room.
void qvl_Object_SCORE_TALLY_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace Tally;
    g.Self(GameVar::test) = 0;
    const int32_t players = g.Global(GameVar::NUM_PLAYERS).Int();
    for (int s = 0; s < players; ++s) {
        const bool reached = Game_GreaterEqual(g.Global(GameVar::score_table).Read(s), g.Global(GameVar::win_score));
        const bool last = Game_Truth(g.Global(GameVar::isLast).Read(s));
        if (reached && (last || Game_LessEqual(g.Global(GameVar::gPlayerCount), 2))) {
            g.Self(GameVar::test) = 1;
            g.Global(GameVar::a_winners).Write(s) = 1;
            g.Self(GameVar::o_temp) = g.Call(GameFn::instance_create, 0, 0, kFadeBlack);
            g.SetVar(g.Self(GameVar::o_temp), GameVar::target, kVictoryRoom);
        }
    }
}
