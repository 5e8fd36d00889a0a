#include "game/effects/Effects_Backdrop.h"

// The backdrop draws nothing itself (its rings draw themselves): it keeps the
// parent's rare-level blend in its draw and leaves the draw state plain.
void qvl_Object_obj_effect_hegemon_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    Backdrop_AlphaTest(g, 0);
    g.Call(GameFn::draw_set_blend_mode, 0);  // bm_normal
}
