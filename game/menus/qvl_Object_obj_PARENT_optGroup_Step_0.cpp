#include <algorithm>

#include "game/menus/OptionsScreen.h"

// A tab: its caption eases toward its drop, the pointer on the caption focuses
// it (and hides every other tab) once the player has used the mouse here, and while focused it takes DOWN or A into
// its column, B or Escape out of the screen, and RIGHT, LEFT or a shoulder to
// the neighbouring tab.
void qvl_Object_obj_PARENT_optGroup_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace OptionsScreen;
    g.Self(GameVar::yOffset) = g.Call(GameFn::lerp, g.Self(GameVar::yOffset), g.Self(GameVar::yOffsetGoal), 0.1);
    if (!g.Self(GameVar::ready).Truth() && Options_NoInput(g)) g.Self(GameVar::ready) = 1;

    const double x = g.Builtin(GameVar::x).Real(), y = g.Builtin(GameVar::y).Real();
    const double xDraw = g.Self(GameVar::xDraw).Real();
    if (Options_PointerUsed(g) && Options_PointerIn(g, x + 128 + xDraw, 0, x + std::max(96.0, xDraw) + 224, y + 32)) {
        g.SetVar(kGroupParent, GameVar::isSelected, 0);
        g.SetVar(kGroupParent, GameVar::isActive, 0);
        g.Self(GameVar::isSelected) = 1;
        g.Self(GameVar::isActive) = 1;
    }
    if (!Game_Equal(g.Self(GameVar::isSelected), 1) || !Game_Equal(g.Self(GameVar::isActive), 1)) return;

    if (Options_Input(g, "DOWN") || (Options_Input(g, "A") && Game_Equal(g.Self(GameVar::ready), 1))) {
        g.Self(GameVar::ready) = 0;
        g.Self(GameVar::isActive) = 0;
        g.SetVar(g.Self(GameVar::firstNode), GameVar::ready, 0);
        g.SetVar(g.Self(GameVar::firstNode), GameVar::isSelected, 1);
    }
    // Every press starts a fade of its own; the tab keeps the focus.
    if (Options_Input(g, "B") || (Options_Escape(g) && Game_GreaterEqual(g.Self(GameVar::ready), 1))) {
        const CValue fade = g.Call(GameFn::instance_create, 0, 0, kFadeBlack);
        g.SetVar(fade, GameVar::target, kMenuRoom);
    }
    if ((Options_Input(g, "RIGHT") || Options_Button(g, kShoulderRight)) && !Options_IsNoone(g.Self(GameVar::grpNext)) &&
        Game_Equal(g.Self(GameVar::ready), 1))
        Options_HandTabOver(g, g.Builtin(GameVar::id), g.Self(GameVar::grpNext));
    if ((Options_Input(g, "LEFT") || Options_Button(g, kShoulderLeft)) &&
        !Options_IsNoone(g.Self(GameVar::grpPrevious)) && Game_Equal(g.Self(GameVar::ready), 1))
        Options_HandTabOver(g, g.Builtin(GameVar::id), g.Self(GameVar::grpPrevious));
}
