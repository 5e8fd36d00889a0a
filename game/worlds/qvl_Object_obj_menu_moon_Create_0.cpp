#include "game/worlds/Worlds_MenuMoon.h"

using namespace MenuMoon;

// The reveal starts in its first stage: the halo behind the big moon at 245
// of 265, no small halo, no beam, the winner not yet known (slot 0, white).
void qvl_Object_obj_menu_moon_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::win_id) = 0;
    g.Self(GameVar::i) = 0;
    g.Self(GameVar::thing) = 0;
    g.Self(GameVar::tempWidth) = g.Call(GameFn::sprite_get_width, GameSpr::spr_195);
    g.Self(GameVar::c_win) = kWhite;
    g.Self(GameVar::ready) = 1;
    g.Self(GameVar::winRadius) = 245;
    g.Self(GameVar::winRadiusMax) = 265;
    g.Self(GameVar::winTimer) = 24;
    g.Self(GameVar::winRadius2) = 0;
    g.Self(GameVar::winRadius2Max) = 48;
    g.Self(GameVar::winTimer2) = 12;
    g.Self(GameVar::winWidth) = 0;
    g.Self(GameVar::winWidthMax) = 24;
    g.Self(GameVar::winStage) = kHalo;
}
