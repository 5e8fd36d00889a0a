#include "game/support/Game.h"

// A warning opens with its sound, drawn fully transparent until its first
// step; its prompt leaves a gap for the pad's A button.
void qvl_Object_obj_parent_warning_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::myMessage) = "";
    g.Self(GameVar::myPrompt) = "< Press             to continue >";
    g.Call(GameFn::audio_play_sound, GameSnd::snd_17, 20, false);
    g.Self(GameVar::as) = 1;
}
