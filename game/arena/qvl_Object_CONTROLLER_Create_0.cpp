#include "game/support/Game.h"

// The controller's constants: the end-of-round timer, the slow-motion step,
// the backdrops' screen constant and the shake offsets; on a LAN client,
// `server_tally` becomes 1 when the host's winner banner is confirmed.
void qvl_Object_CONTROLLER_Create_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.Self(GameVar::winTimer) = -1;
    g.Self(GameVar::winTimerMax) = 30;
    g.Global(GameVar::slowSegment) = 0.05;
    g.Global(GameVar::screenConst) =
        (g.Global(GameVar::display_height).Real() + g.Global(GameVar::display_width).Real()) / 2 / 1250;
    g.Self(GameVar::t1) = 180;
    g.Self(GameVar::xDisplacement) = 0;
    g.Self(GameVar::yDisplacement) = 0;
    g.Self(GameVar::server_tally) = 0;
}
