#include "game/support/Game.h"

// A losing player's character, flung from the centre by the moon (which gives
// it its slot as image_index and its motion): still frames, a random turn,
// half size, not yet burst.
void qvl_Object_obj_win_char_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.SetBuiltin(GameVar::image_angle, g.Call(GameFn::irandom, 360));
    g.SetBuiltin(GameVar::image_xscale, 0.5);
    g.SetBuiltin(GameVar::image_yscale, 0.5);
    g.Self(GameVar::emerged) = 0;
}
