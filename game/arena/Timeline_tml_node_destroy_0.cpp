#include "game/support/Game.h"

// Does nothing (nothing starts this timeline).
void Timeline_tml_node_destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
}
