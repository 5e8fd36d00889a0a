#include "game/support/Game.h"

// A gem at rest at double size, no halo yet and nowhere to fly.
void qvl_Object_obj_gem_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_xscale, 2);
    g.SetBuiltin(GameVar::image_yscale, 2);
    g.Self(GameVar::isFalling) = 0;
    g.Self(GameVar::flicker) = 1;
    g.Self(GameVar::myPower) = 0;
    g.Self(GameVar::flyTime) = 0;
    g.Self(GameVar::transferTime) = 0;
    g.Self(GameVar::absorbState) = 0;
    g.Self(GameVar::target) = -4;
    g.Self(GameVar::a) = 0;
    g.Self(GameVar::aInc) = 2;
    g.Self(GameVar::b) = 8;
}
