#include "game/support/Game.h"

// Drawn as an instance is by default, gray when another locked slot holds
// the character of its slot.
void qvl_Object_obj_selectbg_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Truth(g.Global(GameVar::sGray))) {
        const int32_t player = g.Var(g.Self(GameVar::parent), GameVar::actual_id).Int();
        const CCell characters = g.Global(GameVar::a_player_character_assignment);
        for (int32_t i = 0; i < 4; ++i)
            if (i != player && Game_Equal(characters.Read(i), characters.Read(player)) &&
                Game_Equal(g.Global(GameVar::a_players).Read(i), "LOCKED"))
                g.Call(GameFn::shader_set, GameShader::sh_grayscale);
    }
    g.Call(GameFn::draw_self);
    g.Call(GameFn::shader_reset);
}
