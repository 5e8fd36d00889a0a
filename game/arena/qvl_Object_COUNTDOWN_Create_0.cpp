#include "game/support/Game.h"

// The count before a round: 3, 2, 1, driven by the looping countdown
// timeline; `counter` times the blinking of the name labels.
void qvl_Object_COUNTDOWN_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::countdown_number) = 3;
    g.Self(GameVar::counter) = 90;
    g.Call(GameFn::action_timeline_set, 0, 0, 0, 1);
}
