#include "game/support/Game.h"

// Tinted in the character's colour once the slot's player has locked in.
void qvl_Object_obj_selectbg_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue slot = g.Self(GameVar::parent);
    if (Game_Equal(g.Var(slot, GameVar::myLockedState), 2)) {
        const int32_t player = g.Var(slot, GameVar::actual_id).Int();
        const int32_t c = CValue(g.Global(GameVar::a_player_character_assignment).Read(player)).Int();
        g.SetBuiltin(GameVar::image_blend, g.Global(GameVar::charColourMap).Read(c));
    } else {
        g.SetBuiltin(GameVar::image_blend, 16777215);
    }
}
