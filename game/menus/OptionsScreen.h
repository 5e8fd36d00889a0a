#pragma once
// What the options screen's events share: the object indices of its markers,
// the view its rooms are seen through, the logical inputs as the tabs and rows
// read them, the value change of a row by its type, and the two halves of the
// rows that bind a row to a settings global (the plain copy and the rows
// applied only once the cursor has left them).

#include <algorithm>

#include "game/support/Game.h"

namespace OptionsScreen {

constexpr int32_t kNoone = -4;
constexpr int32_t kFadeBlack = GameObj::obj_fade_black, kGroupParent = GameObj::obj_PARENT_optGroup,
                  kGroupTemplate = GameObj::obj_optGroup_TEMPLATE, kRowParent = GameObj::obj_PARENT_option,
                  kSkinParent = GameObj::obj_PARENT_option_skin, kGap = GameObj::obj_optGap,
                  kSlider = GameObj::obj_slider;
constexpr int32_t kMenuRoom = GameRoom::MENU;
constexpr int kWhite = 16777215;
constexpr int kAlignLeft = 0, kAlignRight = 2, kAlignMiddle = 1;
constexpr int kEscape = 27;
constexpr int kShoulderLeft = 32773, kShoulderRight = 32774;

// The point of the options rooms that their view centres: the middle of the
// page between the tab captions (from x 192) and the values' right edge (x
// 768) and its highlight (to x 800), and the middle of the room's height, where
// the rooms place their tabs and columns.
constexpr double kPageCentreX = 496, kPageCentreY = 540;

}  // namespace OptionsScreen

// The options room seen as the menu room is: at the game's chosen size, at
// scale 1, through view 0, which centres the page.  The texts' horizontal
// places are fixed; seen through the whole 1920 x 1080 room they would sit in
// its upper left at two thirds of their size in a 1280 x 720 window.
inline void Options_ViewOnPage(const CGameCode& g)
{
    using namespace OptionsScreen;
    const double w = g.Global(GameVar::display_effective_width).Real();
    const double h = g.Global(GameVar::display_effective_height).Real();
    g.SetBuiltin(GameVar::view_enabled, 1);
    g.SetBuiltin(GameVar::view_visible, 1, 0);
    g.SetBuiltin(GameVar::view_xview, kPageCentreX - w / 2, 0);
    g.SetBuiltin(GameVar::view_yview, kPageCentreY - h / 2, 0);
    g.SetBuiltin(GameVar::view_wview, w, 0);
    g.SetBuiltin(GameVar::view_hview, h, 0);
    g.SetBuiltin(GameVar::view_xport, 0, 0);
    g.SetBuiltin(GameVar::view_yport, 0, 0);
    g.SetBuiltin(GameVar::view_wport, w, 0);
    g.SetBuiltin(GameVar::view_hport, h, 0);
}

// Whether an instance value names no instance.
inline bool Options_IsNoone(const RValue& v) { return Game_Equal(v, OptionsScreen::kNoone); }

// A logical input ("UP", "DOWN", "LEFT", "RIGHT", "A", "B") this step.
inline bool Options_Input(const CGameCode& g, const char* name)
{
    return g.Script(qvl_Script_scr_inputs, name).Truth();
}
inline bool Options_NoInput(const CGameCode& g) { return g.Script(qvl_Script_scr_noInput).Truth(); }
// A gamepad button pressed this step on any connected pad (the shoulders).
inline bool Options_Button(const CGameCode& g, int button)
{
    return g.Script(qvl_Script_scr_checkAllControllers, button).Truth();
}
inline bool Options_Escape(const CGameCode& g)
{
    return g.Call(GameFn::keyboard_check_pressed, OptionsScreen::kEscape).Truth();
}
// Whether the player has used the mouse on this screen: the pointer moved
// in the window (window pixels, which no view change moves) or a button was
// pressed since the screen opened.  Until then the pointer rests wherever the
// player left it, over the page or not, and takes neither the cursor nor the
// focus: the cursor starts on the first row.  Without the screen's controller
// (which notes where the pointer was) the pointer counts as used.
inline bool Options_PointerUsed(const CGameCode& g)
{
    const CCell used = g.Global(GameVar::optPointerUsed);
    if (!used.IsSet() || used.Truth()) return true;
    if (Game_Equal(g.Call(GameFn::window_mouse_get_x), g.Global(GameVar::optPointerX)) &&
        Game_Equal(g.Call(GameFn::window_mouse_get_y), g.Global(GameVar::optPointerY)) &&
        !g.Call(GameFn::mouse_check_button_pressed, 1).Truth() && !g.Call(GameFn::mouse_check_button_pressed, 2).Truth())
        return false;
    g.Global(GameVar::optPointerUsed) = 1;
    return true;
}
// The mouse pointer in the rectangle, edges included.
inline bool Options_PointerIn(const CGameCode& g, double x1, double y1, double x2, double y2)
{
    return g.Call(GameFn::point_in_rectangle, g.Builtin(GameVar::mouse_x), g.Builtin(GameVar::mouse_y), x1, y1, x2,
                  y2)
        .Truth();
}
// The focus moves from tab `from` to its neighbour `to`: `from` hidden, `to`
// focused with its column's cursor taken away, neither ready.
inline void Options_HandTabOver(const CGameCode& g, const CValue& from, const CValue& to)
{
    g.SetVar(from, GameVar::ready, 0);
    g.SetVar(from, GameVar::isActive, 0);
    g.SetVar(from, GameVar::isSelected, 0);
    g.SetVar(to, GameVar::ready, 0);
    g.SetVar(to, GameVar::isActive, 1);
    g.SetVar(to, GameVar::isSelected, 1);
    g.SetVar(g.Var(to, GameVar::firstNode), GameVar::isSelected, 0);
}

// A row's value one step up or down by its type: a flag toggles, a level
// moves by 10 and stops at its bounds (95 goes up to 100, 5 down to 0, and a
// level found past a bound comes back to it), a list index wraps to the other
// end.
inline void Options_ChangeValue(const CGameCode& g, bool up)
{
    CCell value = g.Self(GameVar::value);
    const CValue type = g.Self(GameVar::valueType);
    if (Game_Equal(type, "BOOL")) {
        value = g.Script(qvl_Script_scr_toggle, value);
    } else if (Game_Equal(type, "INT")) {
        const double lowest = g.Self(GameVar::intMin).Real(), highest = g.Self(GameVar::intMax).Real();
        value = std::clamp(value.Real() + (up ? 10 : -10), lowest, highest);
    } else if (Game_Equal(type, "LIST")) {
        if (up) {
            value += 1;
            if (Game_Greater(value, g.Self(GameVar::listMax))) value = g.Self(GameVar::listMin);
        } else {
            value -= 1;
            if (Game_Less(value, g.Self(GameVar::listMin))) value = g.Self(GameVar::listMax);
        }
    }
}

// The Create of a concrete option: the row parent's Create first, then the
// row's type and label.
inline void Options_RowCreate(const CGameCode& g, const char* type, const char* label)
{
    g.Call(GameFn::action_inherited);
    g.Self(GameVar::valueType) = type;
    g.Self(GameVar::optName) = label;
}
inline void Options_ListCreate(const CGameCode& g, const char* label, int first, int last)
{
    Options_RowCreate(g, "LIST", label);
    g.Self(GameVar::listMin) = first;
    g.Self(GameVar::listMax) = last;
}

// The rows applied only once the cursor has left them (Resolution, VSync):
// armed while they hold the cursor, applied in the first End Step after it
// left when the value then differs from the one last applied.
inline void Options_DeferredCreate(const CGameCode& g, const LinkNameRecord& global)
{
    g.Self(GameVar::thing) = 0;
    g.Self(GameVar::originalValue) = g.Global(global);
}
inline void Options_DeferredBeginStep(const CGameCode& g, const LinkNameRecord& global)
{
    if (g.Self(GameVar::isSelected).Truth()) g.Self(GameVar::thing) = 1;
    g.Self(GameVar::value) = g.Global(global);
}
// Copies the value into its global; true when the setting is to be applied now.
inline bool Options_DeferredEndStep(const CGameCode& g, const LinkNameRecord& global)
{
    g.Self(GameVar::changed) = Game_NotEqual(g.Self(GameVar::value), g.Self(GameVar::originalValue)) ? 1 : 0;
    g.Global(global) = g.Self(GameVar::value);
    return Game_Equal(g.Self(GameVar::thing), 1) && !g.Self(GameVar::isSelected).Truth() &&
           Game_Equal(g.Self(GameVar::changed), 1);
}
