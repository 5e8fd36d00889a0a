#include "game/support/Game.h"

// The logo card, centred on the first page, fading in from nothing.
void qvl_Object_obj_intro_Quillmar_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::x, g.Builtin(GameVar::view_xview, 0).Real() + g.Builtin(GameVar::view_wview, 0).Real() / 2);
    g.SetBuiltin(GameVar::y, g.Builtin(GameVar::view_hview, 0).Real() / 2);
    g.SetBuiltin(GameVar::image_alpha, 0);
    g.Self(GameVar::thing) = 0;
}
