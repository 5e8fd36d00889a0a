/*
 * Draws the host's LAN and public addresses as text while the DEBUG global equals 1, each only
 * once it holds a non-empty string.
 */
#include "game/support/Game.h"

// The debug overlay: the host's LAN and public addresses.
void qvl_Object_obj_server_Draw_64(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Equal(g.Global(GameVar::DEBUG), 1)) return;
    g.Call(GameFn::draw_set_colour, 16777215);
    if (g.Self(GameVar::mLANIP).Text()[0] != '\0') g.Call(GameFn::draw_text, 500, 75, g.Self(GameVar::mLANIP));
    if (g.Self(GameVar::mPublicIP).Text()[0] != '\0') g.Call(GameFn::draw_text, 500, 100, g.Self(GameVar::mPublicIP));
}
