#include "game/menus/OptionsScreen.h"

// The skeleton row: no label and no type (it shows its highlight but no value),
// owned by the first template tab.
void qvl_Object_obj_option_TEMPLATE_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    Options_RowCreate(g, "", "");
    g.Self(GameVar::optParent) = g.Call(GameFn::instance_find, OptionsScreen::kGroupTemplate, 0);
}
