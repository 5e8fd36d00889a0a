/*
 * Draws the bullet rotated to its heading. In debug mode it draws the heading sprite, with a red
 * line for the horizontal speed and a green line for the vertical speed, each five times its
 * component. Otherwise it draws two faint glows (2x and 1x), then the character's bullet sprite
 * and the current tail frame at double scale.
 */
#include "game/support/Game.h"

// The character's bullet and tail over a faint glow; in debug mode the
// heading sprite and the two speed components as lines instead.
void qvl_Object_obj_bullet_menu_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y), dir = g.Builtin(GameVar::direction);
    // The debug branch returns early, so the normal sprites never draw over the debug view.
    if (Game_Truth(g.Global(GameVar::DEBUG))) {
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_71, 0, x, y, 1, 1, dir, g.Builtin(GameVar::image_blend), 1);
        g.Call(GameFn::draw_set_colour, 255);
        // At hspeed 4 the red line runs 20 pixels right of the bullet.
        g.Call(GameFn::draw_line_width, x, y, x.Real() + 5 * g.Builtin(GameVar::hspeed).Real(), y, 3);
        g.Call(GameFn::draw_set_colour, 32768);
        g.Call(GameFn::draw_line_width, x, y, x, y.Real() + 5 * g.Builtin(GameVar::vspeed).Real(), 3);
        return;
    }
    // myId is fixed at creation, so both maps give the same character's art every frame.
    const int32_t id = g.Self(GameVar::myId).Int();
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_78, 0, x, y, 2, 2, dir, 16777215, 0.15);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_78, 0, x, y, 1, 1, dir, 16777215, 0.15);
    g.Call(GameFn::draw_sprite_ext, g.Global(GameVar::charBulletMap).Read(id), 0, x, y, 2, 2, dir, 16777215, 1);
    // tail_anim is a fractional frame that the step advances and wraps.
    g.Call(GameFn::draw_sprite_ext, g.Global(GameVar::charTailMap).Read(id), g.Self(GameVar::tail_anim), x, y, 2, 2,
           dir, 16777215, 1);
}
