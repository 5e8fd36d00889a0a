// A joined copy of the whole game and the host it joined: the copy runs the
// real menu room (the lobby's seeds of a fresh game), and a plain socket
// plays the host, which takes the copy in as client 777 and then sends it
// what the test tells it to.
#pragma once

#include "support/NetGuard.h"
#include "tests/game/lan/lan_test_support.h"
#include "tests/game/lobby/lobby_test_support.h"

namespace LanTest {

class JoinedCopy : public LobbyTest::LobbyGame {
protected:
    static constexpr int32_t kMenuRoom = 2;

    void SetUp() override { Network_SetBroadcastAddress("127.255.255.255"); }
    void TearDown() override { NetGuard_Reset(); }

    CInstance* Setup() const { return First(kNetworkSetup); }
    CInstance* Client() const { return First(kClient); }

    // What the test's copy has of a game's start-up beyond the menus' seeds,
    // given before it joins.
    virtual void SeedGame() {}

    // The main screen up, with the LAN anchor (as the start-up room leaves
    // it) listening on the test host's port; then the copy asks to join the
    // host, as JOIN GAME does, and sends its join request.
    void AskToJoin()
    {
        StartGame();
        if (HasFatalFailure()) return;
        SeedGame();
        Enter(kMenuRoom);
        for (int step = 0; step < 90 && Of(MenusTest::kMainMenu).empty(); ++step) h.Tick();
        ASSERT_NE(First(MenusTest::kMainMenu), nullptr) << h.Console();
        CInstance* setup = RunTest::RunHarness::Create(kNetworkSetup, 0, 0);
        ASSERT_NE(setup, nullptr);
        Var(setup, GameVar::UDPBroadcastPort) = host.Port();
        h.Tick();
        Call("ds_list_add", {Global(GameVar::SERVER_LIST).Real(), "127.0.0.1"});
        Call("ds_list_add", {Global(GameVar::SERVER_NAMES).Real(), "KELDAN"});
        Var(Setup(), GameVar::client_join) = 1;
        h.Tick();
        ASSERT_NE(Client(), nullptr);
        const std::vector<Peer::Datagram> got = host.Take();
        ASSERT_EQ(Peer::Kind(got, kJoin).size(), 1u);
        clientPort = got[0].fromPort;
        joinSequence = Parse(got[0].bytes).sequence;
        RValue id = RValue_MakeUndefined();
        Variable_GetValue(nullptr, GameVar::game_id.id, ARRAY_INDEX_NONE, &id);
        tag = uint32_t(RValue_ToReal(&id) + 1);
        RValue_Release(&id);
    }

    // The host takes the copy in: slot 0 locked in with character 3, which
    // also brings the copy's menu down to the lobby.
    void Join()
    {
        AskToJoin();
        if (HasFatalFailure()) return;
        Tell(kLobbyState, {0, 103});
        h.Tick(2);
        ASSERT_EQ(Var(Client(), GameVar::client_id).Real(), 777);
        ASSERT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "LOBBY");
    }

    // A packet from the host, the join request acknowledged.
    void Tell(uint8_t kind, const Bytes& payload = {})
    {
        host.Send(clientPort, Packet(tag, 777, hostSequence++, joinSequence, 0, kind, payload));
    }

    Peer host;
    int clientPort = 0;
    uint32_t tag = 0, joinSequence = 0, hostSequence = 1000;
};

}  // namespace LanTest
