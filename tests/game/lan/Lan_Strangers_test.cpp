// Who may send to a copy of the game: the host takes into a client slot only
// a join request from an address and port that holds none, keeps each slot
// to the address, port and id it gave, and frees a slot whose holder never
// names itself; a joined copy takes packets only from the address and port
// its join went to, before and after its host's first answer; the discovery
// list holds a bounded number of hosts, keeps ageing in every role and is
// forgotten once the copy joins or hosts; a host takes its own token only
// from this machine's addresses.  Strangers send from other loopback
// addresses (127.0.0.2 and on) or other ports.

#include "tests/game/game_calls_support.h"
#include "tests/game/lan/lan_test_support.h"
#include "support/NetGuard.h"

#include <set>

void qvl_Object_obj_server_Draw_64(CInstance* self, CInstance* other);

namespace {

using namespace LanTest;

class LanStrangers : public testing::Test {
protected:
    void SetUp() override { Network_SetBroadcastAddress("127.255.255.255"); }
    void TearDown() override { NetGuard_Reset(); }

    // A live host on a port of the test's, in the menu room.
    void Host()
    {
        port = FreeUdpPort();
        game.Start(port);
        game.Enter(kMenuRoom);
        game.h.Tick();
        ASSERT_GE(game.Socket(), 0) << game.h.Console();
        Var(game.Setup(), GameVar::create_server) = 1;
        game.h.Tick();
        ASSERT_NE(game.Server(), nullptr);
        tag = game.Tag();
    }

    // `peer` joins as a copy of the game does: its request, then its name
    // with the id the host's first packet gave it.  The slot it took.
    int Join(Peer& peer, uint32_t& id, uint32_t& sequence)
    {
        peer.Send(port, Packet(tag, 0, sequence++, 0, 0, kJoin));
        game.h.Tick();
        const int slot = SlotOf(peer);
        if (slot < 0) return -1;
        id = uint32_t(Real(Var(game.Server(), GameVar::client_id_array).Read(slot)));
        peer.Send(port, Packet(tag, id, sequence++, 0, 0, kSendName, {'C', 'L', 'I', 'E', 'N', 'T', 0}));
        game.h.Tick();
        peer.Take();
        return slot;
    }

    // The slot that holds `peer`'s address and port, or -1.
    int SlotOf(const Peer& peer) const
    {
        for (int i = 0; i < 3; ++i)
            if (Text(Var(game.Server(), GameVar::ip_array).Read(i)) == peer.Address() &&
                Real(Var(game.Server(), GameVar::port_array).Read(i)) == peer.Port())
                return i;
        return -1;
    }
    int Held() const
    {
        int held = 0;
        for (int i = 0; i < 3; ++i) held += Real(Var(game.Server(), GameVar::ip_array).Read(i)) != 0;
        return held;
    }

    LanGame game;
    int port = 0;
    uint32_t tag = 0;
};

// Every message kind (and a packet with no kind at all) with client id 0,
// an id the host never gave and the id of the slot's holder, from the
// holder's address and port, its address and another port, another address
// and its port, and another address and port, to a host with two free
// slots: only a join request from an address and port that holds no slot
// takes one; the holder's packets count for its slot with its id or id 0;
// nothing moves the holder's slot to another address or port.
TEST_F(LanStrangers, OnlyAJoinFromANewSenderTakesASlot)
{
    Host();
    Peer holder;
    uint32_t holderId = 0, holderSequence = 500;
    ASSERT_EQ(Join(holder, holderId, holderSequence), 0);
    ASSERT_EQ(Held(), 1);
    Peer sameAddress("127.0.0.1", 0), samePort("127.0.0.2", holder.Port()), elsewhere("127.0.0.3", 0);
    struct Source {
        const char* name;
        Peer* peer;
        bool holder;
    };
    const Source sources[] = {{"the holder", &holder, true},
                              {"its address, another port", &sameAddress, false},
                              {"another address, its port", &samePort, false},
                              {"another address and port", &elsewhere, false}};
    struct Id {
        const char* name;
        uint32_t id;
    };
    const Id ids[] = {{"id 0", 0}, {"an unknown id", holderId == 65533 ? 1 : holderId + 1}, {"the holder's id", holderId}};
    std::vector<int> kinds;
    for (int k = kKeepAlive; k <= kBulletUpdate; ++k) kinds.push_back(k);
    kinds.push_back(255);
    kinds.push_back(-1);  // the header alone

    for (const Source& source : sources) {
        for (const Id& id : ids) {
            for (int kind : kinds) {
                SCOPED_TRACE(std::string(source.name) + ", " + id.name + ", kind " + std::to_string(kind));
                CInstance* server = game.Server();
                const uint32_t sequence = (uint32_t(Real(Var(server, GameVar::ack_array).Read(0))) + 1) & 0xFFFF;
                Bytes packet = Packet(tag, id.id, sequence, 0, 0, uint8_t(kind));
                if (kind < 0) packet.pop_back();
                source.peer->Send(port, packet);
                game.h.Tick();
                const bool counts = source.holder && id.id != ids[1].id;
                EXPECT_EQ(Real(Var(server, GameVar::ack_array).Read(0)), counts ? sequence : sequence - 1)
                    << "counted for the holder's slot";
                EXPECT_EQ(Text(Var(server, GameVar::ip_array).Read(0)), "127.0.0.1");
                EXPECT_EQ(Real(Var(server, GameVar::port_array).Read(0)), holder.Port());
                EXPECT_EQ(Real(Var(server, GameVar::client_id_array).Read(0)), holderId);
                const bool joins = !source.holder && kind == kJoin;
                ASSERT_EQ(Held(), joins ? 2 : 1);
                if (joins) {
                    EXPECT_EQ(SlotOf(*source.peer), 1) << "the lowest free slot";
                    const double given = Real(Var(server, GameVar::client_id_array).Read(1));
                    EXPECT_NE(given, holderId);
                    EXPECT_GE(given, 1);
                    // Its slot goes again for the next case.
                    Var(server, GameVar::ip_array).Write(1) = 0;
                    Var(server, GameVar::client_id_array).Write(1) = 0;
                }
                for (const Source& s : sources) s.peer->Take();
                // The holder stays heard.
                if (!counts) {
                    holder.Send(port, Packet(tag, holderId, sequence, 0, 0, kKeepAlive));
                    game.h.Tick();
                    ASSERT_EQ(Real(Var(server, GameVar::ack_array).Read(0)), sequence);
                }
            }
        }
    }
}

// Three peers that never ask to join, sending keep-alives, updates and
// unknown kinds with id 0 and ids of their own, hold no slot, and a copy
// that asks then joins at once.  One that asks and then never names itself
// holds its slot for three seconds only, once, however often it asks again
// from the same address and port; the named copy keeps its slot.
TEST_F(LanStrangers, GhostsHoldNoSlotAndAnUnnamedOneLosesItsSlot)
{
    Host();
    Global(GameVar::LEVEL_STATE) = "LOBBY";
    Peer ghosts[] = {Peer("127.0.0.2", 0), Peer("127.0.0.3", 0), Peer("127.0.0.4", 0)};
    uint32_t sequence = 1;
    for (int step = 0; step < 120; ++step) {
        for (int g = 0; g < 3; ++g) {
            const uint8_t kind = step % 3 == 0 ? kKeepAlive : step % 3 == 1 ? kPlayerUpdate : 255;
            ghosts[g].Send(port, Packet(tag, step % 2 ? 0 : 4000 + g, sequence++, 0, 0, kind));
        }
        game.h.Tick();
    }
    EXPECT_EQ(Held(), 0);
    for (Peer& ghost : ghosts) EXPECT_TRUE(ghost.Take().empty()) << "nothing is sent to a stranger";

    Peer copy;
    uint32_t copyId = 0, copySequence = 77;
    copy.Send(port, Packet(tag, 0, copySequence++, 0, 0, kJoin));
    game.h.Tick();
    ASSERT_EQ(SlotOf(copy), 0) << "the copy joins at once";
    copyId = uint32_t(Real(Var(game.Server(), GameVar::client_id_array).Read(0)));
    std::vector<Header> lobby = Peer::Kind(copy.Take(), kLobbyState);
    ASSERT_EQ(lobby.size(), 4u) << "and hears the lobby";
    EXPECT_EQ(lobby[0].id, copyId);
    copy.Send(port, Packet(tag, copyId, copySequence++, 0, 0, kSendName, {'C', 'L', 'I', 'E', 'N', 'T', 0}));
    game.h.Tick();
    EXPECT_EQ(Real(Var(game.Server(), GameVar::named_array).Read(0)), 1);

    // A ghost that asks once, then only keeps alive with id 0 (it never
    // heard its id), and asks again.
    Peer& ghost = ghosts[0];
    ghost.Send(port, Packet(tag, 0, sequence++, 0, 0, kJoin));
    game.h.Tick();
    ASSERT_EQ(SlotOf(ghost), 1);
    EXPECT_EQ(Real(Var(game.Server(), GameVar::named_array).Read(1)), 0);
    int step = 0;
    for (; step < 400 && SlotOf(ghost) == 1; ++step) {
        ghost.Send(port, Packet(tag, 0, sequence++, 0, 0, step % 2 ? kKeepAlive : kJoin));
        if (step % 20 == 0) copy.Send(port, Packet(tag, copyId, copySequence++, 0, 0, kKeepAlive));
        game.h.Tick();
        ASSERT_LE(Held(), 2) << "one slot per address and port";
    }
    EXPECT_GE(step, 3 * 60 - 2) << "about three seconds";
    EXPECT_LE(step, 3 * 60 + 2);
    EXPECT_EQ(SlotOf(copy), 0) << "the named copy keeps its slot";
    EXPECT_EQ(Held(), 1);
}

// While the host's socket is flooded (more datagrams a step than the list
// of hosts holds: it drops some of every sender's), no client loses its
// slot for its silence; once the flood is over, silence counts again.
TEST_F(LanStrangers, AFloodedHostKeepsItsClients)
{
    Host();
    Peer copy, unnamed("127.0.0.2", 0), flood("127.0.0.7", 0);
    uint32_t id = 0, sequence = 10;
    ASSERT_EQ(Join(copy, id, sequence), 0);
    unnamed.Send(port, Packet(tag, 0, 5, 0, 0, kJoin));
    game.h.Tick();
    ASSERT_EQ(SlotOf(unnamed), 1);
    Bytes junk = {1, 2, 3, 4, 0xFE, 0xFF, kSendName, 'X', 0};
    for (int step = 0; step < 8 * 60; ++step) {
        for (int i = 0; i < 33; ++i) flood.Broadcast(port, junk);
        game.h.Tick();
    }
    EXPECT_EQ(SlotOf(copy), 0) << "eight seconds without a word, in the flood";
    EXPECT_EQ(SlotOf(unnamed), 1);
    int step = 0;
    for (; step < 400 && SlotOf(copy) == 0; ++step) {
        if (step == 3 * 60 + 3) EXPECT_EQ(SlotOf(unnamed), -1) << "unnamed three seconds after the flood";
        game.h.Tick();
    }
    EXPECT_GE(step, 5 * 60 - 2);
    EXPECT_LE(step, 5 * 60 + 2) << "silent five seconds after the flood";
}

// The host's lobby shows who holds its client slots.
TEST_F(LanStrangers, TheLobbyShowsEachSlotsHolder)
{
    Host();
    Peer named, unnamed("127.0.0.2", 0);
    uint32_t id = 0, sequence = 10;
    ASSERT_EQ(Join(named, id, sequence), 0);
    unnamed.Send(port, Packet(tag, 0, 5, 0, 0, kJoin));
    game.h.Tick();
    auto lines = [&] {
        GameCalls::CallSpy spy({"draw_text"});
        qvl_Object_obj_server_Draw_64(game.Server(), game.Server());
        std::set<std::string> out;
        for (const auto& r : spy.CallsOf("draw_text")) out.insert(r.Text(2));
        return out;
    };
    Global(GameVar::LEVEL_STATE) = "MAIN";
    EXPECT_TRUE(lines().empty()) << "only in the lobby";
    Global(GameVar::LEVEL_STATE) = "LOBBY";
    const std::set<std::string> expected = {"JOINED 127.0.0.1:" + std::to_string(named.Port()),
                                            "JOINING 127.0.0.2:" + std::to_string(unnamed.Port())};
    EXPECT_EQ(lines(), expected);
}

// The joined copy's side, with the test's socket as its host on 127.0.0.1.
class LanStrangerClient : public LanStrangers {
protected:
    void Join()
    {
        game.Start(host.Port());
        Call("ds_list_add", {Global(GameVar::SERVER_LIST).Real(), "127.0.0.1"});
        Call("ds_list_add", {Global(GameVar::SERVER_NAMES).Real(), "KELDAN"});
        Var(game.Setup(), GameVar::client_join) = 1;
        game.h.Tick();
        ASSERT_NE(game.Client(), nullptr);
        std::vector<Peer::Datagram> got = host.Take();
        ASSERT_EQ(Peer::Kind(got, kJoin).size(), 1u);
        clientPort = got[0].fromPort;
        tag = game.Tag();
    }
    Peer host;
    int clientPort = 0;
};

// Packets with the copy's own id from other addresses and ports, before and
// after its host's first answer: none gives it an id, is applied, or moves
// where it sends; the host's own packets still count.
TEST_F(LanStrangerClient, HearsOnlyTheAddressAndPortItJoined)
{
    Join();
    Peer sameAddress("127.0.0.1", 0), samePort("127.0.0.2", host.Port()), elsewhere("127.0.0.3", 0);
    Peer* strangers[] = {&sameAddress, &samePort, &elsewhere};
    Global(GameVar::LEVEL_STATE) = "LOBBY";

    // Before the first answer.
    for (Peer* stranger : strangers) {
        stranger->Send(clientPort, Packet(tag, 777, 1000, 0, 0, kLobbyState, {0, 103}));
        game.h.Tick();
        EXPECT_EQ(Var(game.Client(), GameVar::client_id).Real(), 0) << stranger->Address() << ":" << stranger->Port();
        EXPECT_EQ(Text(Global(GameVar::a_players).Read(0)), "JOIN");
    }
    host.Send(clientPort, Packet(tag, 777, 1000, 0, 0, kKeepAlive));
    game.h.Tick();
    ASSERT_EQ(Var(game.Client(), GameVar::client_id).Real(), 777) << "the host's answer gives the id";
    host.Take();

    // After it: a keep-alive 200 ahead and a lobby state, with the id.
    uint32_t sequence = 1001;
    for (Peer* stranger : strangers) {
        SCOPED_TRACE(stranger->Address() + ":" + std::to_string(stranger->Port()));
        stranger->Send(clientPort, Packet(tag, 777, sequence + 200, 0, 0, kKeepAlive));
        stranger->Send(clientPort, Packet(tag, 777, sequence + 201, 0, 0, kLobbyState, {1, 104}));
        game.h.Tick();
        EXPECT_EQ(Var(game.Client(), GameVar::ack).Real(), 1000) << "nothing accepted";
        EXPECT_EQ(Text(Var(game.Client(), GameVar::serverIP)), "127.0.0.1");
        EXPECT_EQ(Var(game.Client(), GameVar::serverPort).Real(), host.Port());
        EXPECT_EQ(Text(Global(GameVar::a_players).Read(1)), "JOIN");
    }
    // The copy goes on talking to its host, and to no one else.
    game.h.Tick(70);
    EXPECT_FALSE(host.Take().empty());
    for (Peer* stranger : strangers) EXPECT_TRUE(stranger->Take().empty());
    host.Send(clientPort, Packet(tag, 777, sequence, 0, 0, kLobbyState, {1, 104}));
    game.h.Tick();
    EXPECT_EQ(Text(Global(GameVar::a_players).Read(1)), "LOCKED") << "the host's word still counts";
}

// A host's announcements from more addresses than the list holds: the first
// 32 are listed and stay while they announce; the others are not, until a
// place is free.  A copy that joins sends its request to the host it chose,
// takes no more names and forgets those it had 2.5 s later.
TEST_F(LanStrangers, TheListHoldsAtMostItsCapAndGoesWhenTheCopyJoins)
{
    port = FreeUdpPort();
    game.Start(port);
    game.h.Tick();
    ASSERT_GE(game.Socket(), 0);
    tag = game.Tag();
    EXPECT_EQ(Var(game.Setup(), GameVar::MAX_SERVERS).Real(), 32);
    auto announce = [&](int host) {
        const std::string address = "127.0.1." + std::to_string(host);
        Peer from(address.c_str(), 0);
        Bytes b;
        PutU32(b, tag);
        b.insert(b.end(), {0xFE, 0xFF, kSendName});
        const std::string name = "HOST" + std::to_string(host);
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0);
        from.Broadcast(port, b);
    };
    auto listed = [&] {
        std::vector<std::string> out;
        const double list = Global(GameVar::SERVER_LIST).Real();
        for (int i = 0; i < int(Real(Call("ds_list_size", {list}).v)); ++i)
            out.push_back(Text(Call("ds_list_find_value", {list, i}).v));
        return out;
    };
    for (int host = 1; host <= 40; ++host) {
        announce(host);
        game.h.Tick();
    }
    std::vector<std::string> expected;
    for (int host = 1; host <= 32; ++host) expected.push_back("127.0.1." + std::to_string(host));
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(Real(Call("ds_list_size", {Global(GameVar::SERVER_NAMES).Real()}).v), 32);
    // The listed ones announce again; number 40 still finds no place.
    for (int round = 0; round < 3; ++round) {
        for (int host = 1; host <= 32; ++host) announce(host);
        announce(40);
        game.h.Tick(30);
    }
    EXPECT_EQ(listed(), expected);
    // Host 1 falls silent: after 2.5 s its place goes to the next new host.
    for (int step = 0; step < 160; ++step) {
        if (step % 30 == 0)
            for (int host = 2; host <= 32; ++host) announce(host);
        game.h.Tick();
    }
    announce(40);
    game.h.Tick();
    expected.erase(expected.begin());
    expected.push_back("127.0.1.40");
    EXPECT_EQ(listed(), expected);

    // Joining the third host listed: the request goes there, the list goes.
    Peer chosen("127.0.1.4", port);
    CInstance* menu = RunTest::RunHarness::Create(kMainMenu, 0, 0);
    ASSERT_NE(menu, nullptr);
    Var(menu, GameVar::menu_select) = 2;
    Var(game.Setup(), GameVar::client_join) = 1;
    game.h.Tick();
    ASSERT_NE(game.Client(), nullptr);
    EXPECT_EQ(Text(Var(game.Client(), GameVar::serverIP)), "127.0.1.4");
    EXPECT_EQ(Peer::Kind(chosen.Take(), kJoin).size(), 1u) << "the join request reached the host chosen";
    // The joining copy takes no more names, and those it had age out.
    int step = 0;
    for (; step < 200 && !listed().empty(); ++step) {
        if (step % 30 == 0)
            for (int host = 1; host <= 40; ++host) announce(host);
        game.h.Tick();
    }
    EXPECT_LE(step, 151) << "forgotten within 2.5 s";
    EXPECT_EQ(Real(Call("ds_list_size", {Global(GameVar::SERVER_NAMES).Real()}).v), 0);
}

// A socket flooded with datagrams drops what it has no room for, a listed
// host's announcements among them: while more datagrams come in a step than
// the list holds hosts, no listed host is forgotten; once the flood is
// over, the silent ones go after the usual 2.5 s.
TEST_F(LanStrangers, AFloodedListKeepsItsHostsUntilTheFloodIsOver)
{
    port = FreeUdpPort();
    game.Start(port);
    game.h.Tick();
    ASSERT_GE(game.Socket(), 0);
    tag = game.Tag();
    Peer host("127.0.0.5", 0), flood("127.0.0.6", 0);
    Bytes name;
    PutU32(name, tag);
    name.insert(name.end(), {0xFE, 0xFF, kSendName, 'R', 'E', 'A', 'L', 0});
    host.Broadcast(port, name);
    game.h.Tick();
    const double list = Global(GameVar::SERVER_LIST).Real();
    ASSERT_EQ(Real(Call("ds_list_size", {list}).v), 1);
    // Five seconds of 33 datagrams a step (junk of another game), and not
    // one announcement of the host's.
    Bytes junk = {1, 2, 3, 4, 0xFE, 0xFF, kSendName, 'X', 0};
    for (int step = 0; step < 300; ++step) {
        for (int i = 0; i < 33; ++i) flood.Broadcast(port, junk);
        game.h.Tick();
    }
    EXPECT_EQ(Real(Call("ds_list_size", {list}).v), 1) << "kept through the flood";
    // 32 a step is no flood: the host ages as before.
    int step = 0;
    for (; step < 200 && Real(Call("ds_list_size", {list}).v) == 1; ++step) {
        for (int i = 0; i < 32; ++i) flood.Broadcast(port, junk);
        game.h.Tick();
    }
    EXPECT_GE(step, 148);
    EXPECT_LE(step, 152) << "forgotten 2.5 s after the flood";
}

// Once a copy hosts, the hosts it heard go, and it lists none while it
// hosts (its own announcements included); back at its menu, it lists them
// again.
TEST_F(LanStrangers, AHostForgetsTheListAndListsNoneWhileHosting)
{
    port = FreeUdpPort();
    game.Start(port);
    game.Enter(kMenuRoom);
    game.h.Tick();
    tag = game.Tag();
    Call("ds_list_add", {Global(GameVar::SERVER_LIST).Real(), "127.0.0.9"});
    Call("ds_list_add", {Global(GameVar::SERVER_NAMES).Real(), "OTHER"});
    Call("ds_list_add", {Var(game.Setup(), GameVar::SERVER_TIMEOUT).Real(), 0});
    Var(game.Setup(), GameVar::create_server) = 1;
    game.h.Tick();
    ASSERT_NE(game.Server(), nullptr);
    const double names = Global(GameVar::SERVER_NAMES).Real();
    EXPECT_EQ(Real(Call("ds_list_size", {names}).v), 0);
    Peer other("127.0.0.9", 0);
    Bytes b;
    PutU32(b, tag);
    b.insert(b.end(), {0xFE, 0xFF, kSendName, 'O', 0});
    for (int step = 0; step < 100; ++step) {
        if (step % 30 == 0) other.Broadcast(port, b);
        game.h.Tick();
    }
    EXPECT_EQ(Real(Call("ds_list_size", {names}).v), 0) << "neither the other host nor this one";
    RunTest::RunHarness::Destroy(game.Server());
    Var(game.Setup(), GameVar::create_server) = 0;
    game.h.Tick();
    other.Broadcast(port, b);
    game.h.Tick();
    EXPECT_EQ(Real(Call("ds_list_size", {names}).v), 1) << "looking for hosts again";
}

// The token broadcast that tells a host its LAN address counts only from
// this machine's own addresses (an interface's: 127.0.0.1 here), not from
// another address that sends the same number.
TEST_F(LanStrangers, AHostTakesItsOwnTokenOnlyFromItsOwnAddresses)
{
    Host();
    game.h.Tick();
    ASSERT_EQ(Text(Var(game.Server(), GameVar::mLANIP)), "127.0.0.1") << "its own broadcast";
    Var(game.Server(), GameVar::mLANIP) = "";
    const uint8_t token = uint8_t(Var(game.Setup(), GameVar::SERVER_BC).Int());
    Bytes b;
    PutU32(b, tag);
    b.insert(b.end(), {0xFE, 0xFF, token});
    Peer forger("127.0.0.2", 0);
    forger.Broadcast(port, b);
    forger.Send(port, b, false);
    game.h.Tick();
    EXPECT_EQ(Text(Var(game.Server(), GameVar::mLANIP)), "");
    Peer local("127.0.0.1", 0);
    local.Broadcast(port, b);
    game.h.Tick();
    EXPECT_EQ(Text(Var(game.Server(), GameVar::mLANIP)), "127.0.0.1");
}

}  // namespace
