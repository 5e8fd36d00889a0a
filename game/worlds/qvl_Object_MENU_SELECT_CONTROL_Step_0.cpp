#include "game/worlds/Worlds_Nodes.h"

using namespace Worlds;

namespace {
constexpr int kEscape = 27;
constexpr int kFace2 = 32770;  // gp_face2
}  // namespace

// Escape or the second face button on the world map, or a request from
// outside, takes the players back to the lobby: the menu controller's user
// event, a sound, the camera up to the lobby, the music back, and the LAN
// server told.
void qvl_Object_MENU_SELECT_CONTROL_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Worlds_StateIs("SELECT") && (g.Call(GameFn::keyboard_check_pressed, kEscape).Truth() ||
                                     g.Script(qvl_Script_scr_checkAllControllers, kFace2).Truth()))
        g.Self(GameVar::returnToLobby) = 1;
    if (!g.Self(GameVar::returnToLobby).Truth()) return;

    for (CInstance* menu : g.With(kMenuBackground)) {
        (void)menu;
        g.Call(GameFn::event_user, 0);
    }
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_40, 10, 0, 0.6);
    g.SetBuiltinOf(kCameraTarget, GameVar::y, 1.5 * g.Builtin(GameVar::view_hport, 0).Real());
    g.Global(GameVar::LEVEL_STATE) = "LOBBY";
    g.Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
    g.Call(GameFn::audio_sound_gain, 2, g.Global(GameVar::OPTION_AUDIO_MUSIC).Real() / 100, 96);
    g.Call(GameFn::audio_sound_gain, 0, 0, 96);
    g.Global(GameVar::gServerRoomChanged) = 1;
    g.Self(GameVar::returnToLobby) = 0;
}
