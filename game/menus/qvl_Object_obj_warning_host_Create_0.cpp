#include "game/support/Game.h"

// A joined copy's host has gone: the pop-up with its text; the keyboard
// closes it too.
void qvl_Object_obj_warning_host_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::event_inherited);
    g.Self(GameVar::myMessage) = "The host has left the game.";
    g.Self(GameVar::myPrompt) = "< Press ENTER or             to continue >";
}
