#include "game/effects/Effects_Drums.h"

// The colony's drums: the inner one wears background 31, the sleeve around it
// background 32.
void qvl_Object_obj_effect_shrek_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    Effects_DrumsCreate(g, 31, 32);
}
