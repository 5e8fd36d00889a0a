#include "game/support/Game.h"

// The count is over: the characters may shoot, the screen shakes, and a
// shield on the arena sounds.
void qvl_Object_COUNTDOWN_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Global(GameVar::gShootingEnabled) = 1;
    g.SetVar(GameObj::CONTROLLER, GameVar::shake_time, 1);
    g.SetVar(GameObj::CONTROLLER, GameVar::shake_count, 8);
    if (g.Call(GameFn::instance_exists, GameObj::obj_shield).Truth())
        g.Call(GameFn::audio_play_sound, GameSnd::snd_41, 17, false);
}
