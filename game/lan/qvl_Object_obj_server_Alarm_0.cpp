#include "game/lan/Lan_Protocol.h"

using namespace Lan;

// The name broadcast, every `server_broadcast_cooldown` steps while the
// menu room is shown; in any other room the broadcasts stop.
void qvl_Object_obj_server_Alarm_0(CInstance* self, CInstance* other)
{
    GAME_CODE(g);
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
    g.SetBuiltin(GameVar::alarm, g.Self(GameVar::server_broadcast_cooldown), 0);
}
