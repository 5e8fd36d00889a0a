/*
 * Each frame adds 0.01 to the wave phase and takes 0.01 from the backdrop's vertical speed, so
 * after 100 frames it is 1 lower. Sprites 194 and 196 are then drawn waved by that phase, 8 pixels
 * below the view, one at its left edge and one a port width across.
 */
#include "game/support/Game.h"

// The backdrop scrolls up ever faster under the menu's two waving pieces.
void qvl_Object_trailersetup_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::thing) += 0.01;
    g.SetBuiltin(GameVar::background_vspeed, g.Builtin(GameVar::background_vspeed, 0).Real() - 0.01, 0);
    const double xview = g.Builtin(GameVar::view_xview, 0).Real(), yview = g.Builtin(GameVar::view_yview, 0).Real();
    const double bottom = yview + g.Builtin(GameVar::view_hview, 0).Real() + 8;
    const CValue thing = g.Self(GameVar::thing);
    g.Script(qvl_Script_draw_sprite_wave_ext, 194, 0, xview, bottom, 0, 503, 8, thing, 1, 1, 16777215, 1, 2);
    g.Script(qvl_Script_draw_sprite_wave_ext, 196, 0, xview + g.Builtin(GameVar::view_wport, 0).Real(), bottom, 0,
             499, 8, thing, 1, 1, 16777215, 1, 2);
}
