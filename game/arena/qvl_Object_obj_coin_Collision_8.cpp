#include "game/support/Game.h"

// Only the coin's own target collects it: the character swells, one of four
// pick-up sounds plays and the coin goes.
void qvl_Object_obj_coin_Collision_8(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Equal(g.BuiltinOf(TARGET_OTHER, GameVar::id), g.Self(GameVar::target))) return;
    g.Other(GameVar::image_xscale_mock) = 1.25;
    g.Other(GameVar::image_yscale_mock) = 1.25;
    g.Self(GameVar::temp) = g.Call(GameFn::irandom, 3);
    constexpr int kPickUp[4] = {GameSnd::snd_53, GameSnd::snd_54, GameSnd::snd_55, GameSnd::snd_56};
    const int32_t choice = g.Self(GameVar::temp).Int();
    if (choice >= 0 && choice < 4) g.Call(GameFn::audio_play_sound, kPickUp[choice], 5, false);
    g.Call(GameFn::instance_destroy);
}
