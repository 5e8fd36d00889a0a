#include "game/tally/Tally.h"

// One counting tick: every panel lays one more gem of the round's points or
// reports that it has none left.  The tick sounds while any panel lays one;
// the first tick with nothing left completes the count, and the tick after
// it hands over to the award 4 steps later.
void qvl_Object_SCORE_TALLY_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace Tally;
    if (Game_Truth(g.Self(GameVar::done)))
        g.SetBuiltin(GameVar::alarm, 4, 1);
    else
        g.SetBuiltin(GameVar::alarm, 30, 0);
    g.Self(GameVar::doneCount) = 0;
    for (CInstance* panel : g.With(kPanel)) {
        (void)panel;
        g.Call(GameFn::event_user, 1);
    }
    g.Self(GameVar::playerCount) = 0;
    for (int s = 0; s < 4; ++s)
        if (Game_Equal(g.Global(GameVar::a_players).Read(s), "LOCKED")) g.Self(GameVar::playerCount) += 1;
    if (Game_Less(g.Self(GameVar::doneCount), g.Self(GameVar::playerCount)))
        g.Call(GameFn::audio_play_sound, GameSnd::snd_26, 18, false);
    else
        g.Self(GameVar::done) = 1;
}
