/*
 * Handles one character bumping another. The bump only counts while this one travels, the other is
 * not falling, and the other is not the partner already in bounce_pointer, so one overlap plays
 * once. It records the other in hit_mark, which the destroy event reads to credit a fall. It then
 * either reverses a head-on pair, or launches a standing other along its own course and reverses
 * itself.
 */
#include "game/support/Game.h"
#include "game/characters/Character_Sparks.h"

// Two characters run into each other: sounds, sparks, both swell, and a
// change of course (a head-on pair reverses once, a standing character is
// set moving on the bumper's course); a super boop marks the bumped one.
void qvl_Object_obj_char_Collision_8(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue otherId(g.Other(GameVar::actual_id));
    if (g.Self(GameVar::is_travelling).Int() > 0 && !Game_Greater(g.Other(GameVar::is_falling), 0.5) &&
        Game_NotEqual(otherId, g.Self(GameVar::bounce_pointer))) {
        g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_16, 17, 0, 0.2);
        g.Self(GameVar::bounce_pointer) = otherId;
        g.Self(GameVar::did_bounce_block) = 0;
        g.Self(GameVar::hit_mark) = otherId;
        g.Self(GameVar::playerState) = 3;
        g.Self(GameVar::image_xscale_mock) = 1.5;
        g.Other(GameVar::image_xscale_mock) = 1.5;
        g.Self(GameVar::image_yscale_mock) = 1.5;
        g.Other(GameVar::image_yscale_mock) = 1.5;
        Sparks::Throw(g, CValue(g.Self(GameVar::r)), CValue(g.Self(GameVar::g)), CValue(g.Self(GameVar::b)));
        g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_21, 9, 0, 0.3);
        const CValue direction = g.Builtin(GameVar::direction), otherDirection = g.BuiltinOf(TARGET_OTHER, GameVar::direction);
        if (g.Other(GameVar::is_travelling).Int() > 0 && !Game_Greater(g.Other(GameVar::did_bounce), 0.5) &&
            !Game_Greater(g.Self(GameVar::did_bounce), 0.5) && Game_NotEqual(direction, otherDirection)) {
            // Each of the pair runs this event, so only the one with the lower actual_id turns
            // both; with ids 1 and 2 only player 1's event adds 180, and the pair is reversed
            // once, not twice.
            if (Game_Less(g.Self(GameVar::actual_id), otherId)) {
                g.SetBuiltin(GameVar::direction, direction.Real() + 180);
                g.SetBuiltinOf(TARGET_OTHER, GameVar::direction, otherDirection.Real() + 180);
            }
        } else if (!Game_Greater(g.Other(GameVar::is_travelling), 0.5)) {
            g.Other(GameVar::is_travelling) = 1;
            g.SetBuiltinOf(TARGET_OTHER, GameVar::hspeed, g.Builtin(GameVar::hspeed));
            g.SetBuiltinOf(TARGET_OTHER, GameVar::vspeed, g.Builtin(GameVar::vspeed));
            g.SetBuiltinOf(TARGET_OTHER, GameVar::direction, g.Builtin(GameVar::direction));
            // Marks the launched character so the head-on branch skips it when the two meet again.
            g.Other(GameVar::did_bounce) = 1;
            g.Other(GameVar::all_clear) = 0;
            g.SetBuiltin(GameVar::direction, g.Builtin(GameVar::direction).Real() + 180);
        }
        if (Game_Greater(g.Self(GameVar::didSuperBoop), 0.5)) {
            g.Other(GameVar::wasSuperBooped) = 1;
            g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_49, 19, 0, 0.1);
        }
    }
    // This sits outside the bump test, so the higher id of any overlapping pair puffs smoke on
    // every step of the overlap.
    if (Game_Greater(g.Self(GameVar::actual_id), otherId)) g.Script(qvl_Script_scr_smokePuff, 1);
}
