#include "game/lan/Lan_Protocol.h"

#include <algorithm>
#include <cmath>

using namespace Lan;

namespace {

// The time between two name broadcasts: `server_broadcast_cooldown` steps at
// the game's 60 steps a second.
constexpr double kBroadcastPeriod = 750000.0;  // microseconds

// The steps to the next broadcast: as many as take the period at the pace
// of this step, at most `server_broadcast_cooldown`.  A listener forgets a
// host it has not heard for `broadcast_timeout` (2.5 s), so a host on a slow
// machine (fewer than 18 steps a second) that waited its 45 steps would drop
// out of the lists between its broadcasts, and a player choosing it then
// would join nothing.
double StepsToNextBroadcast(CGameCode& g)
{
    const double most = g.Self(GameVar::server_broadcast_cooldown).Real();
    const double delta = g.Builtin(GameVar::delta_time).Real();
    if (!(delta > 0.0)) return most;
    const double steps = std::ceil(kBroadcastPeriod / delta - 1e-6);
    return std::max(1.0, std::min(most, steps));
}

}  // namespace

// The name broadcast, about every 0.75 s of the game's time (every
// `server_broadcast_cooldown` steps at full speed) while the menu room is
// shown.  In any other room (a match, its victory room) nothing goes out,
// but the alarm keeps its pace, so that a host back in its lobby after a
// match is announced again and new copies can find it.
void qvl_Object_obj_server_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
    g.SetBuiltin(GameVar::alarm, StepsToNextBroadcast(g), 0);
    if (!Game_Equal(g.Call(GameFn::room_get_name, g.Builtin(GameVar::room)), "MENU")) return;
    CInstance* setup = First(g, kNetworkSetup);
    if (!setup) return;
    const CValue buffer(g.Self(GameVar::broadcast_buffer));
    g.Call(GameFn::buffer_seek, buffer, kSeekStart, 0);
    g.Call(GameFn::buffer_write, buffer, kU32, Tag(g, setup));
    g.Call(GameFn::buffer_write, buffer, kU16, kDiscoveryMarker);
    g.Call(GameFn::buffer_write, buffer, kU8, Of(setup, GameVar::SEND_NAME));
    g.Call(GameFn::buffer_write, buffer, kString, g.Self(GameVar::mServerName));
    g.Call(GameFn::network_send_broadcast, g.Global(GameVar::mUDPSocket), Of(setup, GameVar::UDPBroadcastPort), buffer,
           g.Call(GameFn::buffer_tell, buffer));
}
