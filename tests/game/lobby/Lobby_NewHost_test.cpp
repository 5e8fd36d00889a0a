// A joined copy whose host has gone, back on its main screen, joins another
// host: its lobby starts empty, with no box of the old match's players
// coming back locked while the lobby slides in, and then holds the new
// host's players.

#include "tests/game/lan/joined_copy_support.h"

namespace {

using namespace LanTest;
using MenusTest::kJoinBox;

constexpr int kEnter = 13;
constexpr int32_t kHostPopUp = GameObj::obj_warning_host;

class LobbyNewHost : public JoinedCopy {
protected:
    // Steps with the host's keep-alive once a second while it is there.
    void Step()
    {
        if (hostThere && ++sinceKeepAlive >= 60) {
            Tell(kKeepAlive);
            sinceKeepAlive = 0;
        }
        h.Tick();
    }
    template <class F>
    bool StepsUntil(int limit, F done)
    {
        for (int i = 0; i < limit && !done(); ++i) Step();
        return done();
    }
    CInstance* Box(int32_t slot) const
    {
        for (CInstance* b : Of(kJoinBox))
            if (Var(b, GameVar::actual_id).Real() == slot) return b;
        return nullptr;
    }
    // The boxes that show a player (browsing or locked in).
    std::string Shown() const
    {
        std::string out;
        for (int32_t slot = 0; slot < 4; ++slot) {
            CInstance* b = Box(slot);
            if (b && Var(b, GameVar::select_state).Real() != 0) out += std::to_string(slot);
        }
        return out;
    }

    bool hostThere = true;
    int sinceKeepAlive = 0;
};

TEST_F(LobbyNewHost, TheLobbyOfTheNextHostStartsEmpty)
{
    Join();
    if (HasFatalFailure()) return;
    Tell(kLobbyState, {1, 101});
    ASSERT_TRUE(StepsUntil(600, [&] { return Shown() == "01"; })) << Shown();

    // The host goes: the copy gives it up and comes back to its main screen.
    hostThere = false;
    ASSERT_TRUE(StepsUntil(600, [&] { return !Of(kHostPopUp).empty(); }));
    ASSERT_TRUE(StepsUntil(60, [&] { return Of(kJoinBox).size() == 4; }));
    EXPECT_EQ(Shown(), "") << "no box of the old host's players comes back";
    for (int32_t slot = 0; slot < 2; ++slot)
        EXPECT_EQ(Text(Global(GameVar::a_players).Read(slot)), "JOIN") << "the old host's player of slot " << slot;
    h.KeyDown(kEnter);
    Step();
    h.KeyUp(kEnter);
    ASSERT_TRUE(StepsUntil(120, [&] { return Of(kHostPopUp).empty(); }));
    for (int i = 0; i < 60; ++i) Step();
    ASSERT_EQ(Text(Global(GameVar::LEVEL_STATE)), "MAIN");

    // Another host (the test's socket again, with another client id) takes
    // it in: its slot 0 locked in with character 5, the others open.
    Call("ds_list_clear", {Global(GameVar::SERVER_LIST).Real()});
    Call("ds_list_clear", {Global(GameVar::SERVER_NAMES).Real()});
    Call("ds_list_add", {Global(GameVar::SERVER_LIST).Real(), "127.0.0.1"});
    Call("ds_list_add", {Global(GameVar::SERVER_NAMES).Real(), "ORSEL"});
    Var(Setup(), GameVar::client_join) = 1;
    int port = 0;
    uint32_t request = 0;
    for (int i = 0; i < 10 && !port; ++i) {
        h.Tick();
        for (const Peer::Datagram& d : host.Take()) {
            const std::vector<Peer::Datagram> one{d};
            if (Peer::Kind(one, kJoin).empty()) continue;
            port = d.fromPort;
            request = Parse(d.bytes).sequence;
        }
    }
    ASSERT_NE(port, 0) << "the join request";
    ASSERT_NE(Client(), nullptr);
    uint32_t sequence = 2000;
    const Bytes states[] = {{0, 105}, {1, 255}, {2, 255}, {3, 255}};
    for (const Bytes& state : states) host.Send(port, Packet(tag, 778, sequence++, request, 0, kLobbyState, state));
    ASSERT_TRUE(StepsUntil(600, [&] { return Text(Global(GameVar::LEVEL_STATE)) == "LOBBY"; }))
        << Text(Global(GameVar::LEVEL_STATE)) << " " << (Client() ? Var(Client(), GameVar::client_id).Real() : -1);
    // While the lobby slides in, and once it is there: the new host's player
    // alone.
    std::string seen;
    for (int i = 0; i < 600; ++i) {
        if (i % 60 == 0) host.Send(port, Packet(tag, 778, sequence++, request, 0, kKeepAlive, {}));
        h.Tick();
        const std::string shown = Shown();
        if (shown.find_first_not_of('0') != std::string::npos) seen = shown;
    }
    EXPECT_EQ(seen, "") << "a box of the old match showed";
    EXPECT_EQ(Shown(), "0") << "the new host's player";
    EXPECT_EQ(Real(Global(GameVar::a_player_character_assignment).Read(0)), 5);
}

}  // namespace
