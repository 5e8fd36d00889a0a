#include "game/support/Game.h"

// The "Audio" tab, its caption 192 pixels to the right.
void qvl_Object_obj_optGroup_audio_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::action_inherited);
    g.Self(GameVar::grpName) = "Audio";
    g.Self(GameVar::xDraw) = 192;
    g.Self(GameVar::isSelected) = 0;
}
