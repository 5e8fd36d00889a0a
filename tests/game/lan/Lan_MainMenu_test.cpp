// The main menu's return to its main screen ends network play for good: the
// client goes, both requests are cleared, and no client is made again.

#include "tests/game/lan/lan_test_support.h"
#include "tests/game/menus/menus_test_support.h"

namespace {

// The fixture adds nothing to the menus game: the test puts the LAN anchor on the main menu, asks
// to join so that a client is made, then sets the level state back to MAIN and expects the client
// gone, both requests cleared and no client made again.
class LanMainMenu : public MenusTest::MenusGame {};

TEST_F(LanMainMenu, BackToMainStaysOutOfNetworkPlay)
{
    StartGame();
    // The state, a fresh server-name list and -1 in both buffer globals are set by hand before
    // room 2 is entered.
    MenusTest::Global(GameVar::LEVEL_STATE) = "MAIN";
    MenusTest::Global(GameVar::SERVER_NAMES) = Call("ds_list_create").Real();
    MenusTest::Global(GameVar::gSaveBuff) = -1;
    MenusTest::Global(GameVar::gLoadBuff) = -1;
    Enter(2);
    // The menu is waited for, at most 90 steps.
    for (int step = 0; step < 90 && Of(MenusTest::kMainMenu).empty(); ++step) h.Tick();
    ASSERT_NE(First(MenusTest::kMainMenu), nullptr) << h.Console();
    CInstance* setup = RunTest::RunHarness::Create(LanTest::kNetworkSetup, 0, 0);
    ASSERT_NE(setup, nullptr);
    MenusTest::Var(setup, GameVar::UDPBroadcastPort) = LanTest::FreeUdpPort();
    h.Tick();

    // A join is asked for only in the lobby state, and two ticks bring up exactly one client.
    MenusTest::Global(GameVar::LEVEL_STATE) = "LOBBY";
    MenusTest::Var(setup, GameVar::client_join) = 1;
    h.Tick(2);
    ASSERT_EQ(Of(LanTest::kClient).size(), 1u);
    EXPECT_EQ(MenusTest::Global(GameVar::gNetworked).Real(), 1);

    // One tick back in MAIN must be enough to end network play.
    MenusTest::Global(GameVar::LEVEL_STATE) = "MAIN";
    h.Tick();
    EXPECT_TRUE(Of(LanTest::kClient).empty());
    EXPECT_EQ(MenusTest::Var(setup, GameVar::client_join).Real(), 0);
    EXPECT_EQ(MenusTest::Var(setup, GameVar::create_server).Real(), 0);
    EXPECT_EQ(MenusTest::Global(GameVar::gNetworked).Real(), 0);
    h.Tick(30);
    EXPECT_TRUE(Of(LanTest::kClient).empty()) << "no client is made again";
    EXPECT_GE(MenusTest::Global(GameVar::mUDPSocket).Real(), 0) << "the listening socket is back";
}

}  // namespace
