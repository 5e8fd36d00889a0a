// The console account object (obj_xboxOne) on the real game, driven by the
// test's console fake: the connectivity check against a loopback HTTP
// server, the host account in the menus and in a match, matchmaking, the
// end-of-game events and the account panel.

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Files/IO/IO_Async.h"
#include "Files/Support/DS_Map.h"
#include "Files/State/Shell.h"
#include "support/HttpTestServer.h"
#include "tests/game/setup/setup_test_support.h"

namespace {

using ConsoleFake::Account;
using ConsoleFake::S;
using SetupTest::Global;
using SetupTest::Var;

double Real(const RValue& v) { return RValue_ToReal(&v); }
int AccountIn(const RValue& v) { return ConsoleFake::AccountNumber(v); }

class ConsoleAccount : public testing::Test {
protected:
    // A fresh game in room `room` (the previous one ended first), the fake
    // installed with account 1 starting the game on gamepad 0, then the
    // object made, as the platform set-up makes it on the console platform.
    void Start(int room, const char* levelState = "MAIN", const std::function<void()>& configure = nullptr)
    {
        h.reset();
        h = std::make_unique<RunTest::RunHarness>();
        RunTest::UseLinkedGame(*h);
        SetupTest::LeaveOutTheRound(*h);
        ASSERT_TRUE(h->Start()) << h->Console();
        ConsoleFake::Install(true);
        SetupTest::SeedStartGlobals();
        SetupTest::GoTo(*h, room);
        ASSERT_EQ(SetupTest::CurrentRoom(), room) << h->Console();
        S().activating = 1;
        S().pads[0] = 1;
        Global(GameVar::LEVEL_STATE) = levelState;
        Global(GameVar::gPauseState) = 0;
        Global(GameVar::gSaveLoadLock) = 0;
        Global(GameVar::gHostActualID) = -1;
        if (configure) configure();
        xbox = RunTest::RunHarness::Create(2, 0, 0);
        ASSERT_NE(xbox, nullptr);
    }

    static void Post(int subtype, const std::function<void(int)>& fill)
    {
        int map = DsMap_Create();
        fill(map);
        AsyncEvent_PostMap(map, subtype);
    }

    // Waits (without stepping) until every HTTP request has its answer, so
    // that the next step dispatches them.
    static void AwaitAnswers()
    {
        for (int i = 0; i < 5000; ++i) {
            Mac_HttpPoll();
            bool pending = false;
            for (HTTP_REQ_CONTEXT* c = AsyncRequestList; c; c = c->m_pNext)
                if (c->m_state != ASYNC_STATE_COMPLETE) pending = true;
            if (!pending) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "no answer";
    }

    int Count(int object) const { return int(h->InstancesOf(object).size()); }

    std::unique_ptr<RunTest::RunHarness> h;
    CInstance* xbox = nullptr;
};

TEST_F(ConsoleAccount, CreationTakesTheStartingAccountUnlessAGuest)
{
    for (bool guest : {false, true}) {
        SCOPED_TRACE(guest ? "guest" : "member");
        Start(3, "MAIN", [&] {
            if (guest) S().guests.insert(1);
        });
        EXPECT_EQ(AccountIn(Global(GameVar::gHostAccount)), guest ? 0 : 1);
        EXPECT_STREQ(Global(GameVar::gSessionGUID).Text(), "guid-1");
        EXPECT_EQ(Real(Var(xbox, GameVar::pictures).Read(7)), -1);
        EXPECT_EQ(Real(Var(xbox, GameVar::multiplayer_state)), 0);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(AccountIn(Global(GameVar::controller_accounts).Read(i)), 0) << i;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(AccountIn(Global(GameVar::a_player_accounts).Read(i)), 0) << i;
    }
}

// The check runs every networkPing steps while there is a host; three
// failures in a row make the next expiry warn instead of asking, and in the
// menu room the warning appears in that same step.
TEST_F(ConsoleAccount, TheConnectivityCheckWarnsAfterThreeFailuresInARow)
{
    struct Case {
        std::string answers;  // F a failed answer (an empty body), S a success
        int warnAt;           // the expiry (1 on) that warns; 0 none within the answers and one more
    };
    const Case cases[] = {{"FFF", 4}, {"FFSFF", 0}, {"SFFF", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        RunTest::HttpTestServer server;
        Start(2);
        Var(xbox, GameVar::networkHost) = server.Url("").c_str();
        const size_t expiries = c.warnAt ? size_t(c.warnAt) : c.answers.size() + 1;
        for (size_t e = 1; e <= expiries; ++e) {
            SCOPED_TRACE(testing::Message() << "expiry " << e);
            if (e <= c.answers.size()) {
                RunTest::HttpTestServer::Answer a;
                a.body = c.answers[e - 1] == 'S' ? "ok" : "";
                server.Route("/small.txt", a);
            }
            h->Tick(119);
            EXPECT_EQ(server.Requests().size(), e - 1) << "nothing before the 120th step";
            EXPECT_EQ(Count(65), 0);
            h->Tick();
            const bool warns = int(e) == c.warnAt;
            AwaitAnswers();
            EXPECT_EQ(server.Requests().size(), warns ? e - 1 : e);
            EXPECT_EQ(Count(65), warns ? 1 : 0);
            if (warns) {
                CInstance* warning = h->InstancesOf(65)[0];
                CGameCode g("check", warning, warning);
                EXPECT_EQ(g.Builtin(GameVar::x).Real(), 0);
                EXPECT_EQ(g.Builtin(GameVar::y).Real(), 0);
                EXPECT_EQ(Real(Global(GameVar::networkWarned)), 1);
                EXPECT_EQ(Real(Global(GameVar::networkWarn)), 0);
            }
        }
        AwaitAnswers();
        if (c.warnAt) {
            // Warned once: no request is ever sent again.
            h->Tick(250);
            EXPECT_EQ(server.Requests().size(), size_t(c.warnAt - 1));
            EXPECT_EQ(Count(65), 1);
        } else {
            for (const auto& r : server.Requests()) EXPECT_EQ(r.path, "/small.txt");
        }
    }
}

TEST_F(ConsoleAccount, AnAnswerToAnOlderRequestNeitherCountsNorResets)
{
    Start(3);
    Var(xbox, GameVar::http) = 5;
    Var(xbox, GameVar::missCount) = 2;
    struct Step {
        double id, status, missCount;
    };
    const Step steps[] = {{4, -1, 2}, {4, 0, 2}, {5, -1, 3}, {5, 1, 0}};  // 1: a progress report
    for (const Step& s : steps) {
        Post(62, [&](int map) {
            DsMap_AddReal(map, "id", s.id);
            DsMap_AddReal(map, "status", s.status);
        });
        h->Tick();
        EXPECT_EQ(Real(Var(xbox, GameVar::missCount)), s.missCount) << s.id << " " << s.status;
    }
}

TEST_F(ConsoleAccount, AHostLostInAMatchPausesItOnce)
{
    Start(6);
    Global(GameVar::a_player_accounts).Write(0) = Account(1);
    Global(GameVar::a_player_types).Write(0) = 0;
    ASSERT_EQ(Count(50), 1) << "the match room holds the pause menu";
    h->Tick(2);
    EXPECT_TRUE(S().Calls("xboxone_fire_event(\"PlayerSessionPause\"").empty());

    S().signedIn[1] = 0;
    h->Tick();
    EXPECT_EQ(Real(Global(GameVar::gPauseState)), 3);
    EXPECT_EQ(S().Calls("xboxone_fire_event(\"PlayerSessionPause\"").size(), 1u);
    EXPECT_EQ(AccountIn(Global(GameVar::gHostAccount)), 1) << "in a match the host stays";
    h->Tick(5);
    EXPECT_EQ(S().Calls("xboxone_fire_event(\"PlayerSessionPause\"").size(), 1u) << "paused once";

    // A suspension while paused pauses again, then suspends unless a console
    // load is pending.
    S().isSuspending = 1;
    Global(GameVar::gSaveLoadLock) = 1;
    h->Tick();
    EXPECT_EQ(S().Calls("xboxone_fire_event(\"PlayerSessionPause\"").size(), 2u);
    EXPECT_TRUE(S().Calls("xboxone_suspend").empty());
    Global(GameVar::gSaveLoadLock) = 0;
    h->Tick();
    EXPECT_EQ(S().Calls("xboxone_suspend").size(), 1u);
}

TEST_F(ConsoleAccount, TheSystemTakingTheScreenPausesARunningMatch)
{
    Start(6);
    Global(GameVar::a_player_accounts).Write(1) = Account(1);
    S().isConstrained = 1;
    h->Tick();
    EXPECT_EQ(Real(Global(GameVar::gPauseState)), 1);
    h->Tick(3);
    EXPECT_EQ(S().Calls("xboxone_fire_event(\"PlayerSessionPause\"").size(), 1u);
}

TEST_F(ConsoleAccount, GamepadsBindAccountsAndTheMenusChooseTheHost)
{
    S().guests = {};
    Start(2);
    S().guests = {3};
    S().activating = 0;
    Global(GameVar::gHostAccount) = Account(0);
    Global(GameVar::a_player_accounts).Write(2) = Account(2);
    S().pads[0] = 0;
    S().pads[1] = 3;  // a guest: bound and pictured, never the host
    S().pads[4] = 2;
    S().connected[5] = false;
    S().pads[5] = 4;  // not connected: not bound
    h->Tick();
    EXPECT_EQ(AccountIn(Global(GameVar::controller_accounts).Read(1)), 3);
    EXPECT_EQ(AccountIn(Global(GameVar::controller_accounts).Read(4)), 2);
    EXPECT_EQ(AccountIn(Global(GameVar::controller_accounts).Read(5)), 0);
    EXPECT_EQ(S().Calls("xboxone_sprite_add_from_gamerpicture").size(), 2u);
    EXPECT_EQ(S().Calls("xboxone_stats_setup"),
              (std::vector<std::string>{"xboxone_stats_setup(@2, \"" +
                                        std::string(Var(xbox, GameVar::service_config).Text()) + "\", " +
                                        ConsoleFake::Text(*Var(xbox, GameVar::title_id).Get()) + ")"}));
    EXPECT_EQ(AccountIn(Global(GameVar::gHostAccount)), 2);
    EXPECT_EQ(Real(Global(GameVar::gHostActualID)), 2);

    // The picture arrives: kept for the account; a failed load enters nothing.
    const double sprite = Real(Var(xbox, GameVar::pictures).Read(4));
    Post(60, [&](int map) {
        DsMap_AddReal(map, "status", -1);
        DsMap_AddReal(map, "id", Real(Var(xbox, GameVar::pictures).Read(1)));
    });
    Post(60, [&](int map) {
        DsMap_AddReal(map, "status", 0);
        DsMap_AddReal(map, "id", sprite);
    });
    Post(60, [](int map) { DsMap_AddReal(map, "status", 0); });  // names no sprite
    h->Tick();
    CDS_Map* pics = DsMap_Get(Global(GameVar::account_pics).Int());
    ASSERT_NE(pics, nullptr);
    EXPECT_EQ(pics->Size(), 1);

    // gp_face3 on the guest's pad changes nothing; on a member's pad it takes over.
    S().pads[2] = 5;
    h->Tick();
    S().pressed = {{1, 32771}};
    h->Tick();
    EXPECT_EQ(AccountIn(Global(GameVar::gHostAccount)), 2);
    S().pressed = {{2, 32771}};
    h->Tick();
    EXPECT_EQ(AccountIn(Global(GameVar::gHostAccount)), 5);

    // gp_face4 opens the picker; its answer is taken only without a host.
    S().pressed = {{2, 32772}};
    h->Tick();
    S().pressed = {};
    const double picker = Real(Var(xbox, GameVar::account_picker_event_id));
    EXPECT_EQ(S().Calls("xboxone_show_account_picker"), (std::vector<std::string>{"xboxone_show_account_picker(2, 1)"}));
    Post(63, [&](int map) {
        DsMap_AddReal(map, "id", picker);
        DsMap_AddPointer(map, "user", reinterpret_cast<void*>(uintptr_t(6) * 16));
    });
    h->Tick();
    EXPECT_EQ(AccountIn(Global(GameVar::gHostAccount)), 5) << "a pick while there is a host changes nothing";

    // The host's pad signs out: the host is gone in the same step.
    S().pads[2] = 0;
    h->Tick();
    EXPECT_EQ(AccountIn(Global(GameVar::controller_accounts).Read(2)), 0);
    EXPECT_EQ(AccountIn(Global(GameVar::gHostAccount)), 0);
    for (int user : {0, 3, 6}) {  // none, a guest, a member
        Post(63, [&](int map) {
            DsMap_AddReal(map, "id", picker);
            DsMap_AddPointer(map, "user", reinterpret_cast<void*>(uintptr_t(user) * 16));
        });
        h->Tick();
    }
    EXPECT_EQ(AccountIn(Global(GameVar::gHostAccount)), 6);
}

TEST_F(ConsoleAccount, TheLobbyTakesTheLowestSlotWithAnAccountAsHost)
{
    Start(2, "LOBBY");
    S().pads[3] = 7;
    S().guests = {7};
    Global(GameVar::a_player_accounts).Write(1) = Account(7);
    Global(GameVar::a_player_accounts).Write(3) = Account(8);
    h->Tick();
    // The host (account 1, on pad 0) holds no slot: the lowest slot with an
    // account gives the host, a guest included.
    EXPECT_EQ(AccountIn(Global(GameVar::gHostAccount)), 7);
    EXPECT_EQ(Real(Global(GameVar::gHostActualID)), 1);
    // While a slot holds the host, the rule leaves it.
    h->Tick(3);
    EXPECT_EQ(AccountIn(Global(GameVar::gHostAccount)), 7);
}

TEST_F(ConsoleAccount, AHostLostInWorldSelectSendsTheMenusBackToTheLobby)
{
    Start(2, "SELECT");
    CInstance* select = RunTest::RunHarness::Create(103, 0, 0);
    ASSERT_NE(select, nullptr);
    Global(GameVar::a_player_data_loaded).Write(0) = 1;
    h->Tick();
    EXPECT_FALSE(Var(select, GameVar::returnToLobby).Truth()) << "nothing asked while the host stays";
    EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "SELECT");
    S().pads[0] = 0;
    h->Tick();
    EXPECT_EQ(AccountIn(Global(GameVar::gHostAccount)), 0);
    // The world map takes the request (in this step or the next) and goes
    // back to the lobby.
    h->Tick();
    EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "LOBBY");
    EXPECT_FALSE(Var(select, GameVar::returnToLobby).Truth()) << "the request is taken once";
    EXPECT_EQ(Real(Global(GameVar::a_player_data_loaded).Read(0)), 0) << "the menu controller's reset ran";
}

TEST_F(ConsoleAccount, AWarningDueInAMatchIsShownAtTheNextMatchStart)
{
    Start(3);
    Global(GameVar::networkWarn) = 1;
    SetupTest::GoTo(*h, 6);
    ASSERT_EQ(Count(2), 1) << "the account object lives through the rooms";
    xbox = h->InstancesOf(2)[0];
    EXPECT_EQ(Count(65), 1);
    EXPECT_EQ(Real(Global(GameVar::networkWarned)), 1);
    EXPECT_EQ(Real(Var(xbox, GameVar::networkTimer)), 120000);
    EXPECT_EQ(Real(Global(GameVar::gPauseState)), 1) << "the match paused first";
    SetupTest::GoTo(*h, 2);
    EXPECT_EQ(Count(65), 0) << "shown once";
}

// User events 0 to 5: matchmaking, behind the host guard for 0 to 2.
TEST_F(ConsoleAccount, MatchmakingEventsFollowTheirResultsAndTheHostGuard)
{
    struct Case {
        int event;
        double result;    // what start and create answer
        double signedIn;  // what the host's signed-in test answers
        double state;     // multiplayer_state after (it starts at 9)
        double networked, server;  // after (both start at 7)
        bool hostKept;
        const char* call;  // the call made ("" none)
    };
    const Case cases[] = {
        {0, 0, 1, 2, 7, 7, true, "xboxone_matchmaking_start(@1)"},
        {0, -1, 1, 9, 7, 7, true, "xboxone_matchmaking_start(@1)"},
        {1, 0, 1, 3, 1, 1, true,
         "xboxone_matchmaking_create(@1, 0, \"MatchSession\", \"MatchHopper\", \"PeerServerTraffic\")"},
        {1, -1, -1, 9, 7, 7, true,
         "xboxone_matchmaking_create(@1, 0, \"MatchSession\", \"MatchHopper\", \"PeerServerTraffic\")"},
        {2, -1, 1, 9, 1, 0, true,
         "xboxone_matchmaking_find(@1, \"MatchSession\", \"MatchHopper\", \"PeerServerTraffic\")"},
        {0, 0, 0, 9, 7, 7, false, ""},
        {1, 0, 0, 9, 7, 7, false, ""},
        {2, 0, 0, 9, 7, 7, false, ""},
        {3, 0, 0, 8, 7, 7, true, "xboxone_matchmaking_session_leave(44)"},
        {4, 0, 0, 9, 7, 7, true, "xboxone_matchmaking_send_invites(@1, 44, \"Hello!\")"},
        {5, 0, 0, 0, 7, 7, true, "xboxone_matchmaking_stop(@1)"},
    };
    Start(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << c.event << " result " << c.result << " signed in "
                                        << c.signedIn);
        Global(GameVar::gHostAccount) = Account(1);
        Var(xbox, GameVar::active_session) = 44;
        Var(xbox, GameVar::multiplayer_state) = 9;
        Global(GameVar::gNetworked) = 7;
        Global(GameVar::gServer) = 7;
        S().matchmakingResult = c.result;
        S().signedIn[1] = c.signedIn;
        S().calls.clear();
        SetupTest::Raise(xbox, 7, 10 + c.event);
        EXPECT_EQ(Real(Var(xbox, GameVar::multiplayer_state)), c.state);
        EXPECT_EQ(Real(Global(GameVar::gNetworked)), c.networked);
        EXPECT_EQ(Real(Global(GameVar::gServer)), c.server);
        EXPECT_EQ(AccountIn(Global(GameVar::gHostAccount)), c.hostKept ? 1 : 0);
        EXPECT_EQ(S().calls, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
    // Without a host the guarded events do nothing at all.
    Global(GameVar::gHostAccount) = Account(0);
    S().calls.clear();
    for (int e = 0; e < 3; ++e) SetupTest::Raise(xbox, 7, 10 + e);
    EXPECT_TRUE(S().calls.empty());
}

TEST_F(ConsoleAccount, SessionResultsAndInvitations)
{
    Start(3);
    auto session = [&](const char* status, double error, const std::function<void(int)>& more = nullptr) {
        S().calls.clear();
        Post(70, [&](int map) {
            DsMap_AddReal(map, "id", 3002);
            DsMap_AddString(map, "status", status);
            DsMap_AddReal(map, "error", error);
            if (more) more(map);
        });
        h->Tick();
    };
    Global(GameVar::gServer) = 0;
    session("session_find_results", 0, [](int map) { DsMap_AddReal(map, "num_results", 0); });
    EXPECT_EQ(Real(Var(xbox, GameVar::multiplayer_state)), 2);

    session("session_find_results", 0, [](int map) {
        DsMap_AddReal(map, "num_results", 1);
        DsMap_AddReal(map, "sessionId0", 81);
        DsMap_AddPointer(map, "sessionOwner0", reinterpret_cast<void*>(uintptr_t(9) * 16));
    });
    EXPECT_EQ(Real(Var(xbox, GameVar::active_session)), 81);
    EXPECT_STREQ(Var(xbox, GameVar::active_session_owner_name).Text(), "Player9");
    EXPECT_EQ(S().calls, (std::vector<std::string>{"xboxone_chat_add_user_to_channel(@1, 1)"}));

    session("session_find_results", 0, [](int map) {
        DsMap_AddReal(map, "num_results", 2);
        DsMap_AddReal(map, "sessionId0", 82);
        DsMap_AddPointer(map, "sessionOwner0", reinterpret_cast<void*>(uintptr_t(1) * 16));
    });
    EXPECT_TRUE(S().calls.empty()) << "the host's own session";
    EXPECT_EQ(Real(Global(GameVar::gNetworked)), 1);
    EXPECT_EQ(Real(Global(GameVar::gServer)), 1);

    session("session_player_left", 0);
    EXPECT_TRUE(S().calls.empty()) << "the server stays";
    Global(GameVar::gServer) = 0;
    session("session_player_left", 0);
    EXPECT_EQ(S().calls, (std::vector<std::string>{"xboxone_matchmaking_session_leave(82)"}));
    session("session_owner_changed", 3);
    EXPECT_TRUE(S().calls.empty()) << "an error is ignored";
    session("session_owner_changed", 0);
    EXPECT_EQ(S().calls, (std::vector<std::string>{"xboxone_matchmaking_session_leave(82)"}));

    // A status that is no text, and an unknown id, do nothing.
    S().calls.clear();
    Post(70, [](int map) {
        DsMap_AddReal(map, "id", 3002);
        DsMap_AddReal(map, "status", 1);
        DsMap_AddReal(map, "error", 0);
    });
    Post(70, [](int map) { DsMap_AddReal(map, "id", 1234); });
    Post(70, [](int map) {
        DsMap_AddReal(map, "id", 4001);
        DsMap_AddString(map, "invitation_host", "host-7");
    });
    h->Tick();
    EXPECT_TRUE(S().calls.empty());
    EXPECT_STREQ(Var(xbox, GameVar::received_invite_host).Text(), "host-7");

    // A created session: its server and client on the loopback address; the
    // session is made joinable once the client reached the server.
    Var(xbox, GameVar::active_session_owner) = 0;
    session("session_created", 0, [](int map) { DsMap_AddReal(map, "sessionid", 90); });
    EXPECT_EQ(Real(Var(xbox, GameVar::active_session)), 90);
    EXPECT_GE(Real(Global(GameVar::server_socket)), 0) << h->Console();
    EXPECT_GE(Real(Global(GameVar::client_socket)), 0);
    if (AccountIn(Var(xbox, GameVar::active_session_owner)) == 1) {
        EXPECT_EQ(S().calls, (std::vector<std::string>{"xboxone_matchmaking_set_joinable_session(@1, 90)",
                                                        "xboxone_chat_add_user_to_channel(@1, 1)"}));
    } else {
        EXPECT_TRUE(S().calls.empty()) << "no connection, no joinable session";
    }
}

TEST_F(ConsoleAccount, TheEndOfTheGameEndsEachMembersPlayerSession)
{
    for (bool started : {false, true}) {
        SCOPED_TRACE(started);
        Start(3);
        S().guests = {2};
        Global(GameVar::gSessionStarted) = started ? 1 : 0;
        Global(GameVar::a_player_accounts).Write(0) = Account(1);
        Global(GameVar::a_player_accounts).Write(1) = Account(2);
        Global(GameVar::a_player_accounts).Write(3) = Account(3);
        S().calls.clear();
        SetupTest::Raise(xbox, 7, 3);
        std::vector<std::string> expected;
        if (started)
            expected = {"xboxone_fire_event(\"PlayerSessionEnd\", \"id1\", \"guid-1\", \"0\", 5, 0, 3)",
                        "xboxone_fire_event(\"PlayerSessionEnd\", \"id3\", \"guid-1\", \"0\", 5, 0, 3)"};
        EXPECT_EQ(S().Calls("xboxone_fire_event"), expected);
    }
}

// The end of a match on the console: the events per member slot, the winner
// the lower of two slots with the same top score.
TEST_F(ConsoleAccount, TheRoomAfterAMatchReportsTheGameEnd)
{
    Start(3);
    ASSERT_EQ(h->InstancesOf(25).size(), 1u) << "the bookkeeping object is in every room";
    S().weekday = 6;
    S().hour = 21;
    Global(GameVar::gConsole) = 1;
    Global(GameVar::gStartDay) = 4;
    Global(GameVar::levelPointer) = 2;
    for (int w = 0; w < 10; ++w) {
        Global(GameVar::gLevelCountArray).Write(w) = 24;
        for (int k = 0; k < 24; ++k) Global(GameVar::LvlCOMP1).Write(w, k) = w == 2 && k < 12 ? (k < 3 ? "9" : "1") : "0";
    }
    const double scores[] = {2, 5, 5, 1};
    for (int s = 0; s < 4; ++s) {
        Global(GameVar::score_table).Write(s) = scores[s];
        Global(GameVar::a_player_types).Write(s) = s == 3 ? 1 : 0;
        Global(GameVar::a_player_character_assignment).Write(s) = s + 4;
        Global(GameVar::a_player_accounts).Write(s) = Account(s == 0 ? 0 : s);
    }
    Global(GameVar::gHostAccount) = Account(1);
    // Account 2's plays: silver in 6 levels of world 2, gold in 2 of them.
    int plays = DsMap_Create();
    for (int k = 0; k < 6; ++k) DsMap_AddReal(plays, ("2_2_" + std::to_string(k)).c_str(), k < 2 ? 9 : 1);
    Global(GameVar::gAccountLevelPlays) = double(plays);
    S().calls.clear();
    SetupTest::GoTo(*h, 7);
    // Slot 0 has no account, slot 3 is a network player: slots 1 and 2 report.
    EXPECT_EQ(S().Calls("xboxone_fire_event"),
              (std::vector<std::string>{
                  "xboxone_fire_event(\"GameEnd\", \"id1\", \"guid-1\", 5, 1, 2, 12, 3, \"Saturday\", 21)",
                  "xboxone_fire_event(\"PlayerSessionEnd\", \"id1\", \"guid-1\", \"0\", 5, 0, 1)",
                  "xboxone_fire_event(\"GameProgress\", \"id1\", \"guid-1\", 5)",
                  "xboxone_fire_event(\"PlayUntilSaturday\", \"id1\", \"guid-1\")",
                  "xboxone_fire_event(\"GameEnd\", \"id2\", \"guid-1\", 6, 0, 2, 6, 2, \"Saturday\", 21)",
                  "xboxone_fire_event(\"PlayerSessionEnd\", \"id2\", \"guid-1\", \"0\", 5, 0, 1)",
                  "xboxone_fire_event(\"GameProgress\", \"id2\", \"guid-1\", 2.5)",
                  "xboxone_fire_event(\"PlayUntilSaturday\", \"id2\", \"guid-1\")",
              }));
}

}  // namespace
