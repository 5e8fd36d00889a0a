#include "game/support/Game.h"

// The death marker: with three or more players the slot is marked as the
// round's last standing (once); a column of light in the player's colour
// from the rising character up to the top of the room, the marks at the
// spot, a glow fading in, the character at double size rising a pixel a
// frame, and the pad's rumble dying down to nothing.
void qvl_Object_obj_deathChar_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::c_temp) = CValue(g.Self(GameVar::c));
    const CValue colour(g.Self(GameVar::c_temp));
    g.Call(GameFn::draw_set_colour, colour);
    g.Call(GameFn::draw_set_alpha, 0.25);
    const int32_t slot = g.Self(GameVar::actual_id).Int();
    if (g.Self(GameVar::can_do).Int() > 0 && Game_Greater(g.Global(GameVar::gPlayerCount).Real() - 2, 0)) {
        g.Self(GameVar::can_do) = 0;
        g.Global(GameVar::isLast).Write(slot) = 1;
    }
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    const double width = g.Builtin(GameVar::sprite_width).Real() * g.Builtin(GameVar::image_xscale).Real();
    g.Call(GameFn::draw_rectangle, x - width / 4, y, x + width / 4, 0, false);
    g.Call(GameFn::draw_rectangle, x - width / 8, y, x + width / 8, 0, false);
    const CValue ox(g.Self(GameVar::originalX)), oy(g.Self(GameVar::originalY));
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_27, 0, ox, oy, 1, 1, 0, colour, 0.25);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_20, 0, ox, oy, 1, 1, 0, 16777215, 1);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_154, 0, x, y, 1, 1, 0, colour, g.Self(GameVar::temp_alpha));
    const CValue character(g.Global(GameVar::a_player_character_assignment).Read(slot));
    g.Call(GameFn::draw_sprite_ext, g.Global(GameVar::charSpriteMap).Read(character.Int()), 1, x, y, 2, 2, 0, 16777215,
           1);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_20, 2, ox, oy, 1, 1, 0, colour, 0.75);
    const CValue power(g.Self(GameVar::shake_power));
    g.Call(GameFn::gamepad_set_vibration, g.Global(GameVar::a_player_controller_assignment).Read(slot), power, power);
    g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::image_angle).Real() + 5);
    g.SetBuiltin(GameVar::y, y - 1);
    g.Self(GameVar::temp_alpha) = g.Script(qvl_Script_scr_steptowards, g.Self(GameVar::temp_alpha), 0.25, 0.001);
    g.Self(GameVar::shake_power) = g.Script(qvl_Script_scr_steptowards, g.Self(GameVar::shake_power), 0, 0.005);
}
