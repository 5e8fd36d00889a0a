#include "game/support/Game.h"
#include "game/victory/Victory.h"

using namespace Victory;

// The gem in its slot's colour.  Standing at the winning line it jitters 3 to
// 6 pixels above its place every frame and raises its slot's flag on the
// score display, which sends the slot's marker up.
void qvl_Object_obj_gems_Draw_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::image_blend, g.Self(GameVar::c_temp));
    const double atLine = g.Var(kWinControl, GameVar::i_temp).Real() - 4;
    if (Game_NotEqual(g.Builtin(GameVar::y).Real(), atLine)) {
        g.Call(GameFn::draw_self);
        return;
    }
    const double y = g.Builtin(GameVar::y).Real() + g.Call(GameFn::irandom, 3).Real() - 6;
    g.Call(GameFn::draw_sprite_ext, g.Builtin(GameVar::sprite_index), 0, g.Builtin(GameVar::x), y, 1, 1, 0,
           g.Self(GameVar::c_temp), 1);
    const int slot = g.Self(GameVar::player_id).Int();
    for (CInstance* display : g.With(kWinControl)) {
        (void)display;
        g.Self(GameVar::a_wintime).Write(slot) = 1;
    }
}
