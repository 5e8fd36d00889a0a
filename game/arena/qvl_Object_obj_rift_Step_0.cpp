#include "game/support/Game.h"

// The rift fades, grows to full size, its drift dies out, and it spins; it
// goes once it has faded away (60 steps).
void qvl_Object_obj_rift_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_alpha, g.Builtin(GameVar::image_alpha).Real() - 0.015);
    g.SetBuiltin(GameVar::image_xscale, g.Script(qvl_Script_scr_steptowards, g.Builtin(GameVar::image_xscale), 1, 0.05));
    g.SetBuiltin(GameVar::image_yscale, g.Script(qvl_Script_scr_steptowards, g.Builtin(GameVar::image_yscale), 1, 0.05));
    g.SetBuiltin(GameVar::speed, g.Builtin(GameVar::speed).Real() * 0.7);
    if (Game_LessEqual(g.Builtin(GameVar::image_alpha), 0)) g.Call(GameFn::instance_destroy);
    g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::image_angle).Real() + 3);
}
