/*
 * Draws the pause screen while the pause state is nonzero. Backdrop runs first and, besides the
 * strip, pattern and panel, leaves the bar colour in c_temp for Menu to read. The state then picks
 * one foreground: 1 the rows, 2 one line per lost controller plus the reconnect and kick
 * instructions, 3 the console host's message.
 */
#include <string>

#include "game/menus/PauseMenu.h"

namespace {

// Used as the sprite blend colour so sprites draw untinted, and as the bar colour when no player
// colour is picked.
constexpr int kWhite = 16777215;

struct View {
    double x, y, w, h;
};

void Text(CGameCode& g, double x, double y, int halign, const std::string& text, int r = 255, int gr = 255,
          int b = 255)
{
    g.Script(qvl_Script_scr_textoutline, x, y, halign, 1, text.c_str(), 1, r, gr, b);
}

void Button(CGameCode& g, int frame, double x, double y)
{
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_178, frame, x, y, 0.4, 0.4, 0, kWhite, 1);
}

// Called before each block of text, since the backdrop and the bar leave a dark colour and partial
// alpha set.
void TextSetUp(CGameCode& g)
{
    g.Call(GameFn::draw_set_colour, kWhite);
    g.Call(GameFn::draw_set_alpha, 1);
    g.Call(GameFn::draw_set_font, CValue(g.Global(GameVar::fnt_futura)));
}

// The dark strip down the middle, the slowly scrolling tiled pattern and the
// panel behind the text; then the bar's colour.
void Backdrop(CGameCode& g, const View& v)
{
    g.Call(GameFn::draw_set_alpha, 0.95);
    const bool menuRoom = Game_Equal(g.Call(GameFn::room_get_name, g.Builtin(GameVar::room)), "MENU");
    g.Call(GameFn::draw_set_colour,
           menuRoom ? g.Call(GameFn::make_colour_rgb, 11, 4, 11) : g.Call(GameFn::make_colour_rgb, 7, 5, 7));
    // A strip 192 wide, centred on the view and three view heights tall, darker in the menu room.
    g.Call(GameFn::draw_rectangle, v.x + v.w / 2 - 96, v.y, v.x + v.w / 2 + 96, v.y + 3 * v.h, false);
    g.Call(GameFn::draw_set_alpha, CValue(g.Self(GameVar::backgroundalpha)));
    // Alpha and scroll come from the step event, which eases backgroundalpha toward 0.1 and moves
    // backgroundy one pixel per paused step.
    g.Call(GameFn::draw_background_tiled, CValue(g.Self(GameVar::backgroundindex)), 0,
           CValue(g.Self(GameVar::backgroundy)));
    g.Call(GameFn::draw_set_colour, 0);
    g.Call(GameFn::draw_set_alpha, 0.7);
    // A black panel from a third to two thirds of the view, widened by 128 on each side: for a
    // 1280-wide view it spans about 299 to 981.
    g.Call(GameFn::draw_rectangle, v.x + v.w / 3 - 128, v.y, v.x + 2 * v.w / 3 + 128, v.y + v.h, false);
    g.Call(GameFn::draw_set_alpha, 1);
    g.Self(GameVar::c_temp) = kWhite;
    const CValue pick(g.Self(GameVar::colour_select));
    // Only a colour_select of 0 to 3 matches a row of the player colour table; any other value
    // leaves the bar white.
    for (int32_t c = 0; c < 4; ++c) {
        if (!Game_Equal(pick, c)) continue;
        CCell colours = g.Global(GameVar::a_player_colours);
        g.Self(GameVar::c_temp) = g.Call(GameFn::make_colour_rgb, CValue(colours.Read(c, 0)),
                                         CValue(colours.Read(c, 1)), CValue(colours.Read(c, 2)));
    }
}

// The rows, the bar in the player colour through the selected one with a
// pointer at each end, and the full-screen switch's value.
void Menu(CGameCode& g)
{
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    const double s = g.Self(GameVar::menu_select).Real();
    g.Call(GameFn::draw_set_colour, CValue(g.Self(GameVar::c_temp)));
    g.Call(GameFn::draw_set_alpha, 0.75);
    // Rows are 32 apart, so for selection 2 the 10-high bar spans y+59 to y+69.
    g.Call(GameFn::draw_rectangle, x - 252, y + 32 * s - 5, x + 252, y + 32 * s + 5, false);
    TextSetUp(g);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_188, 0, x - 256, y + 32 * s, 1, 1, 0, kWhite, 1);
    g.Call(GameFn::draw_sprite_ext, GameSpr::spr_188, 0, x + 256, y + 32 * s, -1, 1, 0, kWhite, 1);
    const int32_t rows = g.Self(GameVar::menu_items).Int();
    for (int32_t k = 0; k < rows; ++k) {
        g.Script(qvl_Script_scr_textoutline, x, y + 32 * k, 2, 1, CValue(g.Self(GameVar::a_menu).Read(k)), 1, 255,
                 255, 255);
        g.Self(GameVar::s_temp) = "";
        // Only row 2, the full-screen switch, shows a value; on the console the menu has just two
        // rows, so this never fires there.
        if (k == 2) g.Self(GameVar::s_temp) = g.Call(GameFn::window_get_fullscreen).Truth() ? "ON" : "OFF";
        int r = 192, gr = 192, b = 96;
        if (Game_Equal(g.Self(GameVar::s_temp), "OFF")) {
            // OFF draws in (192, 96, 96) and ON in (96, 192, 96); the empty value of the other
            // rows keeps (192, 192, 96).
            gr = 96;
        } else if (Game_Equal(g.Self(GameVar::s_temp), "ON")) {
            r = 96;
        }
        g.Self(GameVar::c_temp_r) = r;
        g.Self(GameVar::c_temp_g) = gr;
        g.Self(GameVar::c_temp_b) = b;
        Text(g, x + 16, y + 32 * k, 1, g.Self(GameVar::s_temp).Text(), r, gr, b);
    }
}

// Every locked player whose controller is lost, and what the others can do.
void Lost(CGameCode& g, const View& v)
{
    TextSetUp(g);
    const double y = g.Builtin(GameVar::y).Real();
    const CValue none = g.Builtin(GameVar::pointer_null);
    int lines = 0;
    // Stays true unless some lost player has an account, which switches the last hint from signing
    // out to signing in.
    bool noAccounts = true;
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (!PauseMenu_SlotLost(g, slot, true)) continue;
        if (Game_NotEqual(g.Global(GameVar::a_player_accounts).Read(slot), none)) noAccounts = false;
        std::string name = "Player " + std::to_string(slot + 1);
        const CValue given(g.Global(GameVar::a_player_names).Read(slot));
        if (given.IsString() && *given.Text()) name = given.Text();
        // The name is never empty here, so back() is defined: "Hugs" becomes "Hugs'" and "Player
        // 2" becomes "Player 2's".
        name += name.back() == 's' ? "'" : "'s";
        Text(g, v.x + v.w / 4 + 75, y + 50 * lines, 0, name + " controller has been disconnected.");
        ++lines;
    }
    const std::string controllers = lines > 1 ? "controllers" : "controller";
    const std::string players = lines > 1 ? "remaining disconnected players," : "the disconnected player,";
    // With two lost players by is y+100, which puts the hold button at y+167 and the press button
    // at y+220.
    const double bx = v.x + v.w / 2.25 + 60, by = y + 50 * lines;
    Button(g, 1, bx, by + 67);
    Button(g, 0, bx - 100, by + 120);
    Text(g, bx - 27, by + 65, 2, "Please reconnect their " + controllers + ", hold");
    Text(g, bx + 29, by + 65, 0, "to kick " + players);
    Text(g, bx - 127, by + 115, 2, noAccounts ? "or sign out and press" : "or sign in and press");
    Text(g, bx - 71, by + 115, 0, "to join with a new controller.");
}

// The console host is signed out or has no controller.
void Host(CGameCode& g, const View& v)
{
    TextSetUp(g);
    const double y = g.Builtin(GameVar::y).Real();
    double bx = v.x + v.w / 2.25 + 100;
    // A host that holds no slot (`gHostActualID` -1, or past the names) is
    // unnamed: its name must not be read outside the table.
    const int32_t hostSlot = g.Global(GameVar::gHostActualID).Int();
    std::string host;
    if (hostSlot >= 0 && hostSlot < 4) {
        const CValue name(g.Global(GameVar::a_player_names).Read(hostSlot));
        host = CValue(g.Call(GameFn::string, name)).Text();
    }
    // The name is bracketed only when one was found.
    if (!host.empty()) host = "(" + host + ")";
    if (Game_Truth(g.Self(GameVar::signedOut))) {
        // The signed-out message is longer, so its button sits 200 right of the base position
        // instead of 48.
        bx += 100;
        Button(g, 1, bx, y + 118);
        Text(g, bx - 33, y + 115, 2, "The host " + host + " has been signed out, please sign back in or hold");
        Text(g, bx + 27, y + 115, 0, "to return to the main menu.");
        return;
    }
    bx = v.x + v.w / 2.25 + 48;
    Text(g, bx - 200, y + 75, 0, "The host " + host + " is no longer assigned to an active controller.");
    Button(g, 1, bx, y + 118);
    Text(g, bx - 25, y + 115, 2, "Please sign back in, or hold");
    Text(g, bx + 27, y + 115, 0, "to return to the main menu.");
}

}  // namespace

// The paused screen over view 0: the darkened backdrop, then the menu, the
// lost controllers or the console host's message.
void qvl_Object_PAUSE_MENU_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue state(g.Global(GameVar::gPauseState));
    if (Game_Equal(state, 0)) return;
    const View v{g.Builtin(GameVar::view_xview, 0).Real(), g.Builtin(GameVar::view_yview, 0).Real(),
                 g.Builtin(GameVar::view_wview, 0).Real(), g.Builtin(GameVar::view_hview, 0).Real()};
    Backdrop(g, v);
    // Any state other than 1 to 3 shows only the backdrop.
    if (Game_Equal(state, 1))
        Menu(g);
    else if (Game_Equal(state, 2))
        Lost(g, v);
    else if (Game_Equal(state, 3))
        Host(g, v);
}
