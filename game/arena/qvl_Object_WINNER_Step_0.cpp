#include "game/support/Game.h"

// The characters fade out together (and go once faded) while the view
// slowly zooms out.  On a LAN client the host's confirm, which the client
// object leaves in the controller's `server_tally`, confirms this banner as
// well, so that this copy's tally opens with the host's.
void qvl_Object_WINNER_Step_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (Game_Truth(g.Self(GameVar::can_restart)) && Game_Truth(g.Var(GameObj::CONTROLLER, GameVar::server_tally))) {
        g.Self(GameVar::countdown_number) = 0;
        g.Self(GameVar::pre_show) = 0;
        g.Self(GameVar::can_restart) = 0;
    }
    if (g.Call(GameFn::instance_exists, GameObj::obj_char).Truth()) {
        const double alpha = g.BuiltinOf(GameObj::obj_char, GameVar::image_alpha).Real() - 0.05;
        g.SetBuiltinOf(GameObj::obj_char, GameVar::image_alpha, alpha);
        if (Game_LessEqual(g.BuiltinOf(GameObj::obj_char, GameVar::image_alpha), 0)) {
            for (CInstance* c : g.With(GameObj::obj_char)) {
                (void)c;
                g.Call(GameFn::instance_destroy);
            }
        }
    }
    const CValue zoom = g.Call(GameFn::lerp, g.Var(GameObj::CONTROLLER, GameVar::zoomTarget), 450, 0.001);
    g.SetVar(GameObj::CONTROLLER, GameVar::zoomTarget, zoom);
}
