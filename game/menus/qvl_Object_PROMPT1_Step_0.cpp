#include "game/support/Game.h"

#include <cmath>

namespace {

// Enter, or a pad's face button 1.
bool Confirm(CGameCode& g)
{
    return g.Call(GameFn::keyboard_check_pressed, 13).Truth() ||
           g.Script(qvl_Script_scr_checkAllControllers, 32769).Truth();
}

// The camera and its target jump to the guide's height.
void SnapToGuide(CGameCode& g)
{
    const CValue guideY = g.BuiltinOf(157, GameVar::y);
    g.SetBuiltinOf(156, GameVar::y, guideY);
    g.SetBuiltinOf(155, GameVar::y, guideY);
}

}  // namespace

// Runs the intro: the backgrounds fade in, the view sways, and the pages turn
// down the room, by themselves after a pause once the camera has settled or at
// once on Enter (which, while the camera still travels, only snaps it to the
// page).  Escape or Start leaves for the next room.
void qvl_Object_PROMPT1_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    // The layers' opacity is kept in single precision, where 80 steps of
    // 0.0025 stop just short of 0.2: a layer within half a step of 0.2 has
    // arrived, so it stops there instead of going on to 0.2025.
    for (int layer = 0; layer < 2; ++layer)
        if (Game_Less(g.Builtin(GameVar::background_alpha, layer).Real(), 0.2 - 0.0025 / 2))
            g.SetBuiltin(GameVar::background_alpha, g.Builtin(GameVar::background_alpha, layer).Real() + 0.0025,
                         layer);
    g.Self(GameVar::sinIterator) += 0.025;
    g.SetBuiltin(GameVar::view_xview, 300 + 16 * std::sin(g.Self(GameVar::sinIterator).Real()), 0);
    const CValue jitter = g.Call(GameFn::choose, 0, -1, 1);
    g.SetBuiltin(GameVar::background_x, jitter, 0);
    g.SetBuiltin(GameVar::background_x, -jitter.Real(), 1);

    const CValue distance =
        g.Call(GameFn::point_distance, g.BuiltinOf(155, GameVar::x), g.BuiltinOf(155, GameVar::y),
               g.BuiltinOf(156, GameVar::x), g.BuiltinOf(156, GameVar::y));
    const double page = g.Builtin(GameVar::view_hview, 0).Real();
    if (Game_Less(distance, 96)) {
        g.Self(GameVar::introTimer) -= 1;
        if (Game_LessEqual(g.Self(GameVar::introTimer), 0)) {
            g.SetBuiltinOf(157, GameVar::y, g.BuiltinOf(157, GameVar::y).Real() + page);
            g.Self(GameVar::introTimer) = g.Self(GameVar::introTimerInterim);
        }
        if (Confirm(g)) {
            g.SetBuiltinOf(157, GameVar::y, g.BuiltinOf(157, GameVar::y).Real() + page);
            SnapToGuide(g);
            g.Self(GameVar::introTimer) = g.Self(GameVar::introTimerMax);
            g.Call(GameFn::audio_play_sound, GameSnd::snd_29, 20, false);
        }
    } else if (Confirm(g)) {
        SnapToGuide(g);
        g.Self(GameVar::introTimer) = g.Self(GameVar::introTimerMax);
    }
    g.SetBuiltin(GameVar::view_yview, g.BuiltinOf(155, GameVar::y), 0);
    if (g.Call(GameFn::keyboard_check_pressed, 27).Truth() ||
        g.Script(qvl_Script_scr_checkAllControllers, 32778).Truth())
        g.Call(GameFn::room_goto_next);
}
