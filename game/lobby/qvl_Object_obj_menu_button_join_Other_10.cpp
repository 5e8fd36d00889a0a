#include "game/support/Game.h"

// Leaving the lobby for the main menu: the camera goes up a screen, every
// joined slot closes, the start prompt goes, and every player slot but a
// disconnected one reads "CONNECTED".
void qvl_Object_obj_menu_button_join_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::audio_play_sound, GameSnd::snd_40, 10, false);
    g.SetBuiltinOf(156, GameVar::y, g.BuiltinOf(156, GameVar::y).Real() - g.Builtin(GameVar::view_hview, 0).Real());
    g.Global(GameVar::LEVEL_STATE) = "MAIN";
    g.Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
    g.Global(GameVar::gPlayerCount) = 0;
    for (CInstance* slot : g.With(GameObj::obj_menu_button_join)) {
        (void)slot;
        if (Game_NotEqual(g.Self(GameVar::select_state), 0)) g.Self(GameVar::close) = 1;
    }
    for (CInstance* prompt : g.With(GameObj::obj_start_lobby)) {
        (void)prompt;
        g.Call(GameFn::instance_destroy);
    }
    for (g.Self(GameVar::i) = 0; Game_Less(g.Self(GameVar::i), 4); g.Self(GameVar::i) += 1) {
        CCell state = g.Global(GameVar::a_players).Write(g.Self(GameVar::i).Int());
        if (!Game_Equal(state, "DISCONNECTED")) state = "CONNECTED";
    }
}
