#include "game/support/Game.h"

// `scroll` runs 2 to 1798 and starts again at 2 when it reaches the depth;
// the tube turns a tenth of a degree a step and starts again at 0.1 when it
// reaches 360.
void qvl_Object_obj_effect_magmatic_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::scroll) += 2;
    if (Game_Equal(g.Self(GameVar::scroll).Real(), g.Self(GameVar::height).Real())) g.Self(GameVar::scroll) = 2;
    g.Self(GameVar::rotate) += 0.1;
    if (Game_GreaterEqual(g.Self(GameVar::rotate).Real(), 360)) g.Self(GameVar::rotate) = 0.1;
}
