#include "game/menus/PauseMenu.h"

namespace {

void AppendRow(CGameCode& g, const char* text)
{
    g.Self(GameVar::a_menu).Write(g.Self(GameVar::menu_items).Int()) = text;
    g.Self(GameVar::menu_items) += 1;
}

}  // namespace

// The pause starts closed; its rows are resume, main menu and, off the
// console, the full-screen switch and quitting; a random player colour
// tints the bar and picks the tiled backdrop.
void qvl_Object_PAUSE_MENU_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Global(GameVar::gPauseState) = 0;
    g.Self(GameVar::kickTimer) = 0;
    g.Self(GameVar::kickTimerTarget) = 90;
    g.Self(GameVar::frame_hold) = 0;
    g.Self(GameVar::backgroundy) = 0;
    g.Self(GameVar::backgroundalpha) = 0;
    g.Self(GameVar::backToMain) = 0;
    g.Self(GameVar::analogue_release) = 1;
    g.Self(GameVar::mouse_in) = 0;
    g.Self(GameVar::menu_select) = 0;
    g.Self(GameVar::resumeGame) = 0;
    g.Self(GameVar::signedOut) = 0;

    g.Self(GameVar::menu_items) = 0;
    AppendRow(g, "Resume Game");
    AppendRow(g, "Main Menu");
    if (!Game_Truth(g.Global(GameVar::gConsole))) {
        AppendRow(g, "FullScreen: ");
        AppendRow(g, Game_Equal(g.Builtin(GameVar::os_type), 0) ? "EXIT TO WINDOWS" : "EXIT GAME");
    }

    g.Self(GameVar::colour_select) = g.Call(GameFn::irandom, 3);
    g.Self(GameVar::backgroundindex) = g.Self(GameVar::colour_select);
    PauseMenu_LayOutRows(g);
}
