#include "game/support/Game.h"

// The lobby room ends: a locked player takes the slot's device into the
// match; any other slot is left open, with no device and no account.
void qvl_Object_obj_menu_button_join_Other_5(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const int32_t slot = g.Self(GameVar::actual_id).Int();
    if (Game_Equal(g.Self(GameVar::select_state), 2)) {
        g.Global(GameVar::a_player_controller_assignment).Write(slot) = g.Self(GameVar::controller_index);
        return;
    }
    g.Global(GameVar::a_player_controller_assignment).Write(slot) = -9;
    g.Global(GameVar::a_player_types).Write(slot) = 3;
    g.Global(GameVar::a_player_accounts).Write(slot) = g.Builtin(GameVar::pointer_null);
}
