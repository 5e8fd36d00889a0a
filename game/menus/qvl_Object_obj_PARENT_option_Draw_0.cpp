#include "game/menus/OptionsScreen.h"

namespace {

// The text a row shows for its value, and the x of its right edge before the
// slide; false for a type that shows no value.
bool ValueText(const CGameCode& g, CValue& text, double& right)
{
    using namespace OptionsScreen;
    const CValue type = g.Self(GameVar::valueType);
    const CValue value = g.Self(GameVar::value);
    if (Game_Equal(type, "BOOL")) {
        text = g.Call(GameFn::string, g.Call(GameFn::ds_map_find_value, g.Global(GameVar::boolMap), value));
        right = 768;
    } else if (Game_Equal(type, "INT")) {
        text = g.Call(GameFn::string, value);
        right = 628;
    } else if (Game_Equal(type, "LIST")) {
        const CValue skin = g.Self(GameVar::optSkin);
        if (Game_Equal(value, -1))
            text = "Auto";
        else if (Options_IsNoone(skin))
            text = g.Call(GameFn::string, value);
        else
            text = g.Call(GameFn::ds_map_find_value, g.Var(skin, GameVar::skinList), value);
        right = 756;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// A row of the shown tab: a faint highlight under the selected row, the label
// from x 256 and the value right-aligned, in font 8.  The selected row's texts
// slide 12 pixels toward each other at full alpha; while the tab has the focus
// the rows slide 4 pixels apart.
void qvl_Object_obj_PARENT_option_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace OptionsScreen;
    const CValue group = g.Self(GameVar::optParent);
    if (Options_IsNoone(group) || !g.Var(group, GameVar::isSelected).Truth()) return;

    g.Self(GameVar::xOffsetGoal) = 0;
    double alpha = 0.5;
    const bool selected = g.Self(GameVar::isSelected).Truth();
    if (selected) {
        g.Self(GameVar::xOffsetGoal) = 12;
        alpha = 1;
    }
    if (g.Var(group, GameVar::isActive).Truth()) g.Self(GameVar::xOffsetGoal) = -4;
    g.Call(GameFn::draw_set_colour, kWhite);
    g.Call(GameFn::draw_set_halign, kAlignLeft);
    g.Call(GameFn::draw_set_valign, kAlignMiddle);

    const double line = g.Builtin(GameVar::y).Real() + 32;
    const double slide = g.Self(GameVar::xOffset).Real();
    if (selected) {
        g.Call(GameFn::draw_set_alpha, 0.03);
        g.Call(GameFn::draw_line_width, 256 + slide - 24, line, 792, line, 5);
        g.Call(GameFn::draw_line_width, 256 + slide - 32, line, 800, line, 3);
    }
    g.Call(GameFn::draw_set_alpha, alpha);
    g.Call(GameFn::draw_set_font, GameFont::fnt_8);
    g.Call(GameFn::draw_text, 256 + slide, line, g.Self(GameVar::optName));

    g.Call(GameFn::draw_set_halign, kAlignRight);
    CValue text;
    double right = 0;
    if (ValueText(g, text, right)) g.Call(GameFn::draw_text, right - slide, line, text);
}
