/*
 * Reads the outcome code and plays the matching presentation for codes 2 and 3; any other code
 * returns at once. For 3 it searches all characters for the one whose actual_id equals the
 * victim's otherActualID, stores that instance's id on the victim, and hands it to each spawned
 * coin as its target.
 */
#include "game/characters/Character_Outcome.h"

// Presents an outcome: a caught shot (sound, swell, catch display) or a
// death by a shot (sounds, the killer's character swells and rumbles, eleven
// coins fly to it, death display).
void qvl_Object_obj_char_Other_11(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const Outcome::Code code = Outcome::Read(g);
    if (code.value == 2) {
        g.Call(GameFn::audio_play_sound, GameSnd::snd_34, 7, 0);
        g.Self(GameVar::image_xscale_mock) = 1.25;
        g.Self(GameVar::image_yscale_mock) = 1.25;
        g.Self(GameVar::playerState) = 3;
        g.Self(GameVar::catchVis) = 1;
        return;
    }
    if (code.value != 3) return;
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_22, 10, 0, 0.2);
    // Reset first so that, when no character carries the killer's actual_id, the coins below see
    // -1 and get -4 as their target instead of a stale id.
    g.Self(GameVar::killer_object_id) = -1;
    CInstance* victim = self;
    const CValue killer(g.Self(GameVar::otherActualID));
    // Inside this loop g.Self reads and writes the iterated character, not the victim, which is
    // why the victim is reached through the saved pointer.
    for (CInstance* c : g.With(GameObj::obj_char)) {
        if (!Game_Equal(g.Self(GameVar::actual_id), killer)) continue;
        CGameCode::Slot(victim, GameVar::killer_object_id) = g.Builtin(GameVar::id);
        g.Call(GameFn::event_user, 0);
        g.Self(GameVar::image_xscale_mock) = 2;
        g.Self(GameVar::image_yscale_mock) = 2;
        g.Self(GameVar::playerState) = 1;
        (void)c;
    }
    const CValue colour(g.Self(GameVar::c_temp));
    const CValue red = g.Call(GameFn::colour_get_red, colour), green = g.Call(GameFn::colour_get_green, colour),
                 blue = g.Call(GameFn::colour_get_blue, colour);
    // The counter is the instance's own i, so it is left at 11 afterwards; each of the eleven
    // coins gets the victim's colour.
    for (g.Self(GameVar::i) = 0; Game_Less(g.Self(GameVar::i), 11); g.Self(GameVar::i) += 1) {
        g.Self(GameVar::temp) =
            g.Call(GameFn::instance_create, g.Builtin(GameVar::x), g.Builtin(GameVar::y), GameObj::obj_coin);
        const CValue coin(g.Self(GameVar::temp));
        const CValue killerObject(g.Self(GameVar::killer_object_id));
        g.SetVar(coin, GameVar::target, Game_Equal(killerObject, -1) ? CValue(-4) : killerObject);
        g.SetVar(coin, GameVar::r, red);
        g.SetVar(coin, GameVar::g, green);
        g.SetVar(coin, GameVar::b, blue);
    }
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_19, 8, 0, 0.5);
    g.Self(GameVar::diedVis) = 1;
}
