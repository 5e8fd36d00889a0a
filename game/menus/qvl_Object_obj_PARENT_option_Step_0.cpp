#include "game/menus/OptionsScreen.h"

namespace {

// The cursor leaves this row for the neighbouring tab.
void ToNeighbourTab(const CGameCode& g, const CValue& group, const CValue& neighbour)
{
    g.Self(GameVar::ready) = 0;
    g.Self(GameVar::isSelected) = 0;
    Options_HandTabOver(g, group, neighbour);
}

// One step of a held direction: the hold count grows to 15; the first step of
// the hold changes the value, later ones once the steps since the last change
// exceed 30 / hold count (which also makes the row ready again).
bool HoldStep(const CGameCode& g, const LinkNameRecord& hold)
{
    CCell count = g.Self(hold);
    count += 1;
    if (Game_Greater(count, 15)) count = 15;
    g.Self(GameVar::timeSinceLastMove) += 1;
    if (Game_Equal(count, 1)) return true;
    if (Game_Greater(g.Self(GameVar::timeSinceLastMove).Real(), 30 / count.Real())) {
        g.Self(GameVar::ready) = 1;
        return true;
    }
    return false;
}

}  // namespace

// A row: its texts ease toward their slide, a level row moves its slider's
// knob, the pointer on a row of the shown tab takes the cursor there (once the
// player has used the mouse here), and the row holding the cursor takes UP and
// DOWN along its column, changes its value (held stick with repeat, A, the
// mouse buttons), and hands the focus back to its tab (B, Escape, UP on the
// first row) or to a neighbouring tab (the shoulders).
void qvl_Object_obj_PARENT_option_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace OptionsScreen;
    g.Self(GameVar::xOffset) = g.Call(GameFn::lerp, g.Self(GameVar::xOffset), g.Self(GameVar::xOffsetGoal), 0.1);
    if (!g.Self(GameVar::ready).Truth() && Options_NoInput(g)) g.Self(GameVar::ready) = 1;
    if (Game_Equal(g.Self(GameVar::valueType), "INT") && !Options_IsNoone(g.Self(GameVar::sliderChild))) {
        const CValue slider = g.Self(GameVar::sliderChild);
        g.SetBuiltinOf(Game_Target(slider), GameVar::x,
                       g.Var(slider, GameVar::xMin).Real() + g.Self(GameVar::value).Real() * 2.56);
    }

    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    const CValue group = g.Self(GameVar::optParent);
    const bool shown = !Options_IsNoone(group) && g.Var(group, GameVar::isSelected).Truth();
    if (shown && Options_PointerUsed(g) && Options_PointerIn(g, x + 256, y + 28, x + 600, y + 64)) {
        g.SetVar(kRowParent, GameVar::isSelected, 0);
        g.Self(GameVar::isSelected) = 1;
    }
    g.Global(GameVar::mouse_x_previous) = g.Builtin(GameVar::mouse_x);
    g.Global(GameVar::mouse_y_previous) = g.Builtin(GameVar::mouse_y);

    if (!Game_Equal(g.Self(GameVar::isSelected), 1) || !shown) return;

    if (Options_Input(g, "UP") && Game_Equal(g.Self(GameVar::ready), 1)) {
        g.Self(GameVar::ready) = 0;
        g.Self(GameVar::isSelected) = 0;
        const CValue previous = g.Self(GameVar::optPrevious);
        if (Options_IsNoone(previous)) {
            g.SetVar(group, GameVar::isActive, 1);
            g.SetVar(group, GameVar::ready, 0);
        } else {
            g.SetVar(previous, GameVar::isSelected, 1);
            g.SetVar(previous, GameVar::ready, 0);
        }
    }
    if (Options_Input(g, "DOWN") && Game_Equal(g.Self(GameVar::ready), 1)) {
        g.Self(GameVar::ready) = 0;
        const CValue next = g.Self(GameVar::optNext);
        if (!Options_IsNoone(next)) {
            g.Self(GameVar::isSelected) = 0;
            g.SetVar(next, GameVar::isSelected, 1);
            g.SetVar(next, GameVar::ready, 0);
        }
    }

    bool stepRight = false, stepLeft = false;
    if (Options_Input(g, "RIGHT")) {
        g.Self(GameVar::leftHold) = 0;
        stepRight = HoldStep(g, GameVar::rightHold);
    } else {
        g.Self(GameVar::rightHold) = 0;
        if (Options_Input(g, "LEFT"))
            stepLeft = HoldStep(g, GameVar::leftHold);
        else
            g.Self(GameVar::leftHold) = 0;
    }

    if ((stepRight && Game_Equal(g.Self(GameVar::ready), 1)) || Options_Input(g, "A") ||
        (g.Call(GameFn::mouse_check_button_pressed, 1).Truth() && Options_PointerIn(g, x + 256, y + 28, x + 600, y + 64))) {
        g.Self(GameVar::timeSinceLastMove) = 0;
        g.Self(GameVar::ready) = 0;
        Options_ChangeValue(g, true);
    }
    // The right button acts only in the upper 16 pixels of the row's area.
    if ((stepLeft && Game_Equal(g.Self(GameVar::ready), 1)) ||
        (g.Call(GameFn::mouse_check_button_pressed, 2).Truth() && Options_PointerIn(g, x + 256, y + 28, x + 600, y + 44))) {
        g.Self(GameVar::timeSinceLastMove) = 0;
        g.Self(GameVar::ready) = 0;
        Options_ChangeValue(g, false);
    }
    if ((Options_Input(g, "B") && Game_Equal(g.Self(GameVar::ready), 1)) || Options_Escape(g)) {
        g.Self(GameVar::ready) = 0;
        g.Self(GameVar::isSelected) = 0;
        g.SetVar(group, GameVar::isActive, 1);
        g.SetVar(group, GameVar::ready, 0);
    }
    const CValue next = g.Var(group, GameVar::grpNext);
    if (!Options_IsNoone(next) && Game_Equal(g.Self(GameVar::ready), 1) && Options_Button(g, kShoulderRight))
        ToNeighbourTab(g, group, next);
    const CValue previous = g.Var(group, GameVar::grpPrevious);
    if (!Options_IsNoone(previous) && Game_Equal(g.Self(GameVar::ready), 1) && Options_Button(g, kShoulderLeft))
        ToNeighbourTab(g, group, previous);
}
