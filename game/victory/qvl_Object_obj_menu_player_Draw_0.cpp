#include "game/support/Game.h"

// The marker, and once it has reached the line its phrase 48 pixels above it,
// centred, white with a black outline of one pixel.
void qvl_Object_obj_menu_player_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_self);
    if (Game_Truth(g.Self(GameVar::did_win)))
        g.Script(qvl_Script_scr_textoutline, g.Builtin(GameVar::x), g.Builtin(GameVar::y).Real() - 48, 1, 1,
                 g.Self(GameVar::winString), 1, 255, 255, 255);
}
