#include "game/worlds/Worlds_Nodes.h"

// The wiggle of a world that can be unlocked: fifteen swings between +10 and
// -10 degrees, 4 steps apart, then 50 steps of rest before the next burst.
void qvl_Object_obj_PARENT_selectNode_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::wiggle) = 1 - g.Self(GameVar::wiggle).Real();
    g.SetBuiltin(GameVar::image_angle, Game_Equal(g.Self(GameVar::wiggle).Real(), 1) ? 10 : -10);
    if (!Game_Equal(g.Self(GameVar::wiggleCount).Real(), 0)) {
        g.SetBuiltin(GameVar::alarm, 4, 0);
        g.Self(GameVar::wiggleCount) -= 1;
    } else {
        g.SetBuiltin(GameVar::alarm, 50, 0);
        g.Self(GameVar::wiggleCount) = 14;
    }
}
