#include "game/support/Game.h"

// A finished console save releases the save lock.
void qvl_Object_WINDOW_CONTROLS_Other_72(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    CValue id = g.Call(GameFn::ds_map_find_value, g.Builtin(GameVar::async_load), "id");
    if (Game_Equal(id, g.Global(GameVar::gSaveID))) g.Global(GameVar::gSaveLoadLock) = 0;
}
