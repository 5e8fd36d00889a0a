#include "game/support/Game.h"

// The skeleton row edits no setting: its value is a text naming none.
void qvl_Object_obj_option_TEMPLATE_Step_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::value) = "global.__";
}
