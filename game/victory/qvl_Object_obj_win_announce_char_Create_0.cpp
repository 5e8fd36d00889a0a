#include "game/support/Game.h"

// The winner's announcement, made by the moon with the winning slot as
// image_index: still frames, a random turn, invisible, three quarters of its
// size.
void qvl_Object_obj_win_announce_char_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.SetBuiltin(GameVar::image_angle, g.Call(GameFn::irandom, 360));
    g.SetBuiltin(GameVar::image_alpha, 0);
    g.SetBuiltin(GameVar::image_xscale, 0.75);
    g.SetBuiltin(GameVar::image_yscale, 0.75);
}
