#include "game/support/Game.h"
#include "game/victory/Victory.h"

using namespace Victory;

// The announcement turns back a degree a step, fades in slowly towards 0.2
// and grows to full size within a few steps.  Return, or the first face
// button on any pad, leaves the victory room: a fade to black of 40 drawn
// frames into the menu room.  Every press makes a fade of its own.
void qvl_Object_obj_win_announce_char_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int kReturn = 13, kFace1 = 32769;
    g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::image_angle).Real() - 1);
    g.SetBuiltin(GameVar::image_alpha, g.Call(GameFn::lerp, g.Builtin(GameVar::image_alpha), 0.2, 0.005));
    g.SetBuiltin(GameVar::image_xscale, g.Call(GameFn::lerp, g.Builtin(GameVar::image_xscale), 1, 0.5));
    g.SetBuiltin(GameVar::image_yscale, g.Call(GameFn::lerp, g.Builtin(GameVar::image_yscale), 1, 0.5));
    if (g.Call(GameFn::keyboard_check_pressed, kReturn).Truth() ||
        g.Script(qvl_Script_scr_checkAllControllers, kFace1).Truth()) {
        g.Self(GameVar::o_temp) = g.Call(GameFn::instance_create, 0, 0, kFadeBlack);
        g.SetVar(g.Self(GameVar::o_temp), GameVar::target, kMenuRoom);
        g.Global(GameVar::roomPrevious) = kVictoryRoom;
        g.SetVar(g.Self(GameVar::o_temp), GameVar::increment, 0.025);
    }
}
