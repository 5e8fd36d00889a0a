#include "game/support/Game.h"

// Two soft glows at the exact position, then the tail (animated) and the
// body of the owner's character at whole pixels and twice the squash
// factors; in debug mode the plain bullet sprite and the two speed
// components as lines (red across, green down) instead.
void qvl_Object_obj_bullet_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int kWhite = 16777215, kRed = 255, kGreen = 32768;
    g.Call(GameFn::draw_set_colour, kWhite);
    g.Call(GameFn::draw_set_alpha, 1);
    g.Call(GameFn::draw_set_blend_mode, 0);
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y), direction = g.Builtin(GameVar::direction);
    if (Game_Greater(g.Global(GameVar::DEBUG), 0.5)) {
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_71, 0, x, y, 1, 1, direction, g.Builtin(GameVar::image_blend), 1);
        g.Call(GameFn::draw_line_width_colour, x, y, x.Real() + 5 * g.Builtin(GameVar::hspeed).Real(), y, 3, kRed,
               kRed);
        g.Call(GameFn::draw_line_width_colour, x, y, x, y.Real() + 5 * g.Builtin(GameVar::vspeed).Real(), 3, kGreen,
               kGreen);
        return;
    }
    const CValue roundX = g.Call(GameFn::round, x), roundY = g.Call(GameFn::round, y);
    const double sx = 2 * g.Self(GameVar::image_xscale_mock).Real(), sy = 2 * g.Self(GameVar::image_yscale_mock).Real();
    const int32_t character = g.Self(GameVar::charSelect).Int();
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_78, 0, x, y, 2, 2, direction, kWhite, 0.15);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_78, 0, x, y, 1, 1, direction, kWhite, 0.15);
    g.Call(GameFn::draw_sprite_ext, g.Global(GameVar::charTailMap).Read(character),
           g.Call(GameFn::floor, g.Self(GameVar::tail_anim)), roundX, roundY, sx, sy, direction, kWhite, 1);
    g.Call(GameFn::draw_sprite_ext, g.Global(GameVar::charBulletMap).Read(character), 1, roundX, roundY, sx, sy,
           direction, kWhite, 1);
}
