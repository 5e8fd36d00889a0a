#include "game/support/Game.h"

// Leaving the intro silences it and tells the menu room where the player
// comes from.
void qvl_Object_PROMPT1_Other_5(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::audio_stop_all);
    g.Global(GameVar::roomPrevious) = 1;
}
