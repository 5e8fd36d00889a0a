#include "game/support/Game.h"

// Starts the calling character's move towards the node in `temp` (or, with
// `temp` noone, towards the target it already has): the direction first, so
// that the speed turns with it, then the speed on the chosen axis.  The two
// squash arguments are accepted and not used.
RValue* qvl_Script_scr_movesteps(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const double direction = g.Arg(0).Real();
    g.SetBuiltin(GameVar::direction, direction);
    g.Self(GameVar::playerState) = 1;
    g.Self(GameVar::is_travelling) = 1;
    const CValue temp(g.Self(GameVar::temp));
    if (Game_NotEqual(temp, -4)) {
        g.Self(GameVar::target_x) = g.BuiltinOf(Game_Target(temp), GameVar::x);
        g.Self(GameVar::target_y) = g.BuiltinOf(Game_Target(temp), GameVar::y);
    }
    const double speed = g.Self(GameVar::movespeed).Real() + g.Self(GameVar::movespeedShootBonus).Real();
    g.Self(GameVar::movespeedFinal) = speed;
    if (Game_Equal(direction, 0))
        g.SetBuiltin(GameVar::hspeed, speed);
    else if (Game_Equal(direction, 90))
        g.SetBuiltin(GameVar::vspeed, -speed);
    else if (Game_Equal(direction, 180))
        g.SetBuiltin(GameVar::hspeed, -speed);
    else if (Game_Equal(direction, 270))
        g.SetBuiltin(GameVar::vspeed, speed);
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_33, 5, 0, 0.5);
    return g.Return();
}
