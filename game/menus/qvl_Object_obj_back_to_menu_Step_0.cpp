#include "game/support/Game.h"

#include <cmath>

// Bobs the label; Escape, Enter, or a pad's face button 2 or Start fades to
// the main menu room and sends the label off to the left, faster every step.
void qvl_Object_obj_back_to_menu_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::hspeed, g.Builtin(GameVar::hspeed).Real() * 1.2);
    g.Self(GameVar::t) += g.Self(GameVar::increment);
    g.Self(GameVar::shifty) = g.Self(GameVar::amplitude).Real() * std::sin(g.Self(GameVar::t).Real());
    g.Self(GameVar::yy) += g.Builtin(GameVar::vspeed);
    g.Self(GameVar::yyy) = g.Self(GameVar::yy).Real() + g.Self(GameVar::shifty).Real();
    if (g.Call(GameFn::keyboard_check_pressed, 27).Truth() || g.Call(GameFn::keyboard_check_pressed, 13).Truth() ||
        g.Script(qvl_Script_scr_checkAllControllers, 32770).Truth() ||
        g.Script(qvl_Script_scr_checkAllControllers, 32778).Truth()) {
        g.Self(GameVar::o_temp) = g.Call(GameFn::instance_create, 0, 0, GameObj::obj_fade_black);
        g.SetVar(g.Self(GameVar::o_temp), GameVar::target, 2);
        g.SetBuiltin(GameVar::hspeed, -1);
    }
}
