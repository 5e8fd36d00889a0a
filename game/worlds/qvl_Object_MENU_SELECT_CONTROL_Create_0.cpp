#include "game/worlds/Worlds_Nodes.h"

// The world map's controller stands at the top-left corner of the world-map
// screen and makes the moon view, then the cursor 512 pixels below it in the
// middle of the screen.  The menu screens are stacked one view height apart
// and the view has the game's effective size, so the world map, the third
// screen, starts two effective heights down (not two display heights: the
// game may run at another size than the display's, and the panel would then
// cover only part of the screen).
void qvl_Object_MENU_SELECT_CONTROL_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double w = g.Global(GameVar::display_effective_width).Real();
    const double h = g.Global(GameVar::display_effective_height).Real();
    g.SetBuiltin(GameVar::y, 2 * h);
    g.SetBuiltin(GameVar::x, 0);
    g.Self(GameVar::returnToLobby) = 0;
    g.Call(GameFn::instance_create, w / 2, 2.5 * h - 512, Worlds::kMoon);
    g.Call(GameFn::instance_create, w / 2, 2.5 * h, Worlds::kSelector);
}
