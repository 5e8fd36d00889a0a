#include "game/tally/Tally.h"

// The round-win award on every panel.
void qvl_Object_SCORE_TALLY_Alarm_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    for (CInstance* panel : g.With(Tally::kPanel)) {
        (void)panel;
        g.Call(GameFn::event_user, 2);
    }
}
