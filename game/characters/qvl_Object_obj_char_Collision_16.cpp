#include "game/characters/Character_Sparks.h"

// Touching a corner bouncer: the character swells and throws sparks in its
// player's colour, in every step of the overlap.
void qvl_Object_obj_char_Collision_16(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Greater(g.Self(GameVar::is_falling), 0.5)) return;
    g.Self(GameVar::image_xscale_mock) = 1.5;
    g.Self(GameVar::image_yscale_mock) = 1.5;
    g.Self(GameVar::did_bounce_block) = 1;
    Sparks::Throw(g, CValue(g.Self(GameVar::r)), CValue(g.Self(GameVar::g)), CValue(g.Self(GameVar::b)));
}
