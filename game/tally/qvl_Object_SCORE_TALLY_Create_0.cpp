#include "game/tally/Tally.h"

// A score panel for every taking-part slot, 160 apart down the screen
// whether or not the slots between take part, each laying its owned gems at
// once; the opening sound; the first counting tick in 60 steps.
void qvl_Object_SCORE_TALLY_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace Tally;
    for (int s = 0; s < 4; ++s) {
        if (!Game_Equal(g.Global(GameVar::a_players).Read(s), "LOCKED")) continue;
        const double y = g.Builtin(GameVar::view_hview, 0).Real() / 4 + 160 * s;
        g.Self(GameVar::oTemp) = g.Call(GameFn::instance_create, 192, y, kPanel);
        g.SetVar(g.Self(GameVar::oTemp), GameVar::playerID, s);
        for (CInstance* panel : g.With(g.Self(GameVar::oTemp))) {
            (void)panel;
            g.Call(GameFn::event_user, 0);
        }
    }
    g.Call(GameFn::audio_play_sound, GameSnd::snd_44, 19, false);
    g.SetBuiltin(GameVar::alarm, 60, 0);
    g.Self(GameVar::canSkip) = 1;
    g.Self(GameVar::done) = 0;
    g.Self(GameVar::doneCount2) = 0;
}
