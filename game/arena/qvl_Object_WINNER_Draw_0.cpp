/*
 * Draws and animates the round-result banner in the winner's colour each frame. It has three
 * phases. While pre_show is set, two bars grow from the top and bottom of the view towards the
 * middle. Then a full centre bar is drawn. When countdown_number is 0, the bar splits into two
 * strips that move apart. A confirm clears can_restart and jumps straight to the split phase, and
 * the split phase creates the score tally. Drawing comes before the updates, so each change is
 * seen in the next frame.
 */
#include "game/characters/Lan_Messages.h"
#include "game/support/Game.h"

// The winner banner in the winner's colour: closing in from top and bottom,
// shown, then (once a player confirms) splitting and leaving while the
// score tally takes over; in the middle the winner's spinning badge and
// character, or "TIE ?!".  A LAN host's confirm goes to its clients.
void qvl_Object_WINNER_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    // 13 is the Return keycode, and 32769 is GameMaker's first gamepad face button.
    constexpr int kReturn = 13, kGpFace1 = 32769;
    const double vx = g.Builtin(GameVar::view_xview, 0).Real(), vy = g.Builtin(GameVar::view_yview, 0).Real();
    const double vw = g.Builtin(GameVar::view_wview, 0).Real(), vh = g.Builtin(GameVar::view_hview, 0).Real();
    g.Call(GameFn::draw_set_alpha, 0.5);
    g.Call(GameFn::draw_set_colour, g.Var(GameObj::CONTROLLER, GameVar::winner_c));
    if (Game_Equal(g.Self(GameVar::countdown_number), 0)) {
        // The strip positions are offsets from the view's left edge, and each strip is
        // text_banner_offset wide, drawn outwards from its edge.
        const double left = vx + g.Self(GameVar::text_banner_left_x).Real();
        const double right = vx + g.Self(GameVar::text_banner_right_x).Real();
        const double width = g.Self(GameVar::text_banner_offset).Real();
        g.Call(GameFn::draw_rectangle, left - width, vy, left, vy + vh, false);
        g.Call(GameFn::draw_rectangle, right, vy, right + width, vy + vh, false);
    } else if (Game_Truth(g.Self(GameVar::pre_show))) {
        // The bars span the middle quarter of the view; with vw 800 they run from x 300 to 500.
        g.Call(GameFn::draw_rectangle, vx + 3 * vw / 8, vy, vx + 5 * vw / 8, vy + g.Self(GameVar::text_banner_top_y).Real(),
               false);
        g.Call(GameFn::draw_rectangle, vx + 3 * vw / 8, vy + g.Self(GameVar::text_banner_bottom_y).Real(), vx + 5 * vw / 8,
               vy + vh, false);
    } else {
        g.Call(GameFn::draw_rectangle, vx + 3 * vw / 8, vy, vx + 5 * vw / 8, vy + vh, false);
    }
    g.Self(GameVar::angle) += g.Self(GameVar::angle_speed);
    const double cx = vx + vw / 2, cy = vy + g.Self(GameVar::text_spinner_y).Real();
    // On a tie, only outlined text is shown; otherwise frame w of spr_18 spins faintly (alpha 0.2,
    // 16777215 being white) behind the winner's character sprite at frame 3, scaled 4 times.
    if (Game_Truth(g.Self(GameVar::tie))) {
        g.Script(qvl_Script_scr_textoutline, cx, cy, 1, 1, "TIE ?!", 3, 255, 255, 255);
    } else {
        const CValue w = g.Var(GameObj::CONTROLLER, GameVar::winner);
        const CValue scale(g.Self(GameVar::text_spinner_scale));
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_18, w, cx, cy, scale, scale, g.Self(GameVar::angle), 16777215,
               0.2);
        // w is used as a player slot here, which is reached only when the round is not a tie.
        const CValue choice(g.Global(GameVar::a_player_character_assignment).Read(w.Int()));
        g.Call(GameFn::draw_sprite_ext, g.Global(GameVar::charSpriteMap).Read(choice.Int()), 3, cx, cy, 4, 4, 0,
               16777215, 1);
    }
    // can_restart allows a single confirm; clearing all three flags skips the rest of pre_show and
    // starts the split at once.
    if (Game_Truth(g.Self(GameVar::can_restart)) &&
        (g.Call(GameFn::keyboard_check_pressed, kReturn).Truth() ||
         g.Script(qvl_Script_scr_checkAllControllers, kGpFace1).Truth())) {
        g.Self(GameVar::countdown_number) = 0;
        g.Self(GameVar::pre_show) = 0;
        g.Self(GameVar::can_restart) = 0;
        // A LAN host tells its clients, whose banners then hand over to
        // their tallies too (SERVER_ROOM_CHANGE "TALLY", reliable).
        if (Game_Truth(g.Global(GameVar::gServer))) {
            Lan::SendToClients(g, true, [&](const CValue& buffer) {
                Lan::Write(g, buffer, Lan::kU8, Lan::Kind(g, GameVar::SERVER_ROOM_CHANGE));
                Lan::Write(g, buffer, Lan::kString, "TALLY");
            });
        }
    }
    // speedP is read before it doubles; the spinner scale grows 0.01, 0.02, 0.04 and so on from
    // 0.05, reaching its cap of 1 after about 7 frames.
    const double speedP = g.Self(GameVar::text_scroll_speed_p).Real();
    if (Game_Less(g.Self(GameVar::angle_speed), 5))
        g.Self(GameVar::angle_speed) += speedP / 1000;
    else
        g.Self(GameVar::angle_speed) = 5;
    if (Game_Less(g.Self(GameVar::text_spinner_scale), 1))
        g.Self(GameVar::text_spinner_scale) += speedP / 100;
    else
        g.Self(GameVar::text_spinner_scale) = 1;
    // Doubling each frame closes the bars fast: the steps 2, 4, 8 and so on bring top_y to 510 by
    // the 8th frame, so with vh 600 pre_show ends there.
    g.Self(GameVar::text_scroll_speed_p) = speedP * 2;
    if (Game_Truth(g.Self(GameVar::pre_show))) {
        const double step = g.Self(GameVar::text_scroll_speed_p).Real();
        g.Self(GameVar::text_banner_top_y) += step;
        g.Self(GameVar::text_banner_bottom_y) -= step;
        if (Game_GreaterEqual(g.Self(GameVar::text_banner_top_y).Real(), vh / 2)) g.Self(GameVar::pre_show) = 0;
    }
    // The instance_exists check keeps the tally to one instance, created at (0, 4000).
    if (Game_Less(g.Self(GameVar::countdown_number), 1) &&
        !g.Call(GameFn::instance_exists, GameObj::SCORE_TALLY).Truth())
        g.Call(GameFn::instance_create, 0, 4000, GameObj::SCORE_TALLY);
    // In the split phase, text_scroll_speed grows 1.5 times each frame (1, 1.5, 2.25 and so on),
    // so the spinner rises and the strips part faster and faster.
    if (Game_LessEqual(g.Self(GameVar::countdown_number), 0)) {
        const double speed = g.Self(GameVar::text_scroll_speed).Real();
        g.Self(GameVar::text_spinner_y) -= speed;
        g.Self(GameVar::text_banner_left_x) -= speed;
        g.Self(GameVar::text_banner_right_x) += speed;
        g.Self(GameVar::text_banner_offset) -= speed / 2;
        g.Self(GameVar::text_scroll_speed) = speed * 1.5;
        g.Self(GameVar::angle_speed) += g.Self(GameVar::text_scroll_speed).Real() / 2;
    }
}
