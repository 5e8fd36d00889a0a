#include "game/worlds/Worlds_Warning.h"

using namespace Warning;

namespace {

// The worlds by pack number: the name the banner shows and the picture
// behind it.
constexpr const char* kWorldNames[10] = {"SPACE STATION GAMMA", "TITAN",    "EUROPA",
                                         "IO",                  "COLONY M76", "AMALTHEA",
                                         "SPACE STATION BETA",  "GANYMEDE", "SPACE STATION ALPHA",
                                         "HEGEMON"};
constexpr int kWorldSprites[10] = {GameSpr::spr_120, GameSpr::spr_109, GameSpr::spr_115, GameSpr::spr_116,
                                   GameSpr::spr_117, GameSpr::spr_112, GameSpr::spr_119, GameSpr::spr_110,
                                   GameSpr::spr_118, GameSpr::spr_111};

}  // namespace

// The warning laid out on the GUI layer, in one of two modes: a rare stage next
// gives the red warning that waits for a press (its cover lifts after 150
// steps); otherwise the blue approach screen with a turning ring at the
// loader's radius, uncovered after 60 steps.  The menu and level music fade
// out under the warning's loop, and the first ring pulse starts at once.
// View 0 takes the GUI layer's size (the game area the set-up gives it), so
// that the room's rings and the texts drawn on the GUI layer share one centre
// and the warning fills the game's place in the window at any window or
// display size.
void qvl_Object_obj_level_warning_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::view_wview, g.Call(GameFn::display_get_gui_width), 0);
    g.SetBuiltin(GameVar::view_hview, g.Call(GameFn::display_get_gui_height), 0);
    g.SetBuiltin(GameVar::view_wport, g.Builtin(GameVar::view_wview, 0), 0);
    g.SetBuiltin(GameVar::view_hport, g.Builtin(GameVar::view_hview, 0), 0);
    g.Self(GameVar::messageState) = kApproachMode;
    g.Self(GameVar::drawColour) = kBlue;
    if (Game_Greater(g.Global(GameVar::isRareLevel), 0.5)) {
        g.Self(GameVar::messageState) = kWarningMode;
        g.Self(GameVar::drawColour) = kRed;
        g.Call(GameFn::audio_play_sound, GameSnd::snd_47, 18, false);
        g.Call(GameFn::audio_play_sound, GameSnd::snd_27, 19, false);
        g.Self(GameVar::inputString).Write(0) = "<  Awaiting Input  >";
        g.Self(GameVar::inputString).Write(1) = "< Awaiting Input >";
        g.SetBuiltin(GameVar::alarm, 150, 0);
    } else {
        g.Call(GameFn::audio_play_sound, GameSnd::snd_52, 18, false);
        const CValue ring = Worlds_MakeRing(g, g.Builtin(GameVar::view_wport, 0).Real() / 2,
                                            g.Builtin(GameVar::view_hport, 0).Real() / 2, 256, 0, 48, 0,
                                            g.Self(GameVar::drawColour));
        g.SetVar(ring, GameVar::angInc, 1);
        g.SetBuiltin(GameVar::alarm, 60, 0);
        g.Self(GameVar::loaderRing) = 0;
        g.Self(GameVar::loaderRingInc) = 2;
    }
    for (int pack = 0; pack < 10; ++pack) {
        g.Self(GameVar::a_worldNames).Write(pack) = kWorldNames[pack];
        g.Self(GameVar::a_worldSprites).Write(pack) = kWorldSprites[pack];
    }
    g.Self(GameVar::ending) = 0;
    if (const auto music = Worlds_LevelMusic(g)) g.Call(GameFn::audio_sound_gain, *music, 0, 2000);
    g.Call(GameFn::audio_sound_gain, 2, 0, 2000);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_7, 20, true);
    g.Self(GameVar::fadeInAlpha) = 1;
    g.Self(GameVar::fadeInIsStarted) = 0;
    g.Self(GameVar::textAlpha) = 1;
    g.Self(GameVar::bannerAlpha) = 1.5;
    g.Call(GameFn::event_user, 0);
    g.Self(GameVar::blinkTicker) = 50;
    g.Self(GameVar::blinkTickerMax) = 50;
    g.Self(GameVar::blinkState) = 1;
}
