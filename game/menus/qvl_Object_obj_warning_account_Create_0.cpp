#include "game/support/Game.h"

// The account warning: the pop-up with its text, its sound played once more.
void qvl_Object_obj_warning_account_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::event_inherited);
    g.Self(GameVar::myMessage) = "No host account. Progress and achievements will not be saved.";
    g.Call(GameFn::audio_play_sound, GameSnd::snd_17, 20, false);
}
