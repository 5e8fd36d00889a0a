#include "game/support/Game.h"

// A particle starts white, not yet tinted, on the frame its creator picks,
// without decay; none are made while the debug overlay is on.
void qvl_Object_obj_particle_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::r) = 255;
    g.Self(GameVar::g) = 255;
    g.Self(GameVar::b) = 255;
    g.Self(GameVar::colourSet) = 0;
    g.SetBuiltin(GameVar::image_speed, 0);
    g.Self(GameVar::decay) = 0;
    if (Game_Truth(g.Global(GameVar::DEBUG))) g.Call(GameFn::instance_destroy);
}
