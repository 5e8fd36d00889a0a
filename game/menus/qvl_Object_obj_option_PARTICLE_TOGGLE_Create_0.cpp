#include "game/menus/OptionsScreen.h"

// The "Particles" row: an on/off flag for particle effects (PARTICLE_TOGGLE).
void qvl_Object_obj_option_PARTICLE_TOGGLE_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_RowCreate(g, "BOOL", "Particles");
}
