#include "game/menus/OptionsScreen.h"

// A row finds its neighbours in its column (skipping one gap line above or
// below) and the skin lying on it, takes the defaults of a level row, and
// starts selected when a tab lies in the cell above it.
void qvl_Object_obj_PARENT_option_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace OptionsScreen;
    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    g.Self(GameVar::sliderChild) = kNoone;
    g.Self(GameVar::optSkin) = kNoone;
    const double above = g.Call(GameFn::place_meeting, x, y - 1, kGap).Truth() ? -32 : 0;
    g.Self(GameVar::optPrevious) = g.Call(GameFn::instance_position, x + 16, y - 16 + above, kRowParent);
    const double below = g.Call(GameFn::place_meeting, x, y + 1, kGap).Truth() ? 32 : 0;
    g.Self(GameVar::optNext) = g.Call(GameFn::instance_position, x + 16, y + 48 + below, kRowParent);
    g.Self(GameVar::optSkin) = g.Call(GameFn::instance_position, x, y, kSkinParent);

    g.Self(GameVar::valueType) = "INT";
    g.Self(GameVar::intMin) = 0;
    g.Self(GameVar::intMax) = 100;
    g.Self(GameVar::listMin) = 0;
    g.Self(GameVar::listMax) = 100;
    g.Self(GameVar::rightHold) = 0;
    g.Self(GameVar::leftHold) = 0;
    g.Self(GameVar::timeSinceLastMove) = 0;
    g.Self(GameVar::isSelected) = 0;
    if (g.Call(GameFn::place_meeting, x, y - 16, kGroupParent).Truth()) g.Self(GameVar::isSelected) = 1;
    g.Self(GameVar::optName) = "TEMP";
    g.Self(GameVar::value) = -1;
    g.Self(GameVar::ready) = 1;
    g.Self(GameVar::xOffset) = 0;
    g.Self(GameVar::xOffsetGoal) = 0;
    // The owning tab sets optParent from its own Create, which may run before
    // or after this one.  A row that no tab's column reaches gets noone here,
    // so that its events see a row without a tab instead of reading a
    // variable that was never set.
    if (!g.Self(GameVar::optParent).IsSet()) g.Self(GameVar::optParent) = kNoone;
}
