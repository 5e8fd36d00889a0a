/*
 * A rising piston, one whose animation is running, turns a character that is not falling straight
 * round, swells it and throws sparks in its drawn colour.
 */
#include "game/characters/Character_Sparks.h"

// A rising piston throws the character back the way it came.
void qvl_Object_obj_char_Collision_14(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Greater(g.Self(GameVar::is_falling), 0.5)) return;
    if (!Game_Greater(g.BuiltinOf(TARGET_OTHER, GameVar::image_speed), 0)) return;
    g.Self(GameVar::image_xscale_mock) = 1.5;
    g.Self(GameVar::image_yscale_mock) = 1.5;
    g.Self(GameVar::did_bounce_block) = 1;
    g.Script(qvl_Script_scr_audio_pitch, GameSnd::snd_21, 9, 0, 0.3);
    // Adding 180 reverses the course, 90 becoming 270; speed is left as it was.
    g.SetBuiltin(GameVar::direction, g.Builtin(GameVar::direction).Real() + 180);
    Sparks::ThrowInColourOf(g, CValue(g.Self(GameVar::c_temp)));
}
