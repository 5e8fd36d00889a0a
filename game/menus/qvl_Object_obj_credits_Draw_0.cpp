#include "game/support/Game.h"

namespace {

constexpr int kWhite = 16777215;

// Heading, one empty line, its names; blocks two empty lines apart.
constexpr const char* kCredits =
    "CORVANE###ORIGINAL PROTOTYPE BY##NELL ASHCROFT###CREATED BY##ODRAN VEY#MIRELLE CASK###MUSIC BY##TAMSIN ROOK";

}  // namespace

// The credits: the top picture, the waving picture under it, the text, the
// waving borders along the top and bottom edges and the corner ornaments.
void qvl_Object_obj_credits_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::draw_set_halign, 1);
    g.Call(GameFn::draw_set_valign, 1);
    g.Call(GameFn::draw_set_font, GameFont::fnt_8);
    g.Call(GameFn::draw_set_alpha, 1);
    g.Call(GameFn::draw_set_colour, kWhite);
    const double wview = g.Builtin(GameVar::view_wview, 0).Real(), hview = g.Builtin(GameVar::view_hview, 0).Real();
    const double wport = g.Builtin(GameVar::view_wport, 0).Real(), hport = g.Builtin(GameVar::view_hport, 0).Real();
    g.Self(GameVar::xx) = wview / 2;
    g.Self(GameVar::yy) = g.Self(GameVar::textOffset);
    const double xx = g.Self(GameVar::xx).Real(), yy = g.Self(GameVar::yy).Real();
    g.Call(GameFn::draw_sprite, GameSpr::spr_201, 1, xx, yy);
    const CValue thing = g.Self(GameVar::thing);
    g.Script(qvl_Script_draw_sprite_wave_ext, 203, 0, xx, yy + 96, 0, 595, 4, thing, 1, 1, kWhite,
             g.Builtin(GameVar::image_alpha), 5);
    g.Call(GameFn::draw_text, xx, yy + 382, kCredits);
    g.Self(GameVar::thing) += 0.005;
    const CValue phase = g.Self(GameVar::thing);

    // Border pairs until they span the view; a tile with no width lays one pair.
    g.Self(GameVar::tempWidth) = g.Call(GameFn::sprite_get_width, GameSpr::spr_195);
    const double w = g.Self(GameVar::tempWidth).Real();
    g.Self(GameVar::ii) = 0;
    do {
        const double at = g.Self(GameVar::ii).Real() * w;
        g.Script(qvl_Script_draw_sprite_wave_ext, 195, 0, at, hport, 0, 200, 4, phase, 1, 1, kWhite, 1, 4);
        g.Script(qvl_Script_draw_sprite_wave_ext, 195, 0, wview - at, 0, 0, 200, 4, phase, -1, -1, kWhite, 1, 4);
        g.Self(GameVar::ii) += 1;
    } while (w > 0 && Game_Less(g.Self(GameVar::ii).Real() * w, wview));

    const CValue alpha = g.Builtin(GameVar::background_alpha, 0);
    g.Script(qvl_Script_draw_sprite_wave_ext, 194, 0, 0, hview + 8, 0, 503, 8, phase, 1, 1, kWhite, alpha, 2);
    g.Script(qvl_Script_draw_sprite_wave_ext, 196, 0, wport, hview + 8, 0, 499, 8, phase, 1, 1, kWhite, alpha, 2);
    g.Script(qvl_Script_draw_sprite_wave_ext, 194, 0, wview, -8, 0, 503, 8, phase, -1, -1, kWhite, alpha, 2);
    g.Script(qvl_Script_draw_sprite_wave_ext, 196, 0, 0, -8, 0, 499, 8, phase, -1, -1, kWhite, alpha, 2);
}
