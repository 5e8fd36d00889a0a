#include "game/support/Game.h"

// A block: drawn in front by its y, its floor tile, popping in enlarged,
// not falling, in the world's block sprite at a random frame.
void qvl_Object_obj_block_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::depth, -g.Builtin(GameVar::y).Real());
    g.Self(GameVar::myFloor) =
        g.Call(GameFn::instance_create, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_backfield);
    g.Self(GameVar::image_xscale_mock) = 1.25;
    g.Self(GameVar::image_yscale_mock) = 1.25;
    g.Self(GameVar::willFall) = 0;
    g.Self(GameVar::falling) = 0;
    g.Self(GameVar::myHeight) = 0;
    g.Self(GameVar::myHeightAcc) = 0;
    g.SetBuiltin(GameVar::alarm, -1, 0);
    g.SetBuiltin(GameVar::sprite_index, g.Var(g.Global(GameVar::tileSet), GameVar::tileBlock));
    g.Self(GameVar::isBorder) = 0;
    g.SetBuiltin(GameVar::image_speed, 0);
    g.SetBuiltin(GameVar::image_index, g.Call(GameFn::irandom_range, 0, g.Builtin(GameVar::image_number)));
    g.Self(GameVar::tex1) = g.Call(GameFn::background_get_texture, GameBack::bg_23);
    g.Self(GameVar::tex3) = g.Call(GameFn::background_get_texture, GameBack::bg_25);
    g.Self(GameVar::tex2) = g.Call(GameFn::background_get_texture, GameBack::bg_27);
}
