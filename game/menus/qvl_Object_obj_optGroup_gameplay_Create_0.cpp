#include "game/support/Game.h"

// The "Gameplay" tab, its caption 312 pixels to the right.
void qvl_Object_obj_optGroup_gameplay_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Self(GameVar::grpName) = "Gameplay";
    g.Self(GameVar::xDraw) = 312;
    g.Self(GameVar::isSelected) = 0;
}
