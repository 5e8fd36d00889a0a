#include "game/support/Game.h"

// The shaft's offset: 2 units a step, back to 2 when it reaches the box's
// depth, so that the draw event sees 2 to 1598.
void qvl_Object_obj_effect_spacestation_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::scroll) += 2;
    if (Game_Equal(g.Self(GameVar::scroll).Real(), g.Self(GameVar::height).Real())) g.Self(GameVar::scroll) = 2;
}
