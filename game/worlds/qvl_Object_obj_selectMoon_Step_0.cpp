#include "game/worlds/Worlds_Nodes.h"

#include <cmath>

// Eases the turn and the height a tenth of the way to their goals each step;
// within 8 degrees and 32 pixels the view counts as settled, and the cursor
// is told the frame to step towards (18 settled, 0 moving).
void qvl_Object_obj_selectMoon_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const double angleGoal = g.Self(GameVar::selectAngle).Real(), yGoal = g.Self(GameVar::yGoal).Real();
    const double angle = g.Self(GameVar::selectAngleActual).Real();
    g.Self(GameVar::selectAngleActual) = angle + (angleGoal - angle) * 0.1;
    const double y = g.Builtin(GameVar::y).Real();
    g.SetBuiltin(GameVar::y, y + (yGoal - y) * 0.1);
    const bool settled = Game_Less(std::fabs(g.Self(GameVar::selectAngleActual).Real() - angleGoal), 8) &&
                         Game_Less(std::fabs(g.Builtin(GameVar::y).Real() - yGoal), 32);
    g.Self(GameVar::isMoving) = settled ? 0 : 1;
    g.SetVar(Worlds::kSelector, GameVar::image_index_goal, settled ? 18 : 0);
}
