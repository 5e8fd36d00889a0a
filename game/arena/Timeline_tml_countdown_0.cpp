#include "game/support/Game.h"

// Each count begins with its sound.
void Timeline_tml_countdown_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_14, 15, false);
}
