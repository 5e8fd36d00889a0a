/*
 * Runs the parent's Create first, then sets an empty name, caption x 0, unselected.
 */
#include "game/support/Game.h"

// The template tab: no caption.
void qvl_Object_obj_optGroup_TEMPLATE_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Self(GameVar::grpName) = "";
    g.Self(GameVar::xDraw) = 0;
    g.Self(GameVar::isSelected) = 0;
}
