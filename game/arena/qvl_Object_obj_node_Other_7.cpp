#include "game/support/Game.h"

// The crumble has run its course: a crumbling sound (unless one still
// plays) and the node goes.
void qvl_Object_obj_node_Other_7(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!g.Call(GameFn::audio_is_playing, GameSnd::snd_20).Truth())
        g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_20, 15, 0, 0.1);
    g.Call(GameFn::action_kill_object);
}
