/*
 * Draws the count before a round. Each frame it dims view 0 with a grey wash at alpha 0.25, draws
 * each character's name above that character, and draws countdown_number in white in the centre of
 * the view. This event also lowers counter by 1 each time it runs, and the name blinking is timed
 * from that counter.
 */
#include "game/support/Game.h"

// The view dimmed, each character's name above it (blinking off in the last
// 30 frames of `counter`), and the count in the middle of the view.
void qvl_Object_COUNTDOWN_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int kCentre = 1, kMiddle = 1;
    const double vx = g.Builtin(GameVar::view_xview, 0).Real(), vy = g.Builtin(GameVar::view_yview, 0).Real();
    const double vw = g.Builtin(GameVar::view_wview, 0).Real(), vh = g.Builtin(GameVar::view_hview, 0).Real();
    g.Call(GameFn::draw_set_colour, g.Call(GameFn::make_colour_rgb, 96, 96, 96));
    g.Call(GameFn::draw_set_alpha, 0.25);
    g.Call(GameFn::draw_rectangle, vx, vy, vx + vw, vy + vh, false);
    // Alpha goes back to 1 so the names and the number are drawn opaque.
    g.Call(GameFn::draw_set_alpha, 1);
    g.Self(GameVar::counter) -= 1;
    g.Call(GameFn::draw_set_font, GameFont::fnt_3);
    const int32_t counter = g.Self(GameVar::counter).Int();
    // In the last 30 frames the names hide at 30, 27, 24, 21, 18 and 15; below 15 only even
    // multiples of 3 hide (12, 6, 0), so the blinking thins out.
    const bool hidden = counter <= 30 && counter % 3 == 0 && (counter % 2 == 0 || counter >= 15);
    if (!hidden) {
        // Inside the loop, Self refers to each character, so actual_id, x, y and r, g, b are that
        // character's values.
        for (CInstance* c : g.With(GameObj::obj_char)) {
            (void)c;
            const int32_t choice =
                RValue_ToInt32(&g.Global(GameVar::a_player_character_assignment).Read(g.Self(GameVar::actual_id).Int()));
            const CValue name = g.Call(GameFn::string_upper, g.Global(GameVar::charNameMap).Read(choice));
            g.Script(qvl_Script_scr_textoutline, g.Builtin(GameVar::x), g.Builtin(GameVar::y).Real() - 48, kCentre,
                     kMiddle, name, 2, g.Self(GameVar::r), g.Self(GameVar::g), g.Self(GameVar::b));
        }
    }
    g.Call(GameFn::draw_set_colour, g.Call(GameFn::make_colour_rgb, 255, 255, 255));
    g.Call(GameFn::draw_set_font, GameFont::fnt_0);
    g.Call(GameFn::draw_set_halign, kCentre);
    g.Call(GameFn::draw_set_valign, kMiddle);
    g.Call(GameFn::draw_text, vx + vw / 2, vy + vh / 2, g.Self(GameVar::countdown_number));
}
