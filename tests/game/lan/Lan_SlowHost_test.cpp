// A host on a slow machine: its name broadcasts keep to about 0.75 s of the
// game's time, so that a listener, which forgets a host not heard for 2.5 s,
// keeps it in its list of hosts at any frame rate.

#include "support/NetGuard.h"
#include "tests/game/lan/lan_test_support.h"

namespace {

using namespace LanTest;

TEST(LanSlowHost, TheNameIsBroadcastOftenerThanListenersForgetTheHost)
{
    Network_SetBroadcastAddress("127.255.255.255");
    // Steps a second, and the most steps between two name broadcasts.
    struct Case {
        int rate;
        int most;
    };
    for (const Case& c : {Case{60, 45}, Case{20, 15}, Case{15, 12}, Case{10, 8}, Case{4, 3}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " steps a second");
        const int port = FreeUdpPort();
        Peer listener(port);
        LanGame game;
        game.Start(port);
        game.Enter(kMenuRoom);
        game.h.Tick();
        ASSERT_GE(game.Socket(), 0) << game.h.Console();
        Var(game.Setup(), GameVar::create_server) = 1;
        const int64_t frame = 1000000 / c.rate;
        std::vector<int> names;  // the steps at which a name broadcast was heard
        for (int step = 0; step < 120; ++step) {
            // The step's work took the whole frame's time and more: the
            // frame loop waits nothing, and the step sees the slow pace.
            game.h.Advance(frame);
            game.h.Tick();
            for (const Peer::Datagram& d : listener.Take())
                if (d.bytes.size() > 6 && d.bytes[6] == kSendName) names.push_back(step);
        }
        ASSERT_GE(names.size(), 3u);
        for (size_t i = 1; i < names.size(); ++i) {
            const int gap = names[i] - names[i - 1];
            EXPECT_LE(gap, c.most) << "between broadcasts " << i - 1 << " and " << i;
            EXPECT_LT(double(gap) * double(frame), 2500000.0) << "a listener would forget the host";
        }
        NetGuard_Reset();
        Network_SetBroadcastAddress("127.255.255.255");
    }
}

}  // namespace
