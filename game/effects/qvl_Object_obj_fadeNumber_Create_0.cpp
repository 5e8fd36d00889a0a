#include "game/support/Game.h"

// No number to show until the creator gives one.
void qvl_Object_obj_fadeNumber_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::value) = -1;
}
