#include "game/support/Game.h"
#include "game/victory/Victory.h"

#include <cmath>

using namespace Victory;

// The marker shows its slot's frame and turns a degree a step.  Once its
// slot's gem has stood at the winning line it floats up a fifth of the way to
// the line each step, and within 4 pixels of it counts as arrived.
void qvl_Object_obj_menu_player_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const CValue slot(g.Self(GameVar::player_id));
    g.SetBuiltin(GameVar::image_index, slot);
    g.SetBuiltin(GameVar::image_angle, g.Builtin(GameVar::image_angle).Real() + 1);
    const CValue flags = g.Var(kWinControl, GameVar::a_wintime);
    if (!Game_Equal(flags.Read(slot.Int()), 1)) return;
    const double line = g.Var(kWinControl, GameVar::i_temp).Real();
    double y = g.Builtin(GameVar::y).Real();
    if (Game_Greater(y, line)) {
        y = (y * 4 + line) / 5;
        g.SetBuiltin(GameVar::y, y);
        y = g.Builtin(GameVar::y).Real();
    }
    if (Game_Less(std::fabs(y - line), 4)) g.Self(GameVar::did_win) = 1;
}
