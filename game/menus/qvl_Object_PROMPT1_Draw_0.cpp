#include "game/support/Game.h"

// Two dark wavy silhouettes along the bottom edge of the view, one at each
// side.
void qvl_Object_PROMPT1_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::thing) += 0.01;
    const double left = g.Builtin(GameVar::view_xview, 0).Real();
    const double bottom = g.Builtin(GameVar::view_yview, 0).Real() + g.Builtin(GameVar::view_hview, 0).Real() + 8;
    const CValue phase = g.Self(GameVar::thing);
    g.Script(qvl_Script_draw_sprite_wave_ext, 194, 0, left, bottom, 0, 503, 8, phase, 1, 1, 4210752, 1, 2);
    g.Script(qvl_Script_draw_sprite_wave_ext, 196, 0, left + g.Builtin(GameVar::view_wport, 0).Real(), bottom, 0, 499,
             8, phase, 1, 1, 4210752, 1, 2);
}
