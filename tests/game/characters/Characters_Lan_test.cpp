// What a LAN server tells its clients about the round: the next stage, a
// shot and a kill by it, a fall, and the characters' regular updates, each after
// the packet header; a client slot without an address, or a header writer
// without a free buffer, gets nothing.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "Files/Function/builtin_test_support.h"
#include "Files/Networking/qkSocket.h"
#include "Files/Object/Object_Event.h"
#include "tests/game/arena/arena_test_support.h"

namespace {

using namespace ArenaTest;

using Bytes = std::vector<uint8_t>;

// A local UDP port the test reads datagrams from.
class Listener {
public:
    Listener()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        fcntl(m_fd, F_SETFL, O_NONBLOCK);
    }
    ~Listener() { close(m_fd); }
    int Port() const { return m_port; }
    // The messages received so far: each datagram without the runner's
    // frame and the game's packet header.
    std::vector<Bytes> Take()
    {
        std::vector<Bytes> out;
        uint8_t data[2048];
        for (;;) {
            ssize_t n = recv(m_fd, data, sizeof data, 0);
            if (n < 0) break;
            const size_t skip = size_t(NET_PACKET_HEADER_SIZE) + kGameHeader;
            out.push_back(size_t(n) > skip ? Bytes(data + skip, data + n) : Bytes{});
        }
        return out;
    }

    static constexpr size_t kGameHeader = 14;

private:
    int m_fd = -1;
    int m_port = 0;
};

class LanServer : public testing::Test {
protected:
    void SetUp() override
    {
        a.Start();
        Global(GameVar::gNetworked) = 1;
        Global(GameVar::gServer) = 1;
        Global(GameVar::mUDPSocket) = CallReal("network_create_socket", {1});
        CInstance* setup = a.Of(kNetworkSetup).at(0);
        Var(setup, GameVar::NEXT_STAGE) = 9;
        Var(setup, GameVar::PLAYER_KILL) = 10;
        Var(setup, GameVar::PLAYER_UPDATE) = 11;
        server = RunTest::RunHarness::Create(kServer, 0, 0);
        Var(server, GameVar::MAX_CLIENTS) = 3;
        Var(server, GameVar::ip_array).Write(0) = "127.0.0.1";
        Var(server, GameVar::ip_array).Write(1) = 0;
        Var(server, GameVar::ip_array).Write(2) = "127.0.0.1";
        Var(server, GameVar::port_array).Write(0) = client0.Port();
        Var(server, GameVar::port_array).Write(1) = 0;
        Var(server, GameVar::port_array).Write(2) = client2.Port();
        Global(GameVar::freshGame) = 0;  // no shields: a shot reaches its target
        a.Enter();
    }
    // Messages of one kind, in order.
    static std::vector<Bytes> Kind(const std::vector<Bytes>& all, uint8_t kind)
    {
        std::vector<Bytes> out;
        for (const Bytes& b : all)
            if (!b.empty() && b[0] == kind) out.push_back(b);
        return out;
    }

    ArenaGame a;
    Listener client0, client2;
    CInstance* server = nullptr;
};

TEST_F(LanServer, NextStageGoesToEveryClientWithAnAddress)
{
    Global(GameVar::levelPointer) = 3;
    CInstance* ctl = a.Controller();
    New_Room = ROOM_CHANGE_NONE;
    PerformEventForInstance(ctl, ctl, EVENT_OTHER, 10);
    const uint8_t index = uint8_t(Global(GameVar::level_index).Int());
    for (Listener* l : {&client0, &client2}) {
        const std::vector<Bytes> stage = Kind(l->Take(), 9);
        ASSERT_EQ(stage.size(), 1u);
        EXPECT_EQ(stage[0], (Bytes{9, index}));
    }
    CInstance* setup = a.Of(kNetworkSetup).at(0);
    EXPECT_EQ(RValue_ToReal(&Var(setup, GameVar::buffer_size_array).Read(0)), Listener::kGameHeader + 2)
        << "the size kept for resending";
}

TEST_F(LanServer, UpdatesEveryTwentyFirstStepAndAKillByAShot)
{
    a.h.Tick(42);
    std::vector<Bytes> updates = Kind(client0.Take(), 11);
    ASSERT_EQ(updates.size(), 4u) << "two characters, each every 21st step";
    // slot, x - 480 and y - 480 (u16), travelling, direction / 90, speed
    // (u16), can shoot.
    EXPECT_EQ(updates[0], (Bytes{11, 0, 128, 1, 32, 1, 0, 0, 7, 0, 1}));
    EXPECT_EQ(updates[1], (Bytes{11, 1, 0, 3, 128, 1, 0, 0, 7, 0, 1}));
    EXPECT_EQ(Kind(client2.Take(), 11).size(), 4u);

    ASSERT_TRUE(a.PastCountdown());
    a.Tap(kKeyI);
    a.h.Tick(20);
    a.Tap(kLeft);
    for (int i = 0; i < 60 && a.Character(0); ++i) a.h.Tick();
    ASSERT_EQ(a.Character(0), nullptr);
    const std::vector<Bytes> told = client0.Take();
    const std::vector<Bytes> kills = Kind(told, 10);
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0], (Bytes{10, 0, 0, 1})) << "cause 0, victim 0, killer 1";
    // The shot itself: slot 1 at (1248, 768), less the grid origin (480,
    // 480), to the left (180 / 90).
    const std::vector<Bytes> shots = Kind(told, 12);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0], (Bytes{12, 1, 0x00, 0x03, 0x20, 0x01, 2}));
    EXPECT_EQ(Kind(client2.Take(), 12).size(), 1u) << "to every client with an address";
}

TEST_F(LanServer, FallIsToldWithCauseTwo)
{
    ASSERT_TRUE(a.PastCountdown());
    client0.Take();
    for (CInstance* f : a.Of(kFloor))
        if (ArenaGame::Builtin(f, GameVar::x) == 1248 && ArenaGame::Builtin(f, GameVar::y) == 864)
            RunTest::RunHarness::Destroy(f);
    a.h.Tick();
    const std::vector<Bytes> kills = Kind(client0.Take(), 10);
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0], (Bytes{10, 2, 1}));
}

TEST_F(LanServer, NoFreeBufferSkipsTheClient)
{
    // Without the LAN set-up object the header writer has no buffer.
    RunTest::RunHarness::Destroy(a.Of(kNetworkSetup).at(0));
    a.h.ClearConsole();
    a.h.Tick(42);
    CInstance* ctl = a.Controller();
    New_Room = ROOM_CHANGE_NONE;
    PerformEventForInstance(ctl, ctl, EVENT_OTHER, 10);
    EXPECT_TRUE(client0.Take().empty());
    EXPECT_TRUE(client2.Take().empty());
    EXPECT_EQ(a.h.Console().find("ERROR"), std::string::npos) << a.h.Console();
}

}  // namespace
