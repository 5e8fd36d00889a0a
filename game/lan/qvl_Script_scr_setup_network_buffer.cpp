#include "game/support/Game.h"

// Stand-in until the LAN protocol: one send buffer of 256 bytes, made on
// first use and kept as obj_network_setup's `buffer_array`[0], rewound and
// given a header of 14 zero bytes (game tag, client id, sequence,
// acknowledgement and its bits); the caller's `send_buffer_index` is 0.
// Without an obj_network_setup there is no buffer: -1.
RValue* qvl_Script_scr_setup_network_buffer(CInstance* self, CInstance* other, RValue* result, int argc,
                                            RValue** args)
{
    GAME_SCRIPT(g);
    constexpr int kNetworkSetup = 5, kFixed = 0, kU16 = 3, kU32 = 5, kSeekStart = 0;
    if (!g.Call(GameFn::instance_exists, kNetworkSetup).Truth()) return g.Return(-1);
    CValue buffer = -1;
    for (CInstance* setup : g.With(kNetworkSetup)) {
        (void)setup;
        if (!g.Self(GameVar::buffer_array).IsSet())
            g.Self(GameVar::buffer_array).Write(0) = g.Call(GameFn::buffer_create, 256, kFixed, 1);
        buffer = CValue(g.Self(GameVar::buffer_array).Read(0));
        break;
    }
    g.Call(GameFn::buffer_seek, buffer, kSeekStart, 0);
    g.Call(GameFn::buffer_write, buffer, kU32, 0);
    for (int i = 0; i < 3; ++i) g.Call(GameFn::buffer_write, buffer, kU16, 0);
    g.Call(GameFn::buffer_write, buffer, kU32, 0);
    g.Self(GameVar::send_buffer_index) = 0;
    return g.Return(buffer);
}
