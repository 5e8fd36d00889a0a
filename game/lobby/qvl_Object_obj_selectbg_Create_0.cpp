#include "game/support/Game.h"

// A join slot's backdrop: one of the three variants, eight times its size,
// a frame every 20 steps.
void qvl_Object_obj_selectbg_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::sprite_index, g.Call(GameFn::choose, GameSpr::spr_214, GameSpr::spr_215, GameSpr::spr_216));
    g.SetBuiltin(GameVar::image_speed, 0.05);
    g.SetBuiltin(GameVar::image_xscale, 8);
    g.SetBuiltin(GameVar::image_yscale, 8);
}
