#include "game/support/Game.h"

// Nothing to store.
void qvl_Object_obj_option_TEMPLATE_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    (void)g;
}
