#include "game/support/Game.h"

// A finished progress load is read into the progress globals (a failed one
// only raises user event 1); a finished save raises user event 0.
void qvl_Object_obj_start_Other_72(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue map = g.Builtin(GameVar::async_load);
    const CValue id = g.Call(GameFn::ds_map_find_value, map, "id");
    const CValue status = g.Call(GameFn::ds_map_find_value, map, "status");
    const CValue error = g.Call(GameFn::ds_map_find_value, map, "error");
    (void)error;
    if (Game_Equal(id, g.Global(GameVar::gLoadID))) {
        if (Game_Less(status, 0)) {
            g.Call(GameFn::event_perform, 7, 11);
            return;
        }
        const CValue text = g.Call(GameFn::buffer_read, g.Global(GameVar::gLoadBuff), 11);
        g.Call(GameFn::ini_open_from_string, text);
        g.Script(qvl_Script_scr_loadProgress);
        g.Call(GameFn::ini_close);
    } else if (Game_Equal(id, g.Global(GameVar::gSaveID)) && Game_GreaterEqual(status, 0)) {
        g.Call(GameFn::event_perform, 7, 10);
    }
}
