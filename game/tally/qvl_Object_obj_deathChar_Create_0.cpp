#include "game/support/Game.h"

// The death marker where a character went once the round was decided: the
// pad rumbles at the set strength, the spot is kept, the last-standing mark
// is still to be made.
void qvl_Object_obj_deathChar_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::temp_alpha) = 0;
    g.Self(GameVar::shake_power) = CValue(g.Global(GameVar::gRumbleStrength));
    g.Self(GameVar::originalX) = g.Builtin(GameVar::x);
    g.Self(GameVar::originalY) = g.Builtin(GameVar::y);
    g.Self(GameVar::can_do) = 1;
}
