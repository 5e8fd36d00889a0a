#include "game/effects/Effects_Backdrop.h"

// The turning tube and the floor behind it, seen through a camera turned
// half a turn against the other backdrops.  (The scene ends with the floor:
// walls between z = -height and -bottom would have no extent here, since
// both are 1800.)
void qvl_Object_obj_effect_magmatic_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    Backdrop_Start(g, 0, CValue(Backdrop_ControllerAngle(g).Real() + 180));
    const CValue colour = g.Self(GameVar::c_blend);
    Backdrop_Fog(g, 1, colour, 1000, 2500);
    Backdrop_DrawTube(g, g.Self(GameVar::tex2));
    const double x = g.Self(GameVar::_x).Real(), y = g.Self(GameVar::_y).Real();
    const double z = -g.Self(GameVar::height).Real();
    g.Call(GameFn::d3d_draw_floor, x - 1000, y - 1000, z, g.Self(GameVar::_w).Real() + 1250,
           g.Self(GameVar::_h).Real() + 1000, z, -1, 1, 1);
    Backdrop_Finish(g, colour, 1000, 2500);
}
