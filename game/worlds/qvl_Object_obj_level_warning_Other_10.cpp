#include "game/worlds/Worlds_Warning.h"

using namespace Warning;

// A ring pulse from the middle of the screen in the banner's colour.
void qvl_Object_obj_level_warning_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue ring = g.Call(GameFn::instance_create, g.Builtin(GameVar::view_wport, 0).Real() / 2,
                               g.Builtin(GameVar::view_hport, 0).Real() / 2, kRing);
    g.SetVar(ring, GameVar::r, 0);
    g.SetVar(ring, GameVar::rInc, 10);
    g.SetVar(ring, GameVar::bones, 8);
    g.SetVar(ring, GameVar::angAdd, 360);
    g.SetVar(ring, GameVar::width, 10);
    g.SetVar(ring, GameVar::widthInc, 1);
    g.SetVar(ring, GameVar::outline, 1);
    g.SetVar(ring, GameVar::colour, g.Self(GameVar::drawColour));
}
