#include "game/support/Game.h"

// (latest, incoming): whether a sequence number is newer than (or equal to)
// the latest accepted one across the wrap from 65535 to 0.  The distance
// forward is left in the caller's `new_seq_diff`.
RValue* qvl_Script_scr_is_packet_recent(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    GAME_SCRIPT(g);
    const double latest = g.Arg(0).Real(), incoming = g.Arg(1).Real();
    g.Self(GameVar::new_seq_diff) = incoming - latest;
    if (incoming >= latest && incoming - latest <= 32767.5) return g.Return(true);
    if (latest > incoming && latest - incoming > 32767.5) {
        g.Self(GameVar::new_seq_diff) = 65536 - latest + incoming;
        return g.Return(true);
    }
    return g.Return(false);
}
