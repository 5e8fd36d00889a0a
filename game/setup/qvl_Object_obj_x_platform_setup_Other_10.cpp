#include "game/support/Game.h"

// User event 0: loads the progress from the store of this platform: the
// console's save group (finished in Other_72), the Steam cloud once the
// statistics were read and the cloud is on for the account and the game,
// else the local "progress.ini".
void qvl_Object_obj_x_platform_setup_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Line(1);
    if (Game_Equal(g.Builtin(GameVar::os_type), 15)) {
        g.Line(2);
        g.Call(GameFn::buffer_async_group_begin, "Corvane_Progress");
        g.Call(GameFn::buffer_async_group_option, "showdialog", 0);
        g.Call(GameFn::buffer_async_group_option, "slottitle", "Corvane Save");
        g.Global(GameVar::gSaveLoadLock) = 1;
        g.Call(GameFn::buffer_load_async, g.Global(GameVar::gLoadBuff), "corvane_save.sav", 0, -1);
        g.Global(GameVar::gLoadID) = g.Call(GameFn::buffer_async_group_end);
        return;
    }
    g.Line(3);
    if (Game_Equal(g.Global(GameVar::gSteamAPI), 1) && g.Call(GameFn::steam_is_cloud_enabled_for_account).Truth() &&
        g.Call(GameFn::steam_is_cloud_enabled_for_app).Truth()) {
        g.Line(4);
        // No cloud file (or an empty one) is no progress to load: what is
        // loaded stays, and the next save puts it into the cloud, rather
        // than the player's progress being replaced by the defaults.
        const CValue text = g.Call(GameFn::steam_file_read, "progress.ini");
        if (text.IsString() && text.Text()[0] != '\0') {
            g.Line(5);
            g.Call(GameFn::ini_open_from_string, text);
            g.Script(qvl_Script_scr_loadProgress);
            g.Call(GameFn::ini_close);
        }
        return;
    }
    g.Line(6);
    g.Call(GameFn::ini_open, "progress.ini");
    g.Script(qvl_Script_scr_loadProgress);
    g.Call(GameFn::ini_close);
    g.Self(GameVar::gLoaded) = 1;
}
