#include "game/support/Game.h"

#include <string>

// "+" and the number, white with a black outline, centred, at the pop-up's
// alpha; nothing while it has no number.
void qvl_Object_obj_fadeNumber_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_NotEqual(g.Self(GameVar::value), -1)) return;
    g.Call(GameFn::draw_set_alpha, g.Builtin(GameVar::image_alpha));
    g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
    const std::string text = std::string("+") + g.Call(GameFn::string, g.Self(GameVar::value)).Text();
    g.Script(qvl_Script_scr_textoutline, g.Builtin(GameVar::x), g.Builtin(GameVar::y), 1, 1, text.c_str(), 2, 255, 255,
             255);
    g.Call(GameFn::draw_set_alpha, 1);
}
