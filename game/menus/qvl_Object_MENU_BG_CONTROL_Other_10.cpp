#include "game/support/Game.h"

// Stand-in until the menu background controller: user event 0 drops what the
// lost host's account brought into the menus: every player slot's loaded flag
// and the per-level play counts of the accounts.
void qvl_Object_MENU_BG_CONTROL_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    for (int32_t i = 0; i < 4; ++i) g.Global(GameVar::a_player_data_loaded).Write(i) = 0;
    const CValue plays(g.Global(GameVar::gAccountLevelPlays));
    if (Game_Truth(g.Call(GameFn::ds_exists, plays, 1))) g.Call(GameFn::ds_map_clear, plays);  // ds_type_map
}
