#include "game/support/Game.h"

// The count goes down; at 0 the round starts with its two sounds and the
// countdown goes.
void Timeline_tml_countdown_1(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::countdown_number) -= 1;
    if (!Game_Equal(g.Self(GameVar::countdown_number), 0)) return;
    g.Call(GameFn::audio_play_sound, GameSnd::snd_30, 15, false);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_29, 16, false);
    g.Call(GameFn::instance_destroy);
}
