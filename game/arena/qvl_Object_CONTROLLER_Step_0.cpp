/*
 * Runs the stage controller's logic once per step. It eases both screen shake offsets back towards
 * 0 and counts the player slots that read "LOCKED", ending the match when no slot or one slot is
 * locked. It runs the screen shake while the shake option is on. Once a win is flagged or no
 * character is left, it counts the round down to the winner display, through Decide. Last, it sets
 * view 0 from the zoom values and the shake offsets. Decide uses the controller's winTimer and
 * sets the global is_over, which stops the did_win path from calling it again.
 */
#include "game/support/Game.h"

namespace {

bool Exists(CGameCode& g, int object) { return g.Call(GameFn::instance_exists, object).Truth(); }

// Counts the decided round up to the winner display; gives the display
// once the timer has run up.
CValue Decide(CGameCode& g)
{
    // Each call below the limit adds 1 and returns -4 (GameMaker's noone); with winTimer 0 and
    // winTimerMax 3, three calls return -4 and the fourth creates the display.
    if (Game_Less(g.Self(GameVar::winTimer), g.Self(GameVar::winTimerMax))) {
        g.Self(GameVar::winTimer) += 1;
        return CValue(-4);
    }
    // The display is created at (-64, -64), up and to the left of the room origin.
    const CValue winner = g.Call(GameFn::instance_create, -64, -64, GameObj::WINNER);
    g.Global(GameVar::is_over) = 1;
    return winner;
}

// Moves a shake offset one pixel back towards 0.
void Settle(CCell offset)
{
    if (Game_Greater(offset, 0))
        offset -= 1;
    else if (Game_Less(offset, 0))
        offset += 1;
}

}  // namespace

// Every step of a stage: the shake decay, the end of the match when players
// drop out, the shake, the end of the round (or a tie) and the camera.
void qvl_Object_CONTROLLER_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::view_xport, 0, 0);
    Settle(g.Self(GameVar::yDisplacement));
    Settle(g.Self(GameVar::xDisplacement));

    // Both values are rebuilt every step; loner ends as the highest locked slot, which matters
    // only when exactly one slot is locked.
    g.Self(GameVar::activePlayers) = 0;
    g.Self(GameVar::loner) = -1;
    for (int slot = 0; slot < 4; ++slot) {
        if (!Game_Equal(g.Global(GameVar::a_players).Read(slot), "LOCKED")) continue;
        g.Self(GameVar::activePlayers) += 1;
        g.Self(GameVar::loner) = slot;
    }
    // With no slot locked, the region activated starts half a room before the origin and is three
    // rooms wide; a 1000 by 800 room gives (-500, -400) with size 3000 by 2400.
    if (Game_Equal(g.Self(GameVar::activePlayers), 0)) {
        g.Self(GameVar::o_temp) = g.Call(GameFn::instance_create, 0, 0, GameObj::obj_fade_black);
        g.SetVar(g.Self(GameVar::o_temp), GameVar::target, 2);
        const double w = g.Builtin(GameVar::room_width).Real(), h = g.Builtin(GameVar::room_height).Real();
        g.Call(GameFn::instance_activate_region, -w * 0.5, -h * 0.5, 3 * w, 3 * h, true);
    } else if (Game_Equal(g.Self(GameVar::activePlayers), 1)) {
        g.Global(GameVar::a_winners).Write(g.Self(GameVar::loner).Int()) = 1;
        g.Call(GameFn::room_goto_next);
    }

    // The script runs once more on the step where shake_count is already 0, so a shake_count of 8
    // gives 9 shaking steps before shake_time is cleared.
    if (g.Self(GameVar::shake_time).Int() > 0 && g.Global(GameVar::OPTION_SHAKE).Int() > 0) {
        g.Script(qvl_Script_scr_screenshake);
        if (Game_Greater(g.Self(GameVar::shake_count), 0))
            g.Self(GameVar::shake_count) -= 1;
        else
            g.Self(GameVar::shake_time) = 0;
    }

    // This path ignores Decide's result, so the display it creates is not marked as a tie.
    if (!Game_Truth(g.Global(GameVar::is_over)) && g.Self(GameVar::did_win).Int() > 0 && !Exists(g, GameObj::WINNER) &&
        !Exists(g, GameObj::COUNTDOWN))
        Decide(g);
    // With no character left, the display is created once the timer runs out, kept in oTemp and
    // flagged as a tie.
    if (!Exists(g, GameObj::COUNTDOWN) && !Exists(g, GameObj::obj_char) && !Exists(g, GameObj::WINNER)) {
        const CValue winner = Decide(g);
        if (Game_NotEqual(winner, -4)) {
            g.Self(GameVar::oTemp) = winner;
            g.SetVar(winner, GameVar::tie, 1);
        }
    }

    // zoomFactor moves a quarter of the remaining distance each step: from 0 towards 100 it goes
    // 25, 43.75, 57.8 and so on.
    g.Self(GameVar::zoomFactor) = g.Call(GameFn::lerp, g.Self(GameVar::zoomFactor), g.Self(GameVar::zoomTarget), 0.25);
    const double zoom = g.Self(GameVar::zoomFactor).Real(), zoom2 = g.Self(GameVar::zoomFactor2).Real();
    const double ratio = g.Global(GameVar::display_ratio).Real();
    // Both zoom values widen the view, and display_ratio scales them for the height so the view
    // keeps its shape.
    g.SetBuiltin(GameVar::view_wview, g.Global(GameVar::display_width).Real() + zoom + zoom2, 0);
    g.SetBuiltin(GameVar::view_hview, g.Global(GameVar::display_height).Real() + zoom * ratio + zoom2 * ratio, 0);
    // Subtracting half of the added size grows the view evenly on both sides; the shake offsets
    // are applied after that.
    g.SetBuiltin(GameVar::view_xview,
                 g.Self(GameVar::camera_target_x).Real() - zoom / 2 - zoom2 / 2 + g.Self(GameVar::xDisplacement).Real(),
                 0);
    g.SetBuiltin(GameVar::view_yview,
                 g.Self(GameVar::camera_target_y).Real() - zoom * ratio / 2 - zoom2 * ratio / 2 +
                     g.Self(GameVar::yDisplacement).Real(),
                 0);
}
