#include "game/support/Game.h"

// A slot's marker: still frames, a random turn, six victory phrases of which
// it keeps one, drawn at 0.6 of its size.
void qvl_Object_obj_menu_player_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_speed, 0);
    g.Self(GameVar::player_id) = 0;
    g.Self(GameVar::did_win) = 0;
    g.SetBuiltin(GameVar::image_angle, g.Call(GameFn::irandom, 360));
    static const char* const kPhrases[6] = {"VICTORY!",     "WINNER!",     "THE BEST!",
                                            "DIDN'T LOSE!", "NUMERO UNO!", "NUMBER ONE!"};
    for (int p = 0; p < 6; ++p) g.Self(GameVar::a_winStrings).Write(p) = kPhrases[p];
    const int pick = g.Call(GameFn::irandom, 5).Int();
    g.Self(GameVar::winString) = g.Self(GameVar::a_winStrings).Read(pick);
    g.SetBuiltin(GameVar::image_xscale, 0.6);
    g.SetBuiltin(GameVar::image_yscale, 0.6);
}
