#include "game/setup/Setup_Settings.h"

// Writes every option global into "settings.ini".  A file that went missing
// while the game ran is made again with the defaults first; the options
// chosen since start-up are then written over them, not reset to the
// defaults, so that a vanished file loses no choice.
RValue* qvl_Script_scr_saveGame(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    g.Line(1);
    if (!g.Call(GameFn::file_exists, "settings.ini").Truth()) Setup_Settings_WriteDefaults(g, false);
    g.Line(2);
    Setup_Settings_Write(g);
    return g.Return();
}
