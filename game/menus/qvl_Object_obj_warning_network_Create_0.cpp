#include "game/support/Game.h"

// The network warning: the pop-up with its text, its sound played once more.
void qvl_Object_obj_warning_network_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::event_inherited);
    g.Self(GameVar::myMessage) = "Internet connection not available. Progress can still be made, but may not be visible until you reconnect.";
    g.Call(GameFn::audio_play_sound, GameSnd::snd_17, 20, false);
}
