#include "game/support/Game.h"

// The characters fade out together (and go once faded) while the view
// slowly zooms out.  On a LAN client the host's confirm, which the client
// object leaves in the controller's `server_tally`, confirms this banner as
// well, so that this copy's tally opens with the host's.
void qvl_Object_WINNER_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    constexpr int kChar = 8, kController = 28;
    if (Game_Truth(g.Self(GameVar::can_restart)) && Game_Truth(g.Var(kController, GameVar::server_tally))) {
        g.Self(GameVar::countdown_number) = 0;
        g.Self(GameVar::pre_show) = 0;
        g.Self(GameVar::can_restart) = 0;
    }
    if (g.Call(GameFn::instance_exists, kChar).Truth()) {
        const double alpha = g.BuiltinOf(kChar, GameVar::image_alpha).Real() - 0.05;
        g.SetBuiltinOf(kChar, GameVar::image_alpha, alpha);
        if (Game_LessEqual(g.BuiltinOf(kChar, GameVar::image_alpha), 0)) {
            for (CInstance* c : g.With(kChar)) {
                (void)c;
                g.Call(GameFn::instance_destroy);
            }
        }
    }
    const CValue zoom = g.Call(GameFn::lerp, g.Var(kController, GameVar::zoomTarget), 450, 0.001);
    g.SetVar(kController, GameVar::zoomTarget, zoom);
}
