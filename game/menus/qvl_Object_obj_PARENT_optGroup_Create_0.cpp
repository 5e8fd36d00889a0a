#include "game/menus/OptionsScreen.h"

// A tab finds its place on the layout grid: its neighbours in the cells left
// and right of it, its first row in the cell below (selected), and every row
// of its column, which it makes its own.  A column may skip one empty line
// between two rows; two empty lines end it.
void qvl_Object_obj_PARENT_optGroup_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace OptionsScreen;
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    g.Self(GameVar::grpPrevious) = g.Call(GameFn::instance_position, x - 16, y + 16, kGroupParent);
    g.Self(GameVar::grpNext) = g.Call(GameFn::instance_position, x + 48, y + 16, kGroupParent);
    g.Self(GameVar::firstNode) = g.Call(GameFn::instance_position, x + 16, y + 48, kRowParent);
    g.SetVar(g.Self(GameVar::firstNode), GameVar::isSelected, 1);

    CValue row = g.Self(GameVar::firstNode);
    const CValue id = g.Builtin(GameVar::id);
    while (!Options_IsNoone(row)) {
        g.SetVar(row, GameVar::optParent, id);
        const double rx = g.BuiltinOf(Game_Target(row), GameVar::x).Real();
        const double ry = g.BuiltinOf(Game_Target(row), GameVar::y).Real();
        CValue next = g.Call(GameFn::instance_position, rx, ry + 48, kRowParent);
        if (Options_IsNoone(next)) next = g.Call(GameFn::instance_position, rx, ry + 80, kRowParent);
        row = next;
    }

    g.Self(GameVar::ready) = 1;
    g.Self(GameVar::isSelected) = 0;
    g.Self(GameVar::isActive) = 0;
    g.Self(GameVar::grpName) = "TEMP";
    g.Self(GameVar::yOffset) = 0;
    g.Self(GameVar::yOffsetGoal) = 0;
    g.Self(GameVar::xDraw) = 0;
}
