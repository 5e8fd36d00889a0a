#include "game/support/Game.h"

// Room start: a network warning that fell due during a match is shown at the
// start of the next match room, after pausing it; the check then rests.
void qvl_Object_obj_xboxOne_Other_4(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    if (!Game_Equal(g.Builtin(GameVar::room), GameRoom::GAME)) return;
    if (!Game_Truth(g.Global(GameVar::networkWarn)) || Game_Truth(g.Global(GameVar::networkWarned))) return;
    for (CInstance* pause : g.With(GameObj::PAUSE_MENU)) {
        (void)pause;
        g.Call(GameFn::event_user, 0);
    }
    g.Global(GameVar::networkWarn) = 0;
    g.Global(GameVar::networkWarned) = 1;
    g.Self(GameVar::networkTimer) = g.Self(GameVar::networkPing).Real() * 1000;
    g.Call(GameFn::instance_create, 0, 0, GameObj::obj_warning_network);  // obj_warning_network
}
