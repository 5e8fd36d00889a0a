/*
 * Draws the menu background under every menu, with the layers chosen by the global LEVEL_STATE.
 * The lobby's waving strip and the slot emblems show in LOBBY, or in MAIN during a transition. The
 * two sliding pieces show in MAIN or during any transition. Only when roomPrevious is 1 does it
 * then draw either expanding rings, once the left title has arrived, or a full-view rectangle. A
 * per-instance phase, thing, rises 0.01 each draw and drives both waving strips.
 */
#include "game/support/Game.h"

#include <cmath>

namespace {

constexpr int kWhite = 16777215;

// A strip goes on while its tiles have not reached `edge`; a tile with no
// width (a missing or empty sprite) lays only the first.
bool MoreTiles(double next, double width, double edge) { return width > 0 && next < edge; }

}  // namespace

// Behind the menus: the lobby's backdrop, its waving top strip, the two
// pieces that slide apart as the camera moves down, each lobby slot's faint
// emblem, and after the intro the opening layer or its growing rings.
void qvl_Object_MENU_BG_CONTROL_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double wview = g.Builtin(GameVar::view_wview, 0).Real(), hview = g.Builtin(GameVar::view_hview, 0).Real();
    const double yview = g.Builtin(GameVar::view_yview, 0).Real(), wport = g.Builtin(GameVar::view_wport, 0).Real();
    const double hport = g.Builtin(GameVar::view_hport, 0).Real();
    g.Call(GameFn::draw_set_alpha, 1);
    g.Call(GameFn::draw_set_colour, g.Call(GameFn::make_colour_rgb, 39, 36, 96));
    // The fill runs from 45 below the first view height down to twice it, which is the lobby
    // screen below the main one.
    g.Call(GameFn::draw_rectangle, 0, hview + 45, wview, 2 * hview, false);
    g.Call(GameFn::draw_set_colour, kWhite);
    g.Call(GameFn::draw_set_alpha, 1);
    g.Self(GameVar::thing) += 0.01;
    const CValue thing = g.Self(GameVar::thing);

    const CValue state = g.Global(GameVar::LEVEL_STATE);
    // A transition value between 0 and 1, such as 0.5, truncates to 0 and does not count as a
    // transition.
    const bool transition = std::trunc(g.Global(GameVar::LEVEL_TRANSITION_STATE).Real()) > 0;
    const bool isMain = state.IsString() && Game_Equal(state, "MAIN");
    const bool lobby = state.IsString() && (Game_Equal(state, "LOBBY") || (isMain && transition));
    if (lobby) {
        const double w = g.Self(GameVar::tempWidth).Real();
        int i = 0;
        // The do-while always lays the first tile. With tempWidth 300 in a 1280-wide view, tiles
        // go at 0, 300, 600, 900 and 1200, and the strip stops because 1500 is not below 1280.
        do {
            g.Script(qvl_Script_draw_sprite_wave_ext, GameSpr::spr_195, 0, i * w, hport + 40, 0, 200, 4, thing, 1, 1,
                     kWhite, 1, 4);
            ++i;
        } while (MoreTiles(i * w, w, wview));
    }
    if (isMain || transition) {
        const CValue alpha = g.Builtin(GameVar::background_alpha, 0);
        // The pieces move apart by the view's vertical scroll: at yview 200 the left piece sits at
        // x -200 and the right one at wport + 200.
        g.Script(qvl_Script_draw_sprite_wave_ext, 194, 0, 0 - yview, hview + 8, 0, 503, 8, thing, 1, 1, kWhite, alpha,
                 2);
        g.Script(qvl_Script_draw_sprite_wave_ext, 196, 0, wport + yview, hview + 8, 0, 499, 8, thing, 1, 1, kWhite,
                 alpha, 2);
    }
    // These fields are written on every draw whatever the state, while the loop below works from
    // local copies of the same numbers.
    g.Self(GameVar::lobbyPadding) = 96;
    g.Self(GameVar::lobbyWidth) = 192;
    g.Self(GameVar::lobbyHeight) = 512;
    if (lobby && g.Call(GameFn::is_array, g.Global(GameVar::a_player_character_assignment)).Truth()) {
        const double padding = 96, width = 192, height = 512;
        for (g.Self(GameVar::it) = 0; Game_Less(g.Self(GameVar::it), 4); g.Self(GameVar::it) += 1) {
            const int32_t it = g.Self(GameVar::it).Int();
            // The four slots and their three gaps are centred. In a 1920-wide view the group spans
            // 1056, so slot it starts at 432 + 288·it, and the emblem centre cy comes to
            // 1.5·hview.
            g.Self(GameVar::x1) = wview / 2 - (3 * padding + 4 * width) / 2 + it * width + it * padding;
            g.Self(GameVar::y1) = 1.5 * hview - height / 2;
            const double cx = g.Self(GameVar::x1).Real() + width / 2, cy = g.Self(GameVar::y1).Real() + height / 2;
            const int32_t c = CValue(g.Global(GameVar::a_player_character_assignment).Read(it)).Int();
            const CValue bullet(g.Global(GameVar::charBulletMap).Read(c)), tail(g.Global(GameVar::charTailMap).Read(c));
            g.Call(GameFn::draw_sprite_ext, bullet, 2 * it + 1, cx, cy, 9, 9, 45, kWhite, 0.25);
            g.Call(GameFn::draw_sprite_ext, tail, 2 * it + 1, cx, cy, 9, 9, 45, kWhite, 0.25);
            g.Call(GameFn::draw_set_colour, kWhite);
        }
    }
    // Everything after this runs only when roomPrevious equals 1.
    if (!Game_Equal(g.Global(GameVar::roomPrevious), 1)) return;
    if (Game_Greater(g.Var(GameObj::obj_menu_title_left, GameVar::isArrived), 0.5)) {
        g.Self(GameVar::circleTime) += 25;
        g.Call(GameFn::draw_set_blend_mode_ext, 11, 4);
        g.Self(GameVar::ringSize) = 5;
        // The builtin write inside the loop runs once for each obj_PARENT_menu instance the loop
        // visits, setting image_angle to 0.
        for (CInstance* panel : g.With(GameObj::obj_PARENT_menu)) {
            (void)panel;
            g.SetBuiltin(GameVar::image_angle, 0);
        }
        const double px = g.BuiltinOf(61, GameVar::x).Real(), py = g.BuiltinOf(61, GameVar::y).Real();
        const CValue time = g.Self(GameVar::circleTime);
        // Ring it has radius circleTime^it and thickness circleTime^it minus circleTime^(it-1). At
        // circleTime 25, ring 1 is 25 wide with thickness 24, and ring 2 reaches 625.
        for (g.Self(GameVar::it) = 1; Game_LessEqual(g.Self(GameVar::it), g.Self(GameVar::ringSize));
             g.Self(GameVar::it) += 1) {
            const double it = g.Self(GameVar::it).Real();
            const double outer = g.Call(GameFn::power, time, it).Real();
            const double inner = g.Call(GameFn::power, time, it - 1).Real();
            g.Script(qvl_Script_draw_circle_curve, px, py, outer, 48, 0, 360, outer - inner, 1);
        }
        g.Call(GameFn::draw_set_blend_mode, 0);
    } else {
        g.Call(GameFn::draw_set_blend_mode_ext, 11, 4);
        g.Call(GameFn::draw_rectangle, g.Builtin(GameVar::view_xview, 0), yview, wview, hview, false);
        g.Call(GameFn::draw_set_blend_mode, 0);
    }
}
