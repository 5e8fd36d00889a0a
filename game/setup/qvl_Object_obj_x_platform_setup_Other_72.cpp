#include "game/support/Game.h"

// A save or load result: the console store's load request brings the
// progress text (nothing when the load failed); the save request only ends
// the lock.  Other requests are not ours.
void qvl_Object_obj_x_platform_setup_Other_72(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Line(1);
    const CValue result = g.Builtin(GameVar::async_load);
    const CValue id = g.Call(GameFn::ds_map_find_value, result, "id");
    if (Game_Equal(id, g.Global(GameVar::gLoadID))) {
        g.Line(2);
        CValue text("");
        if (!Game_Less(g.Call(GameFn::ds_map_find_value, result, "status"), 0)) {
            // The text starts at the buffer's beginning, also on a later load
            // into the same buffer.
            g.Call(GameFn::buffer_seek, g.Global(GameVar::gLoadBuff), 0, 0);
            text = g.Call(GameFn::buffer_read, g.Global(GameVar::gLoadBuff), 11);
        }
        g.Line(3);
        g.Call(GameFn::ini_open_from_string, text);
        g.Script(qvl_Script_scr_loadProgress);
        g.Call(GameFn::ini_close);
        g.Global(GameVar::gSaveLoadLock) = 0;
    } else if (Game_Equal(id, g.Global(GameVar::gSaveID))) {
        g.Line(4);
        g.Global(GameVar::gSaveLoadLock) = 0;
    }
}
