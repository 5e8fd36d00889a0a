#include "game/support/Game.h"

// A corner bouncer at rest in the frame the builder gives it.
void qvl_Object_obj_bouncer_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.Self(GameVar::image_xscale_mock) = 1;
    g.Self(GameVar::image_yscale_mock) = 1;
}
