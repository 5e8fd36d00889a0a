#include "game/support/Game.h"

// Lowers a running count by one (nothing starts this timeline).
void Timeline_tml_wintime_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_NotEqual(g.Self(GameVar::countdown_number), 0)) g.Self(GameVar::countdown_number) -= 1;
}
