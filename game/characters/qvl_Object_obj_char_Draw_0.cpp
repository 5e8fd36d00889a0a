/*
 * Prepares the display state on each step and draws the character. It takes the colour from
 * charColourMap by charSelect, clamps the recoil offsets, advances anim, floors the position and
 * sets the facing from the cannon. The body is drawn with playerState as its frame. The DEBUG view
 * uses only the colour, offsets and position, and returns before the facing is set.
 */
#include <cmath>

#include "Files/Function/Function_Maths.h"
#include "game/support/Game.h"

// Draws the character: the turning may-fire marker, then its body, offset
// by its recoil or nudge and by the drift of the node under it, mirrored to
// face its cannon and stretched while a speed bonus is on.  With DEBUG on, a
// debug view instead.
void qvl_Object_obj_char_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double eps = Math_GetEpsilon();
    g.Self(GameVar::c_temp) = g.Global(GameVar::charColourMap).Read(g.Self(GameVar::charSelect).Int());
    // Clamping to -16..16 turns an x_mock of 20 into 16; the body draws the offset at 1.25 times,
    // so at most 20 pixels off.
    g.Self(GameVar::x_mock) = g.Script(qvl_Script_scr_clamp, g.Self(GameVar::x_mock), -16, 16);
    g.Self(GameVar::y_mock) = g.Script(qvl_Script_scr_clamp, g.Self(GameVar::y_mock), -16, 16);
    g.Self(GameVar::anim) += 1;
    // Wrapping on reaching 360 keeps the marker's rotation between 0 and 359.
    if (g.Self(GameVar::anim).Real() - 360 >= -eps) g.Self(GameVar::anim) = 0;
    g.Self(GameVar::xTemp) = std::floor(g.Builtin(GameVar::x).Real());
    g.Self(GameVar::yTemp) = std::floor(g.Builtin(GameVar::y).Real());
    const double xTemp = g.Self(GameVar::xTemp).Real(), yTemp = g.Self(GameVar::yTemp).Real();
    const double xMock = g.Self(GameVar::x_mock).Real(), yMock = g.Self(GameVar::y_mock).Real();
    const CValue xScale(g.Self(GameVar::image_xscale_mock)), yScale(g.Self(GameVar::image_yscale_mock));
    if (Game_Greater(g.Global(GameVar::DEBUG), 0.5)) {
        g.Call(GameFn::draw_set_colour, 16777215);
        g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
        const int32_t slot = g.Self(GameVar::actual_id).Int();
        g.Call(GameFn::draw_text, xTemp - 24, yTemp - 24, g.Call(GameFn::string, g.Self(GameVar::actual_id)));
        g.Call(GameFn::draw_text, xTemp - 24, yTemp + 24,
               g.Call(GameFn::string, g.Global(GameVar::a_player_controller_assignment).Read(slot)));
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_15, 0, xTemp, yTemp, 1, 1, 0, g.Self(GameVar::c_temp), 1);
        g.Call(GameFn::draw_line_width_colour, xTemp, yTemp, xTemp + 5 * g.Builtin(GameVar::hspeed).Real(), yTemp, 3,
               255, 255);
        g.Call(GameFn::draw_line_width_colour, xTemp, yTemp, xTemp, yTemp + 5 * g.Builtin(GameVar::vspeed).Real(), 3,
               32768, 32768);
        return;
    }
    if (Game_Greater(g.Self(GameVar::can_shoot), 0.5))
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_46, 0, xTemp + xMock, yTemp + yMock, xScale, yScale,
               g.Self(GameVar::anim), g.Self(GameVar::c_temp), 0.6);
    const double cannon = g.Self(GameVar::cannon_direction).Real();
    // Any other angle, 720 included, leaves playerFacing as it was.
    if (std::fabs(cannon - 180) <= eps)
        g.Self(GameVar::playerFacing) = 1;
    else if (std::fabs(cannon) <= eps)
        g.Self(GameVar::playerFacing) = -1;
    g.Self(GameVar::xx) = 0;
    g.Self(GameVar::yy) = 0;
    const CValue target(g.Self(GameVar::target));
    // The drift applies only on a node with a target set, meaning target is not -4; it is the
    // character's position minus the target's xxx and yyy.
    if (g.Call(GameFn::instance_position, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_node).Real() >
            0.5 &&
        std::fabs(target.Real() + 4) > eps) {
        g.Self(GameVar::xx) = g.Builtin(GameVar::x).Real() - g.Var(target, GameVar::xxx).Real();
        g.Self(GameVar::yy) = g.Builtin(GameVar::y).Real() - g.Var(target, GameVar::yyy).Real();
    }
    // Any nonzero bonus adds 1 to the width and takes 1 from the height: facing 1 at scale 1 gives
    // 3 by 1 in place of 2 by 2.
    const double bonus = std::fabs(g.Self(GameVar::moveSpeedShootBonus).Real()) > eps ? 1 : 0;
    const double facing = g.Self(GameVar::playerFacing).Real();
    // playerState picks the frame, for example 3 after a bump; the body sits 6 pixels above the
    // floored position.
    g.Call(GameFn::draw_sprite_ext, g.Self(GameVar::tempSprite), g.Self(GameVar::playerState),
           xTemp + 1.25 * xMock + g.Self(GameVar::xx).Real(), yTemp + 1.25 * yMock - 6 + g.Self(GameVar::yy).Real(),
           facing * 2 * xScale.Real() + bonus, 2 * yScale.Real() - bonus, g.Self(GameVar::shakeAngle), 16777215, 1);
}
