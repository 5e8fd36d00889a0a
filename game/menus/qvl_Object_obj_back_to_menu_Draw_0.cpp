#include "game/support/Game.h"

// White outlined "< BACK", centred at the label's bobbing height (its placed
// y counts twice: yyy already holds it).
void qvl_Object_obj_back_to_menu_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
    g.Script(qvl_Script_scr_textoutline, g.Builtin(GameVar::x),
             g.Builtin(GameVar::y).Real() + g.Self(GameVar::yyy).Real(), 1, 1, "< BACK", 1, 255, 255, 255);
}
