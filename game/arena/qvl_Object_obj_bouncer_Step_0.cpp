#include "game/arena/Arena_Squash.h"

// The bouncer springs back; it goes (without debris) once the round is
// decided.
void qvl_Object_obj_bouncer_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Squash::SpringBack(g);
    if (g.Call(GameFn::instance_exists, GameObj::WINNER).Truth()) g.Call(GameFn::instance_destroy);
}
