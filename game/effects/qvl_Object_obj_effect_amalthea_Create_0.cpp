#include "game/effects/Effects_Drums.h"

// Amalthea's drums: the outer one wears background 32, the inner one 33.
void qvl_Object_obj_effect_amalthea_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    Effects_DrumsCreate(g, 32, 33);
}
