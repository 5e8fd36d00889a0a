#include "game/worlds/Worlds_Warning.h"

// A ring pulse from the middle of the screen in the banner's colour.
void qvl_Object_obj_level_warning_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Worlds_MakeRing(g, g.Builtin(GameVar::view_wport, 0).Real() / 2, g.Builtin(GameVar::view_hport, 0).Real() / 2, 0,
                    10, 10, 1, g.Self(GameVar::drawColour));
}
