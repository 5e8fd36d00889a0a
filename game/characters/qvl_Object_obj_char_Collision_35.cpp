#include "game/characters/Lan_Messages.h"
#include "game/support/Game.h"

// A bullet touches the character: its own bullet, once it may hit, is
// caught; another player's bullet kills it (the LAN server tells every
// client first).  A client only presents the outcome and waits for the
// server; a bullet it shows for the server's is gone once caught.
void qvl_Object_obj_char_Collision_35(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    const bool client = Game_Truth(g.Global(GameVar::gNetworked)) && g.Global(GameVar::gServer).Int() <= 0;
    const CValue owner(g.Other(GameVar::actual_id));
    if (Game_Equal(owner, g.Self(GameVar::actual_id))) {
        if (g.Other(GameVar::can_hit).Int() > 0) {
            g.Self(GameVar::localEvent) = 2;
            g.Self(GameVar::otherActualID) = owner;
            g.Call(GameFn::event_user, 1);
            if (!client) g.Call(GameFn::event_user, 2);
            g.Self(GameVar::localEvent) = 0;
            if (client) {
                for (CInstance* bullet : g.With(GameObj::obj_bullet)) {
                    (void)bullet;
                    if (Game_Equal(g.Self(GameVar::actual_id), owner)) g.Call(GameFn::instance_destroy);
                }
            }
        }
        return;
    }
    if (Game_Greater(g.Global(GameVar::gServer), 0.5)) {
        Lan::SendToClients(g, true, [&](const CValue& buffer) {
            Lan::Write(g, buffer, Lan::kU8, Lan::Kind(g, GameVar::PLAYER_KILL));
            Lan::Write(g, buffer, Lan::kU8, 0);
            Lan::Write(g, buffer, Lan::kU8, g.Self(GameVar::actual_id));
            Lan::Write(g, buffer, Lan::kU8, owner);
        });
    }
    g.Self(GameVar::localEvent) = 3;
    g.Self(GameVar::otherActualID) = owner;
    g.Call(GameFn::event_user, 1);
    if (!client) g.Call(GameFn::event_user, 2);
    g.Self(GameVar::localEvent) = 0;
}
