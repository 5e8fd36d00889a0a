#include "game/support/Game.h"

// The main menu's entries and state: the labels (PLAY ONLINE after PLAY
// LOCAL so that LAN play can start; no QUIT on the console platform), the
// network entries, one 128 x 32 mouse box per main row, and the floating
// motion's phase.
void qvl_Object_obj_start_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::menu_state) = 0;
    g.Self(GameVar::prev_level_state) = "None";
    int32_t items = 0;
    const CCell labels = g.Self(GameVar::a_menu);
    for (const char* label : {"PLAY LOCAL", "PLAY ONLINE", "OPTIONS", "CONTROLS", "CREDITS"})
        labels.Write(items++) = label;
    if (!Game_Greater(g.Global(GameVar::gConsole), 0.5)) labels.Write(items++) = "QUIT";
    g.Self(GameVar::menu_items) = items;
    g.Self(GameVar::main_menu_items) = items;
    g.Self(GameVar::n_menu).Write(0) = "CREATE ROOM";
    g.Self(GameVar::n_menu).Write(1) = "JOIN GAME";
    g.Self(GameVar::network_menu_items) = 2;
    g.Self(GameVar::menu_select) = 0;
    // The server list's first row shown.
    g.Self(GameVar::menu_top) = 0;
    g.Self(GameVar::colour_select) = g.Call(GameFn::choose, 0, 1, 2, 3);
    g.Self(GameVar::analogue_release) = 1;
    g.Self(GameVar::mouse_in) = 0;
    g.Self(GameVar::go_to_lobby) = 0;
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    g.Self(GameVar::y_temp) = y;
    const CCell bounds = g.Self(GameVar::a_mouse_bounds);
    for (int32_t row = 0; row < items; ++row) {
        const double yt = g.Self(GameVar::y_temp).Real();
        bounds.Write(row, 0) = x - 64;
        bounds.Write(row, 1) = yt - 16;
        bounds.Write(row, 2) = x + 64;
        bounds.Write(row, 3) = yt + 16;
        g.Self(GameVar::y_temp) += 32;
    }
    g.Self(GameVar::t) = g.Call(GameFn::irandom, 360);
    g.Self(GameVar::increment) = g.Call(GameFn::degtorad, 3);
    g.Self(GameVar::amplitude) = 8;
    g.Self(GameVar::shifty) = 0;
    g.Self(GameVar::yy) = y;
    g.Self(GameVar::yyy) = y;
}
