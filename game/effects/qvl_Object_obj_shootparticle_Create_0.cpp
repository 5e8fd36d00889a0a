#include "game/support/Game.h"

// The muzzle flash drifts off at speed 2, animating at half a frame a step,
// without spin; `target` is for its creator.
void qvl_Object_obj_shootparticle_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::rotSpeed) = 0;
    g.SetBuiltin(GameVar::speed, 2);
    g.SetBuiltin(GameVar::image_speed, 0.5);
    g.Self(GameVar::target) = -4;
}
