#include "game/support/Game.h"

#include <cmath>

namespace {

// Decorative bullets cross the main screen from either edge, every 90 to 150
// steps; the timer runs on below 0 elsewhere, so the first step back on the
// main screen launches one.
void LaunchBullets(CGameCode& g, double wport, double hport)
{
    g.Self(GameVar::bullet_timer) -= 1;
    if (!Game_LessEqual(g.Self(GameVar::bullet_timer), 0) || !Game_Equal(g.Global(GameVar::LEVEL_STATE), "MAIN"))
        return;
    g.Self(GameVar::bullet_timer) =
        g.Self(GameVar::bullet_timer_max).Real() - 30 + g.Call(GameFn::irandom, 60).Real();
    const bool fromLeft = Game_Equal(g.Call(GameFn::choose, 0, 1), 0);
    const CValue bullet = g.Call(GameFn::instance_create, fromLeft ? 0.0 : wport, g.Call(GameFn::irandom, hport),
                                 GameObj::obj_bullet_menu);
    g.SetBuiltinOf(bullet.Int(), GameVar::direction, fromLeft ? 0 : 180);
    g.SetVar(bullet, GameVar::actual_id, g.Call(GameFn::choose, 0, 1, 2, 3));
    g.SetBuiltinOf(bullet.Int(), GameVar::speed, 10);
}

// Once the left title piece is centred the main menu appears (once a visit)
// and the backdrop fades in; when the pieces are gone the lobby panels move.
void BringInTitle(CGameCode& g, double wport, double hport)
{
    if (!g.Call(GameFn::instance_exists, GameObj::obj_menu_title_left).Truth()) {
        g.SetVar(GameObj::obj_PARENT_join, GameVar::moveTime, 1);
        return;
    }
    const double alpha = g.Builtin(GameVar::background_alpha, 0).Real();
    if (!Game_Less(alpha, 1) || !Game_Less(std::fabs(g.BuiltinOf(61, GameVar::x).Real() - wport / 2), 16)) return;
    if (!g.Call(GameFn::instance_exists, GameObj::obj_start).Truth() && !Game_Truth(g.Self(GameVar::did_menu))) {
        g.Call(GameFn::instance_create, wport / 2, hport / 3 * 2, GameObj::obj_start);
        g.Self(GameVar::did_menu) = 1;
    }
    g.SetBuiltin(GameVar::background_alpha, alpha + 0.01, 0);
}

bool IsHint(const CCell& hint, double avoid1, double avoid2)
{
    return Game_Equal(hint, avoid1) || Game_Equal(hint, avoid2);
}

// The join hints turn every 121 steps and skip the keyboard rows already in
// use (2 for controller -2, 3 for controller -1); the boxes take the result.
void RotateHints(CGameCode& g)
{
    g.Self(GameVar::keyRotateTimer) += 1;
    g.Self(GameVar::avoid1) = -1;
    g.Self(GameVar::avoid2) = -1;
    g.Self(GameVar::recalcAvoid) = 0;
    for (CInstance* box : g.With(GameObj::obj_menu_button_join)) {
        (void)box;
        if (Game_Equal(g.Self(GameVar::select_state), 0)) continue;
        if (Game_Equal(g.Self(GameVar::controller_index), -2)) {
            g.Other(GameVar::avoid1) = 2;
            g.Other(GameVar::recalcAvoid) = 1;
        } else if (Game_Equal(g.Self(GameVar::controller_index), -1)) {
            g.Other(GameVar::avoid2) = 3;
            g.Other(GameVar::recalcAvoid) = 1;
        }
    }
    CCell current = g.Self(GameVar::currentKeyDisplay), previous = g.Self(GameVar::prevKeyDisplay),
          next = g.Self(GameVar::nextKeyDisplay);
    if (Game_Greater(g.Self(GameVar::keyRotateTimer), g.Self(GameVar::keyRotateTime))) {
        g.Self(GameVar::keyRotateTimer) = 0;
        g.Self(GameVar::recalcAvoid) = 1;
        previous = current;
        current = std::fmod(current.Real() + 1, 4);
        next = std::fmod(current.Real() + 1, 4);
    }
    if (!Game_Equal(g.Self(GameVar::recalcAvoid), 1)) return;
    const double avoid1 = g.Self(GameVar::avoid1).Real(), avoid2 = g.Self(GameVar::avoid2).Real();
    while (IsHint(current, avoid1, avoid2)) current = std::fmod(current.Real() + 1, 4);
    previous = current.Real() - 1;
    if (Game_Less(previous, 0)) previous = 3;
    next = std::fmod(current.Real() + 1, 4);
    while (IsHint(previous, avoid1, avoid2)) {
        previous = previous.Real() - 1;
        if (Game_Less(previous, 0)) previous = 3;
    }
    while (IsHint(next, avoid1, avoid2)) next = std::fmod(next.Real() + 1, 4);
    for (CInstance* box : g.With(GameObj::obj_menu_button_join)) {
        (void)box;
        g.Self(GameVar::prevKeyDisplay) = g.Other(GameVar::prevKeyDisplay);
        g.Self(GameVar::nextKeyDisplay) = g.Other(GameVar::nextKeyDisplay);
        g.Self(GameVar::currentKeyDisplay) = g.Other(GameVar::currentKeyDisplay);
        g.Self(GameVar::updateKeys) = 1;
    }
}

// In the lobby: `insta` marks the first 1.25 s after a transition into it has
// ended, and the start button stands while nobody browses and at least two
// players are locked in.
void KeepStartButton(CGameCode& g, double wview)
{
    g.Self(GameVar::create_start) = 0;
    if (Game_Equal(g.Global(GameVar::LEVEL_STATE), "LOBBY")) {
        if (std::trunc(g.Self(GameVar::was_transitioning).Real()) > 0 &&
            !Game_Truth(g.Global(GameVar::LEVEL_TRANSITION_STATE))) {
            g.Self(GameVar::insta_counter) = 0;
            g.Self(GameVar::insta) = 1;
        } else if (Game_Truth(g.Self(GameVar::insta))) {
            g.Self(GameVar::insta_counter) += g.Builtin(GameVar::delta_time);
            if (Game_Greater(g.Self(GameVar::insta_counter), 1250000)) g.Self(GameVar::insta) = 0;
        }
        g.Self(GameVar::create_start) = 1;
        g.Self(GameVar::locked_count) = 0;
        for (CInstance* box : g.With(GameObj::obj_menu_button_join)) {
            (void)box;
            if (Game_Equal(g.Self(GameVar::select_state), 1)) g.Other(GameVar::create_start) = 0;
            if (Game_Equal(g.Self(GameVar::select_state), 2)) g.Other(GameVar::locked_count) += 1;
        }
        if (Game_Less(g.Self(GameVar::locked_count), 2)) g.Self(GameVar::create_start) = 0;
    }
    if (Game_Truth(g.Self(GameVar::create_start))) {
        if (!g.Call(GameFn::instance_exists, GameObj::obj_start_lobby).Truth())
            g.Call(GameFn::instance_create, wview / 2, 0, GameObj::obj_start_lobby);
    } else {
        for (CInstance* button : g.With(GameObj::obj_start_lobby)) {
            (void)button;
            g.Call(GameFn::instance_destroy);
        }
    }
}

}  // namespace

// The menu room's running glue: decorative bullets, the title's arrival and
// the main menu, the join hints, and the lobby's start button.
void qvl_Object_MENU_BG_CONTROL_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double wport = g.Builtin(GameVar::view_wport, 0).Real(), hport = g.Builtin(GameVar::view_hport, 0).Real();
    LaunchBullets(g, wport, hport);
    BringInTitle(g, wport, hport);
    if (!Game_Truth(g.Global(GameVar::gConsole))) RotateHints(g);
    KeepStartButton(g, g.Builtin(GameVar::view_wview, 0).Real());
    g.Self(GameVar::was_transitioning) = g.Global(GameVar::LEVEL_TRANSITION_STATE);
}
