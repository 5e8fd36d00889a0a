#include "game/support/Game.h"

// The progress buffers go with the menu.
void qvl_Object_obj_start_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Call(GameFn::buffer_delete, g.Global(GameVar::gSaveBuff));
    g.Call(GameFn::buffer_delete, g.Global(GameVar::gLoadBuff));
}
