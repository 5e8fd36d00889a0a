#pragma once
// The main menu's list of hosts found (`menu_state` 2): it shows as many
// rows as the main list has (one per mouse box) and scrolls with the
// selection; each name is clipped to the rows' column.

#include <algorithm>
#include <string>

#include "game/support/Game.h"

// The width in pixels of the column the names are drawn in: the width of a
// row's mouse box, between the two selection arrows.
constexpr double kJoinListColumn = 128;

// The rows the list shows at once.
inline int32_t JoinList_Rows(const CGameCode& g) { return std::max(1, g.Self(GameVar::main_menu_items).Int()); }

// The first row shown: the stored one (`menu_top`), moved as little as
// keeps the selected row in view and no row past the list's end, for a list
// of `count` rows.
inline int32_t JoinList_Top(const CGameCode& g, int32_t count)
{
    const int32_t rows = JoinList_Rows(g);
    const int32_t select = g.Self(GameVar::menu_select).Int();
    int32_t top = g.Self(GameVar::menu_top).Int();
    top = std::min(top, select);
    top = std::max(top, select - rows + 1);
    top = std::min(top, count - rows);
    return std::max(top, 0);
}

// The name as it fits the column in the font now set: whole when it fits,
// else its longest beginning that fits with "..." after it.
inline CValue JoinList_Clip(CGameCode& g, const CValue& name)
{
    if (!Game_Greater(g.Call(GameFn::string_width, name), kJoinListColumn)) return name;
    // The beginnings' widths grow with their length: the longest that fits
    // is found by halving.
    int32_t fits = 0, over = g.Call(GameFn::string_length, name).Int();
    while (over - fits > 1) {
        const int32_t middle = fits + (over - fits) / 2;
        std::string cut = g.Call(GameFn::string_copy, name, 1, middle).Text();
        cut += "...";
        if (Game_Greater(g.Call(GameFn::string_width, cut.c_str()), kJoinListColumn))
            over = middle;
        else
            fits = middle;
    }
    std::string cut = g.Call(GameFn::string_copy, name, 1, fits).Text();
    cut += "...";
    return CValue(cut.c_str());
}
