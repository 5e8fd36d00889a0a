#include "game/effects/Effects_Backdrop.h"

// The turning tube and the floor behind it (250 units wider to the right
// than the neptunian one), seen through a camera turned half a turn against
// the other backdrops; no alpha test.  (The scene ends with the floor: walls
// between z = -height and -bottom would have no extent here, since both are
// 1800.)
void qvl_Object_obj_effect_magmatic_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    Backdrop_Start(g, 0, CValue(Backdrop_ControllerAngle(g).Real() + 180));
    Backdrop_DrawTubeScene(g, g.Self(GameVar::tex2), 1000, 2500, 1250);
}
