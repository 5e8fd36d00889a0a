#include "game/support/Game.h"

// A fade to black: transparent at first, 0.05 more opaque per drawn frame; the
// creator sets the room to go to (and a smaller step for a slower fade).
void qvl_Object_obj_fade_black_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::alpha) = 0;
    g.Self(GameVar::colour) = 0;
    g.Self(GameVar::target) = 0;
    g.Self(GameVar::increment) = 0.05;
}
