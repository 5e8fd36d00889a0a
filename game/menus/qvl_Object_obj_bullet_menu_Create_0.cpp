/*
 * Prepares a menu bullet for its step, draw and collision code. It allows one bounce, records no
 * partners yet, and picks a random character index. That character's colour is split into red,
 * green and blue channels.
 */
#include "game/support/Game.h"

// A harmless bullet in the colours of a random character.
void qvl_Object_obj_bullet_menu_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::can_bounce) = 1;
    g.Self(GameVar::met) = "";
    // irandom(9) gives 0 to 9 inclusive; the draw code reads the same index from the bullet and
    // tail maps.
    g.Self(GameVar::myId) = g.Call(GameFn::irandom, 9);
    g.Self(GameVar::c) = g.Global(GameVar::charColourMap).Read(g.Self(GameVar::myId).Int());
    g.Self(GameVar::r) = g.Call(GameFn::colour_get_red, g.Self(GameVar::c));
    g.Self(GameVar::g) = g.Call(GameFn::colour_get_green, g.Self(GameVar::c));
    g.Self(GameVar::b) = g.Call(GameFn::colour_get_blue, g.Self(GameVar::c));
    g.Self(GameVar::tail_anim) = 0;
    // The collision handler makes no explosion when this value equals the partner's actual_id.
    g.Self(GameVar::actual_id) = 0;
    g.SetBuiltin(GameVar::image_xscale, 1);
    g.SetBuiltin(GameVar::image_yscale, 1);
}
