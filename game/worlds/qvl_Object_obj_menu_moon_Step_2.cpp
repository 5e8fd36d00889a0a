/*
 * Advances the reveal held in winStage, which the Draw event reads to choose its easing. The ready
 * flag makes the winner set-up run on the first step only. Each countdown starts only once Draw's
 * easing has closed its halo's gap below 12, and each stage change also needs the stage before it,
 * so stages go from kHalo to kAnnounce to kImpact in that order and once each.
 */
#include "game/worlds/Worlds_MenuMoon.h"

using namespace MenuMoon;

// Once: the winner's slot and colour, and every other player who took part
// flung from near the middle of the view.  Then the two countdowns that open
// the announcement (once the big halo is within 12 of its goal) and the
// impact (once the small halo is).
void qvl_Object_obj_menu_moon_Step_2(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Truth(g.Self(GameVar::ready))) {
        g.Self(GameVar::ready) = 0;
        CCell i = g.Self(GameVar::i);
        // Checks all four slots. If several are marked as winners, the last one sets c_win and
        // win_id.
        for (i = 0; Game_Less(i, 4); i += 1) {
            const int slot = i.Int();
            if (Game_Equal(g.Global(GameVar::a_winners).Read(slot), 1)) {
                const int character = CValue(g.Global(GameVar::a_player_character_assignment).Read(slot)).Int();
                g.Self(GameVar::c_win) = g.Global(GameVar::charColourMap).Read(character);
                g.Self(GameVar::win_id) = slot;
            } else if (Game_Equal(g.Global(GameVar::a_players).Read(slot), "LOCKED")) {
                const double wview = g.Builtin(GameVar::view_wview, 0).Real();
                const double hview = g.Builtin(GameVar::view_hview, 0).Real();
                // irandom(96) gives 0 to 96, so the flung instance starts within 48 pixels either
                // side of half the view's size.
                const double x = wview / 2 - 48 + g.Call(GameFn::irandom, 96).Real();
                const double y = hview / 2 - 48 + g.Call(GameFn::irandom, 96).Real();
                g.Self(GameVar::temp) = g.Call(GameFn::instance_create, x, y, kWinChar);
                const CValue flung = g.Self(GameVar::temp);
                g.SetBuiltinOf(flung.Int(), GameVar::image_index, slot);
                // Directions 30 to 150 point upward, with 90 straight up.
                g.SetBuiltinOf(flung.Int(), GameVar::direction, g.Call(GameFn::irandom_range, 30, 150));
                g.SetBuiltinOf(flung.Int(), GameVar::speed, 5);
            }
        }
    }
    // Example: winRadius starts at 245 against 265, so the 24-step count begins once it passes
    // 253.
    if (Game_Less(g.Self(GameVar::winRadiusMax).Real() - g.Self(GameVar::winRadius).Real(), 12)) {
        g.Self(GameVar::winTimer) -= 1;
        if (Game_LessEqual(g.Self(GameVar::winTimer), 0) && Game_Equal(g.Self(GameVar::winStage), kHalo)) {
            g.Self(GameVar::winStage) = kAnnounce;
            g.Self(GameVar::temp) = g.Call(GameFn::instance_create, g.Builtin(GameVar::view_wview, 0).Real() / 2,
                                           g.Builtin(GameVar::view_hview, 0).Real() / 2, kWinAnnounce);
            g.SetBuiltinOf(CValue(g.Self(GameVar::temp)).Int(), GameVar::image_index, g.Self(GameVar::win_id));
        }
    }
    // winRadius2 grows from 0 toward 48 only during kAnnounce, so this count starts past 36 and
    // runs for 12 steps.
    if (Game_Less(g.Self(GameVar::winRadius2Max).Real() - g.Self(GameVar::winRadius2).Real(), 12)) {
        g.Self(GameVar::winTimer2) -= 1;
        if (Game_LessEqual(g.Self(GameVar::winTimer2), 0) && Game_Equal(g.Self(GameVar::winStage), kAnnounce)) {
            g.Self(GameVar::winStage) = kImpact;
            g.SetVar(kWindowControls, GameVar::shake_time, 1);
            g.SetVar(kWindowControls, GameVar::shake_count, 32);
            g.Call(GameFn::audio_play_sound, GameSnd::snd_45, 19, false);
            g.Call(GameFn::audio_play_sound, GameSnd::snd_46, 19, false);
            // Alarm 0 fires on the next step and then re-arms itself every 180 steps.
            g.SetBuiltin(GameVar::alarm, 1, 0);
        }
    }
}
