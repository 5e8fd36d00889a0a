// The game's LAN packets: Corvane hosting in its menu room (its LAN anchor
// on a port of this process's choosing, broadcasts kept on loopback) is sent
// each input as one datagram, framed as network_send_udp frames it or raw
// (the first byte chooses), and runs one step on it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Files/Networking/Network_Main.h"
#include "Files/Networking/qkSocket.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "game/support/Game.h"
#include "support/GameHarness.h"
#include "Files/Code/RValue_Convert.h"
#include "Files/Code/RValue_Array.h"
#include "Files/Variable/Variable_Access.h"
#include "tests/fuzz/FuzzTargets.h"

namespace {

constexpr int kNetworkSetup = 5, kMenuRoom = 2;

int FreeUdpPort()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

struct Host {
    RunTest::RunHarness h;
    int port = 0;
    int peer = -1;

    // As the LAN tests start the game: objects whose variables the client
    // writes keep no events, the rooms the host could be sent to are empty,
    // the match controller outlives a room change.
    void Start()
    {
        Network_SetBroadcastAddress("127.255.255.255");
        RunTest::UseLinkedGame(h);
        h.game.rooms[kMenuRoom]->instances.clear();
        h.game.rooms[kMenuRoom]->creationCode = -1;
        for (int object : {8, 28, 31, 63, 99, 103, 145})
            for (auto& events : h.game.objects[size_t(object)]->events) events.clear();
        h.game.objects[28]->persistent = true;
        for (int room : {6, 7}) {
            h.game.rooms[size_t(room)]->instances.clear();
            h.game.rooms[size_t(room)]->creationCode = -1;
        }
        gdw::Room start("rm_lan_fuzz");
        start.width = 1920;
        start.height = 1080;
        start.speed = 60;
        int32_t startRoom = h.AddRoom(start);
        std::vector<int32_t> order{startRoom};
        for (int32_t i = 0; i < startRoom; ++i)
            if (h.game.rooms[size_t(i)].has_value()) order.push_back(i);
        h.game.header.roomOrder = order;
        h.SetRecording(false);
        if (!h.Start({"-headless"})) abort();
        CGameCode::Global(GameVar::LEVEL_STATE) = "MAIN";
        CGameCode::Global(GameVar::NUM_PLAYERS) = 4;
        CGameCode::Global(GameVar::DEBUG) = 0;
        CGameCode::Global(GameVar::roomPrevious) = 0;
        CGameCode::Global(GameVar::level_index) = 0;
        CGameCode::Global(GameVar::ZeroPosX) = 480;
        CGameCode::Global(GameVar::ZeroPosY) = 480;
        for (int s = 0; s < 4; ++s) {
            CGameCode::Global(GameVar::a_players).Write(s) = "JOIN";
            CGameCode::Global(GameVar::a_player_character_assignment).Write(s) = 0;
            CGameCode::Global(GameVar::a_player_types).Write(s) = 0;
            CGameCode::Global(GameVar::a_player_controller_assignment).Write(s) = s;
        }
        port = FreeUdpPort();
        CInstance* setup = RunTest::RunHarness::Create(kNetworkSetup, 0, 0);
        if (!setup) abort();
        CGameCode::Slot(setup, GameVar::UDPBroadcastPort) = port;
        New_Room = kMenuRoom;
        h.Tick();
        h.Tick();  // the room change closed the socket; the step opens it again
        setup = Setup();
        if (!setup) {
            fprintf(stderr, "fuzz_lan_packets: the LAN anchor did not reach the menu room\n%s", h.Console().c_str());
            abort();
        }
        CGameCode::Slot(setup, GameVar::create_server) = 1;
        h.Tick();
        peer = socket(AF_INET, SOCK_DGRAM, 0);
    }

    CInstance* Setup() const
    {
        auto all = h.InstancesOf(kNetworkSetup);
        return all.empty() ? nullptr : all.front();
    }

    void Send(const uint8_t* data, size_t size, bool framed)
    {
        std::vector<uint8_t> b;
        if (framed) {
            uint32_t header[3] = {NET_PACKET_MAGIC, 12, uint32_t(size)};
            b.insert(b.end(), reinterpret_cast<uint8_t*>(header), reinterpret_cast<uint8_t*>(header) + 12);
        }
        b.insert(b.end(), data, data + size);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(uint16_t(port));
        sendto(peer, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
};

}  // namespace

namespace {
Host* g_host = nullptr;
Host& TheHost()
{
    if (!g_host) {
        g_host = new Host();
        g_host->Start();
    }
    return *g_host;
}
}  // namespace

uint32_t Fuzz_LanGameTag()
{
    TheHost();
    CInstance* setup = TheHost().Setup();
    RValue id = RValue_MakeUndefined();
    Variable_GetValue(nullptr, GameVar::game_id.id, ARRAY_INDEX_NONE, &id);
    double tag = RValue_ToReal(&id) + (setup ? CGameCode::Slot(setup, GameVar::network_version).Real() : 0);
    RValue_Release(&id);
    return uint32_t(tag);
}

int Fuzz_LanPackets(const uint8_t* data, size_t size)
{
    Host* host = &TheHost();
    if (size == 0) return 0;
    host->Send(data + 1, size - 1, data[0] & 1);
    host->h.Tick();
    host->h.ClearConsole();
    // A packet that sent the host elsewhere: back to the menu room.
    if (Current_Room != kMenuRoom) {
        New_Room = kMenuRoom;
        host->h.Tick();
    }
    return 0;
}
