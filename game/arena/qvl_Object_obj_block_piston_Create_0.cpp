#include "game/support/Game.h"

// A piston: a door in the floor (its own floor tile), lowered and unarmed.
void qvl_Object_obj_block_piston_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::instance_create, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_backfield);
    g.Self(GameVar::image_xscale_mock) = 1;
    g.Self(GameVar::image_yscale_mock) = 1;
    g.SetBuiltin(GameVar::sprite_index, g.Var(g.Global(GameVar::tileSet), GameVar::tileDoor));
    g.SetBuiltin(GameVar::image_speed, 0);
    g.Self(GameVar::toggle) = 0;
    g.Self(GameVar::countdown) = 0;
    g.Self(GameVar::countdownMax) = 60;
}
