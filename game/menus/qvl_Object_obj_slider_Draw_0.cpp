#include "game/menus/OptionsScreen.h"

// While its row's tab is shown: the track, 3 pixels wide left of the knob and
// 1 pixel wide right of it, in the drawing colour and alpha in force, then
// the knob.
void qvl_Object_obj_slider_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue row = g.Self(GameVar::optParent);
    if (Options_IsNoone(row)) return;
    const CValue group = g.Var(row, GameVar::optParent);
    if (Options_IsNoone(group) || group.IsUndefined()) return;
    if (!g.Var(group, GameVar::isSelected).Truth()) return;
    const CValue x = g.Builtin(GameVar::x), y = g.Builtin(GameVar::y);
    g.Call(GameFn::draw_line_width, g.Self(GameVar::xMin), y, x, y, 3);
    g.Call(GameFn::draw_line_width, x, y, g.Self(GameVar::xMax), y, 1);
    g.Call(GameFn::draw_self);
}
