#include "game/support/Game.h"

namespace {
constexpr double kWhite = 16777215;
}

// A white burst is half transparent, whenever it became white; a coloured
// one keeps the alpha its creator gave it.
void qvl_Object_obj_shootexplosion_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Equal(g.Builtin(GameVar::image_blend).Real(), kWhite)) g.SetBuiltin(GameVar::image_alpha, 0.5);
}
