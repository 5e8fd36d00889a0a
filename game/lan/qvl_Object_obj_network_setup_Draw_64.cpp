/*
 * Draws one text line per found server when the global DEBUG equals 1, taking each name from
 * SERVER_NAMES at its SERVER_LIST index.
 */
#include "game/support/Game.h"

// The debug overlay: the names of the servers found.
void qvl_Object_obj_network_setup_Draw_64(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Equal(g.Global(GameVar::DEBUG), 1)) return;
    g.Call(GameFn::draw_set_colour, 16777215);
    const CValue names = g.Global(GameVar::SERVER_NAMES);
    // SERVER_LIST sets the count, so SERVER_NAMES must be as long; rows are 25 apart, e.g. i = 2
    // draws at y 175.
    for (int32_t i = 0; i < g.Call(GameFn::ds_list_size, g.Global(GameVar::SERVER_LIST)).Int(); ++i)
        g.Call(GameFn::draw_text, 500, 125 + 25 * i, g.Call(GameFn::ds_list_find_value, names, i));
}
