#include "game/worlds/Worlds_Warning.h"

using namespace Warning;

namespace {

constexpr double kFaceButton1 = 32769;  // gp_face1
constexpr int kEnter = 13;

// Into the arena: the leaving sound and a fade to room 6, once.
void Leave(CGameCode& g)
{
    g.Self(GameVar::ending) = 1;
    g.Call(GameFn::audio_play_sound, GameSnd::snd_39, 16, false);
    g.Self(GameVar::o_temp) = g.Call(GameFn::instance_create, 0, 0, kFade);
    g.SetVar(g.Self(GameVar::o_temp), GameVar::target, kArenaRoom);
}

// Every 50 steps the texts dim to `dimmed`, and 50 steps later come back with
// the blink sound and a ring pulse (warning mode also flashes the banner).
void Blink(CGameCode& g, double dimmed, int sound, bool flashBanner)
{
    if (!Game_LessEqual(g.Self(GameVar::blinkTicker), 0)) return;
    if (Game_Equal(g.Self(GameVar::blinkState), 1)) {
        g.Self(GameVar::textAlpha) = dimmed;
    } else {
        g.Self(GameVar::textAlpha) = 1;
        if (flashBanner) g.Self(GameVar::bannerAlpha) = 0.5;
        g.Call(GameFn::audio_play_sound, sound, 1000, false);
        g.Call(GameFn::event_user, 0);
    }
    g.Self(GameVar::blinkState) = 1 - g.Self(GameVar::blinkState).Real();
    g.Self(GameVar::blinkTicker) = g.Self(GameVar::blinkTickerMax);
}

}  // namespace

// The cover lifts over 40 steps once the alarm has gone; from its first step
// on the texts blink, and the warning ends on a press (warning mode) or once
// the loader has gone full circle (approach mode).
void qvl_Object_obj_level_warning_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (g.Self(GameVar::fadeInIsStarted).Int() > 0 && Game_Greater(g.Self(GameVar::fadeInAlpha), 0)) {
        g.Self(GameVar::fadeInAlpha) -= 0.025;
        if (Game_Equal(g.Self(GameVar::fadeInAlpha), 0) && Game_Equal(g.Self(GameVar::messageState), kApproachMode))
            g.SetBuiltin(GameVar::alarm, 60, 1);
    }
    if (!Game_Less(g.Self(GameVar::fadeInAlpha), 1)) return;
    if (Game_Equal(g.Self(GameVar::messageState), kWarningMode)) {
        g.Self(GameVar::blinkTicker) -= 1;
        g.Self(GameVar::bannerAlpha) = g.Call(GameFn::lerp, g.Self(GameVar::bannerAlpha), 0, 0.06);
        Blink(g, 0.35, 28, true);
        if (!Game_Greater(g.Self(GameVar::ending), 0.5) &&
            (g.Script(qvl_Script_scr_checkAllControllers, kFaceButton1).Truth() ||
             g.Call(GameFn::keyboard_check_pressed, kEnter).Truth()))
            Leave(g);
    } else if (Game_Equal(g.Self(GameVar::messageState), kApproachMode)) {
        g.Self(GameVar::loaderRing) += g.Self(GameVar::loaderRingInc);
        g.Self(GameVar::blinkTicker) -= 1;
        g.Self(GameVar::bannerAlpha) = 0.25;
        Blink(g, 0.9, 23, false);
        if (!Game_Greater(g.Self(GameVar::ending), 0.5) && Game_GreaterEqual(g.Self(GameVar::loaderRing), 360))
            Leave(g);
    }
}
