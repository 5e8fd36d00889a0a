/*
 * Resolves touching a corner bouncer's side marker, whose frame from 0 to 3 says which axis it
 * tests: frames 0 and 2 look at hspeed, frames 1 and 3 at vspeed. Moving one way along that axis,
 * the character is sent back; moving the other way, it is turned and placed on the marker's target
 * point, with the tag choosing which way it turns.
 */
#include "game/support/Game.h"

// A corner bouncer's side marker: from one side it sends the character
// straight back, from the other it turns it by 90 degrees onto the corner
// node.  The character goes on at its base speed either way.
void qvl_Object_obj_char_Collision_19(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Greater(g.Self(GameVar::is_falling), 0.5)) return;
    g.Call(GameFn::audio_play_sound, GameSnd::snd_21, 9, false);
    const double hspeed = g.Builtin(GameVar::hspeed).Real(), vspeed = g.Builtin(GameVar::vspeed).Real();
    const CValue tag(g.Other(GameVar::tag));
    auto tagged = [&](const char* corner) { return Game_Equal(tag, corner); };
    double direction = 0;
    bool turns = false, recentre = false;
    switch (g.BuiltinOf(TARGET_OTHER, GameVar::image_index).Int()) {
    case 0:
        if (Game_Greater(hspeed, 0)) {
            direction = 180;
            turns = true;
        } else if (Game_Less(hspeed, 0)) {
            // Example: frame 0, hspeed -7 and tag "UL" give 270; any other tag gives 90.
            direction = tagged("UL") ? 270 : 90;
            turns = recentre = true;
        }
        break;
    case 1:
        if (Game_Greater(vspeed, 0)) {
            direction = 90;
            turns = true;
        } else if (Game_Less(vspeed, 0)) {
            direction = tagged("UL") ? 0 : 180;
            turns = recentre = true;
        }
        break;
    case 2:
        if (Game_Greater(hspeed, 0)) {
            direction = tagged("UR") ? 270 : 90;
            turns = recentre = true;
        } else if (Game_Less(hspeed, 0)) {
            direction = 0;
            turns = true;
        }
        break;
    case 3:
        if (Game_Greater(vspeed, 0)) {
            direction = tagged("LL") ? 0 : 180;
            turns = recentre = true;
        } else if (Game_Less(vspeed, 0)) {
            direction = 270;
            turns = true;
        }
        break;
    default:
        break;
    }
    if (turns) g.SetBuiltin(GameVar::direction, direction);
    if (recentre) {
        g.SetBuiltin(GameVar::x, g.Other(GameVar::target_x));
        g.SetBuiltin(GameVar::y, g.Other(GameVar::target_y));
    }
    // This runs even when no case matched, so a standing character (both speeds 0) or a marker on
    // a frame past 3 still gets movespeed on its old direction.
    g.SetBuiltin(GameVar::speed, g.Self(GameVar::movespeed));
}
