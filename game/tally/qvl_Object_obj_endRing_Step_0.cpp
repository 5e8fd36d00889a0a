#include "game/tally/Tally.h"

// The ring grows or shrinks, turns, thins and fades.  A ring shrunk past
// nothing goes; a ring faded out goes and runs the tally's winner check.
void qvl_Object_obj_endRing_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    using namespace Tally;
    g.Self(GameVar::r) += g.Self(GameVar::rInc);
    g.Self(GameVar::a) += g.Self(GameVar::aInc);
    if (Game_Greater(g.Self(GameVar::a), 360)) g.Self(GameVar::a) -= 360;
    g.Self(GameVar::w) += g.Self(GameVar::wInc);
    g.SetBuiltin(GameVar::image_alpha, g.Builtin(GameVar::image_alpha).Real() + g.Self(GameVar::alphaInc).Real());
    const bool shrunk = Game_Less(g.Self(GameVar::r), 0);
    if (shrunk) g.Call(GameFn::instance_destroy);
    if (Game_LessEqual(g.Builtin(GameVar::image_alpha), 0)) {
        if (!shrunk) g.Call(GameFn::instance_destroy);
        for (CInstance* tally : g.With(kScoreTally)) {
            (void)tally;
            g.Call(GameFn::event_user, 0);
        }
    }
}
