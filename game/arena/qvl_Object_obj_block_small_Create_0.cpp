#include "game/support/Game.h"

// A small block: a block in the world's brick sprite.
void qvl_Object_obj_block_small_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::event_inherited);
    g.SetBuiltin(GameVar::sprite_index, g.Var(g.Global(GameVar::tileSet), GameVar::tileBrick));
    g.SetBuiltin(GameVar::image_index, g.Call(GameFn::irandom_range, 0, g.Builtin(GameVar::image_number)));
}
