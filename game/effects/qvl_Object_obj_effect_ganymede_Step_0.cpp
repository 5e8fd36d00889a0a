/*
 * Each step runs the shared Effects_ScrollStep helper; the draw event slides the outer tube
 * segments by `scroll`, which Create starts at 0.
 */
#include "game/effects/Effects_Drums.h"

void qvl_Object_obj_effect_ganymede_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Effects_ScrollStep(g);
}
