#include "game/support/Game.h"

// The menu room is seen at the game's chosen size, at scale 1, through view 0,
// which follows the menu camera.
void qvl_Room_MENU_Create(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue w = g.Global(GameVar::display_effective_width);
    const CValue h = g.Global(GameVar::display_effective_height);
    g.SetBuiltin(GameVar::view_enabled, 1);
    g.SetBuiltin(GameVar::view_visible, 1, 0);
    g.SetBuiltin(GameVar::view_object, 155, 0);
    g.SetBuiltin(GameVar::view_xview, 0, 0);
    g.SetBuiltin(GameVar::view_yview, 0, 0);
    g.SetBuiltin(GameVar::view_wview, w, 0);
    g.SetBuiltin(GameVar::view_hview, h, 0);
    g.SetBuiltin(GameVar::view_xport, 0, 0);
    g.SetBuiltin(GameVar::view_yport, 0, 0);
    g.SetBuiltin(GameVar::view_wport, w, 0);
    g.SetBuiltin(GameVar::view_hport, h, 0);
}
