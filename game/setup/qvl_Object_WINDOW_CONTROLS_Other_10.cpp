#include <cmath>
#include <string>

#include "game/support/Game.h"

namespace {

// The Steam cloud holds the progress when Steam runs and the cloud is on for
// the account and for the game (asked in that order).
bool CloudInUse(CGameCode& g)
{
    return std::trunc(g.Global(GameVar::gSteamAPI).Real()) >= 1 &&
           Game_Truth(g.Call(GameFn::steam_is_cloud_enabled_for_account)) &&
           Game_Truth(g.Call(GameFn::steam_is_cloud_enabled_for_app));
}

}  // namespace

// User event 0: the progress globals written as the "progress.ini" document,
// into the Steam cloud file when the cloud is in use, else into the local
// file.  The console platform writes nothing here.
void qvl_Object_WINDOW_CONTROLS_Other_10(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Line(2);
    g.Self(GameVar::save) = 1;
    const bool console = Game_Equal(g.Builtin(GameVar::os_type), 15);
    if (console)
        g.Self(GameVar::save) = 0;
    else if (CloudInUse(g))
        g.Call(GameFn::ini_open_from_string, g.Call(GameFn::steam_file_read, "progress.ini"));
    else
        g.Call(GameFn::ini_open, "progress.ini");

    CValue text("");
    g.Line(12);
    if (Game_Truth(g.Self(GameVar::save))) {
        g.Self(GameVar::chrTemp) = "";
        g.Self(GameVar::canUnlockTemp) = "";
        g.Self(GameVar::isUnlockedTemp) = "";
        CCell i = g.Self(GameVar::i);
        CCell j = g.Self(GameVar::j);
        for (i = 0; Game_Less(i, 10); i += 1) {
            const int32_t pack = i.Int();
            CValue section = CValue("L") + g.Call(GameFn::string, i);
            for (j = 0; Game_Less(j, 3); j += 1)
                g.Call(GameFn::ini_write_string, section, g.Call(GameFn::string, j),
                       g.Call(GameFn::string, g.Global(GameVar::LvlDATA).Read(pack, j.Int())));
            g.Self(GameVar::sTemp1) = "";
            for (int32_t k = 0; k < 24; ++k) g.Self(GameVar::sTemp1) += g.Global(GameVar::LvlCOMP1).Read(pack, k);
            g.Self(GameVar::sTemp2) = "";
            for (int32_t k = 0; k < 4; ++k) g.Self(GameVar::sTemp2) += g.Global(GameVar::LvlCOMP2).Read(pack, k);
            g.Call(GameFn::ini_write_string, section, "data1", g.Self(GameVar::sTemp1));
            g.Call(GameFn::ini_write_string, section, "data2", g.Self(GameVar::sTemp2));
            g.Self(GameVar::chrTemp) += g.Call(GameFn::string, g.Global(GameVar::ChrDATA).Read(pack));
            g.Self(GameVar::canUnlockTemp) += g.Global(GameVar::localCanUnlock).Read(pack);
            g.Self(GameVar::isUnlockedTemp) += g.Global(GameVar::localIsUnlocked).Read(pack);
        }
        g.Call(GameFn::ini_write_string, "CH", "data", g.Self(GameVar::chrTemp));
        g.Call(GameFn::ini_write_string, "WD", "data", g.Self(GameVar::canUnlockTemp));
        g.Call(GameFn::ini_write_string, "W2", "data", g.Self(GameVar::isUnlockedTemp));
        text = g.Call(GameFn::ini_close);
    }

    g.Line(40);
    if (!console && CloudInUse(g))
        g.Call(GameFn::steam_file_write, "progress.ini", text, g.Call(GameFn::string_length, text));
}
