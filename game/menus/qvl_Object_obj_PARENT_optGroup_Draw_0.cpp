#include "game/menus/OptionsScreen.h"

// A tab's caption, white in font 10 at x 192 plus its offset: half
// transparent, dropping 8 pixels while shown and 12 at full alpha while
// focused.
void qvl_Object_obj_PARENT_optGroup_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace OptionsScreen;
    g.Self(GameVar::yOffsetGoal) = 0;
    double alpha = 0.5;
    if (g.Self(GameVar::isSelected).Truth()) g.Self(GameVar::yOffsetGoal) = 8;
    if (g.Self(GameVar::isActive).Truth()) {
        alpha = 1;
        g.Self(GameVar::yOffsetGoal) = 12;
    }
    g.Call(GameFn::draw_set_colour, kWhite);
    g.Call(GameFn::draw_set_halign, kAlignLeft);
    g.Call(GameFn::draw_set_valign, kAlignMiddle);
    g.Call(GameFn::draw_set_alpha, alpha);
    g.Call(GameFn::draw_set_font, GameFont::fnt_10);
    g.Call(GameFn::draw_text, 192 + g.Self(GameVar::xDraw).Real(),
           g.Builtin(GameVar::y).Real() + g.Self(GameVar::yOffset).Real(), g.Self(GameVar::grpName));
}
