#include "game/support/Game.h"

// On a rare level every backdrop is drawn multiplying the picture below by
// itself (source factor bm_zero, destination bm_dest_colour) and adding no
// colour of its own, until its frame restores the normal blend.
void qvl_Object_obj_effect_parent_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Truth(g.Global(GameVar::isRareLevel))) g.Call(GameFn::draw_set_blend_mode_ext, 1, 9);
}
