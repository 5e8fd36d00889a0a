#include "game/menus/JoinList.h"
#include "game/support/Game.h"

// The highlight bar in the player colour, the two arrows, and the rows of the
// list shown (or "No Servers Found" for an empty server list).  The server
// list is the join screen's: it shows only while the main menu is (not once
// the copy has moved on to the lobby), as many rows as the main list from
// its first row shown, each name clipped to the rows' column.
void qvl_Object_obj_start_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::c_temp) = 16777215;
    const CValue pick = g.Self(GameVar::colour_select);
    // Before the set-up has made the player colours the bar stays white.
    const bool coloured = g.Call(GameFn::is_array, g.Global(GameVar::a_player_colours)).Truth();
    for (int k = 0; coloured && k < 4; ++k) {
        if (!Game_Equal(pick, k)) continue;
        const CCell colours = g.Global(GameVar::a_player_colours);
        g.Self(GameVar::c_temp) =
            g.Call(GameFn::make_colour_rgb, colours.Read(k, 0), colours.Read(k, 1), colours.Read(k, 2));
    }
    const double x = g.Builtin(GameVar::x).Real(), yyy = g.Self(GameVar::yyy).Real();
    const CValue state = g.Self(GameVar::menu_state);
    const CValue names = g.Global(GameVar::SERVER_NAMES);
    const bool servers = Game_Equal(state, 2);
    if (servers && !Game_Equal(g.Global(GameVar::LEVEL_STATE), "MAIN")) return;
    const int32_t count = servers ? g.Call(GameFn::ds_list_size, names).Int() : 0;
    const int32_t top = servers ? JoinList_Top(g, count) : 0;
    if (servers && count <= 0) {
        g.Script(qvl_Script_scr_textoutline, x, yyy, 1, 1, "No Servers Found", 1, 255, 255, 255);
    } else {
        const double rowY = yyy + 32 * (g.Self(GameVar::menu_select).Real() - top);
        g.Call(GameFn::draw_set_colour, g.Self(GameVar::c_temp));
        g.Call(GameFn::draw_set_alpha, 0.25);
        g.Call(GameFn::draw_rectangle, x - 60, rowY - 5, x + 60, rowY + 5, false);
        g.Call(GameFn::draw_set_colour, 16777215);
        g.Call(GameFn::draw_set_alpha, 1);
        g.Call(GameFn::draw_set_font, g.Global(GameVar::fnt_futura));
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_188, 0, x - 64, rowY, 1, 1, 0, 16777215, 1);
        g.Call(GameFn::draw_sprite_ext, GameSpr::spr_188, 0, x + 64, rowY, -1, 1, 0, 16777215, 1);
    }
    if (Game_Equal(state, 0)) {
        const CValue labels = g.Self(GameVar::a_menu);
        for (g.Self(GameVar::i) = 0; Game_Less(g.Self(GameVar::i), g.Self(GameVar::menu_items));
             g.Self(GameVar::i) += 1) {
            const int32_t i = g.Self(GameVar::i).Int();
            g.Script(qvl_Script_scr_textoutline, x, yyy + 32 * i, 1, 1, CValue(labels.Read(i)), 1, 255, 255, 255);
        }
    } else if (Game_Equal(state, 1)) {
        const CValue labels = g.Self(GameVar::n_menu);
        g.Script(qvl_Script_scr_textoutline, x, yyy, 1, 1, CValue(labels.Read(0)), 1, 255, 255, 255);
        g.Script(qvl_Script_scr_textoutline, x, yyy + 32, 1, 1, CValue(labels.Read(1)), 1, 255, 255, 255);
    } else if (servers) {
        const int32_t end = std::min(count, top + JoinList_Rows(g));
        for (int32_t i = top; i < end; ++i) {
            g.Self(GameVar::i) = i;
            const CValue name = JoinList_Clip(g, g.Call(GameFn::ds_list_find_value, names, i));
            g.Script(qvl_Script_scr_textoutline, x, yyy + 32 * (i - top), 1, 1, name, 1, 255, 255, 255);
        }
    }
}
