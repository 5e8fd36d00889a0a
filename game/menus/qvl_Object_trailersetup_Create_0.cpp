#include "game/support/Game.h"

// The trailer's controller: wave phase, a faint backdrop, no colour yet.
void qvl_Object_trailersetup_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::thing) = 0;
    g.SetBuiltin(GameVar::background_alpha, 0.3, 0);
    g.Self(GameVar::r) = 0;
    g.Self(GameVar::g) = 0;
    g.Self(GameVar::b) = 0;
}
