#include "game/support/Game.h"

// A bullet goes: its flight is reported (once), its marker goes with it and
// its shooter has no bullet out any more.
void qvl_Object_obj_bullet_Destroy_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Greater(g.Self(GameVar::updateSent), 0.5)) g.Call(GameFn::event_perform, 7, 10);
    for (CInstance* marker : g.With(g.Self(GameVar::child))) {
        (void)marker;
        g.Call(GameFn::instance_destroy);
    }
    g.SetVar(g.Self(GameVar::parent), GameVar::myBullet, -4);
}
