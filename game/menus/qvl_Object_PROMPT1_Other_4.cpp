/*
 * Prepares the state that the intro's Step and Draw events read. The wave phase and the sway
 * counter start at zero, both background layers start invisible, and the page timer gets its full
 * and interim pauses. It also creates the intro's companion objects and scatters nebulae across
 * the first view height.
 */
#include "game/support/Game.h"

// Sets the intro up: music, faint backgrounds, the view at the chosen size,
// the cards, and ten nebulae at random heights on the first page.
void qvl_Object_PROMPT1_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::thing) = 0;
    g.Self(GameVar::sinIterator) = 0;
    g.Call(GameFn::audio_play_sound, GameSnd::snd_3, 30, true);
    // Step raises each layer's alpha by 0.0025 per step until it is about 0.2.
    g.SetBuiltin(GameVar::background_alpha, 0, 0);
    g.SetBuiltin(GameVar::background_alpha, 0, 1);
    g.SetBuiltin(GameVar::background_visible, 1, 0);
    g.SetBuiltin(GameVar::view_wview, g.Global(GameVar::display_width), 0);
    g.SetBuiltin(GameVar::view_hview, g.Global(GameVar::display_height), 0);
    // Step sways the view around this x by up to 16 pixels.
    g.SetBuiltin(GameVar::view_xview, 300, 0);
    g.SetBuiltin(GameVar::view_wport, g.Builtin(GameVar::view_wview, 0), 0);
    g.SetBuiltin(GameVar::view_hport, g.Builtin(GameVar::view_hview, 0), 0);
    g.Call(GameFn::instance_create, 0, 0, GameObj::obj_intro_Quillmar);
    g.Call(GameFn::instance_create, 0, 0, GameObj::obj_intro_velmont);
    if (!Game_Truth(g.Global(GameVar::gConsole))) g.Call(GameFn::instance_create, 0, 0, GameObj::obj_intro_controller);
    g.Self(GameVar::introTimerMax) = 96;
    g.Self(GameVar::introTimerInterim) = 64;
    // The first page waits the full 96 steps; later automatic turns wait 64.
    g.Self(GameVar::introTimer) = g.Self(GameVar::introTimerMax);
    for (g.Self(GameVar::i) = 0; Game_Less(g.Self(GameVar::i), 10); g.Self(GameVar::i) += 1) {
        const int32_t h = g.Builtin(GameVar::view_hview, 0).Int();
        g.Self(GameVar::temp) =
            g.Call(GameFn::instance_create, 0, g.Call(GameFn::irandom, h), GameObj::obj_nebula_small);
        g.SetVar(g.Self(GameVar::temp), GameVar::originalY, g.BuiltinOf(g.Self(GameVar::temp).Int(), GameVar::y));
    }
}
