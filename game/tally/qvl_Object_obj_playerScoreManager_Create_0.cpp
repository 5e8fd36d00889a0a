#include "game/support/Game.h"

// A score panel before the tally gives it its slot: nothing laid, the bar
// and the panel still off to the left, the portrait's first frame.
void qvl_Object_obj_playerScoreManager_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::currentCount) = 1;
    g.Self(GameVar::playerID) = -1;
    g.Self(GameVar::barWidth) = 0;
    g.Self(GameVar::panelWidth) = 0;
    g.Self(GameVar::stage) = 0;
    g.Self(GameVar::playerState) = 0;
}
