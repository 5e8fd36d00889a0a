#include "game/menus/PauseMenu.h"

// Outside the menu and arena rooms the room takes the display's size, and
// view 0 with it; the menu room's start ends a pause left through "Main
// Menu".  The rows' mouse boxes follow the menu's position.
void qvl_Object_PAUSE_MENU_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue name = g.Call(GameFn::room_get_name, g.Builtin(GameVar::room));
    if (!Game_Equal(name, "MENU") && !Game_Equal(name, "GAME")) {
        g.SetBuiltin(GameVar::room_width, g.Global(GameVar::display_effective_width));
        g.SetBuiltin(GameVar::room_height, g.Global(GameVar::display_effective_height));
        g.SetBuiltin(GameVar::view_wview, g.Builtin(GameVar::room_width), 0);
        g.SetBuiltin(GameVar::view_hview, g.Builtin(GameVar::room_height), 0);
    } else if (Game_Equal(g.Builtin(GameVar::room), GameRoom::MENU)) {
        g.Global(GameVar::gPauseState) = 0;
    }
    PauseMenu_LayOutRows(g);
}
