#include "game/support/Game.h"

// The console's one "Settings" tab, shown at the start.
void qvl_Object_obj_optGroup_general_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Self(GameVar::grpName) = "Settings";
    g.Self(GameVar::xDraw) = 0;
    g.Self(GameVar::isSelected) = 1;
}
