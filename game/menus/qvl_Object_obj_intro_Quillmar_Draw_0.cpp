#include "game/support/Game.h"

// The logo's two parts (the second turning slowly) and its waving banner,
// fading in over 200 frames.
void qvl_Object_obj_intro_Quillmar_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::thing) += 0.01;
    g.SetBuiltin(GameVar::image_alpha, g.Builtin(GameVar::image_alpha).Real() + 0.005);
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    const CValue alpha = g.Builtin(GameVar::image_alpha), thing = g.Self(GameVar::thing);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_201, 1, x, y - 96, 1, 1, 0, 16777215, alpha);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_201, 2, x + 32, y - 112, 2, 2, thing, 16777215, alpha);
    g.Call(GameFn::draw_set_font, GameFont::fnt_1);
    g.Script(qvl_Script_draw_sprite_wave_ext, 203, 0, x, y + 32, 0, 595, 4, thing, 1, 1, 16777215, alpha, 5);
}
