#include "game/support/Game.h"

// The marker and its angle written beside it.
void qvl_Object_obj_leadingBullet_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_self);
    g.Call(GameFn::draw_text, g.Builtin(GameVar::x).Real() - 8, g.Builtin(GameVar::y).Real() - 12,
           g.Call(GameFn::string, g.Builtin(GameVar::image_angle)));
}
