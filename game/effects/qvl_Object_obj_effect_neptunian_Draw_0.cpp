#include "game/effects/Effects_Backdrop.h"

// The turning tube and the floor behind it; the floor's corners mix the
// view's corner and the tube's size.
void qvl_Object_obj_effect_neptunian_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    Backdrop_AlphaTest(g, 0);
    Backdrop_Start(g, 0, Backdrop_ControllerAngle(g));
    Backdrop_DrawTubeScene(g, g.Self(GameVar::tex1), 1000, 2800, 1000);
}
