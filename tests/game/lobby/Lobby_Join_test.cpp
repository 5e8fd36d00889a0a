// The join slots on the real game's lobby: claiming a slot with a keyboard
// layout or a gamepad, backing out, leaving the lobby, a lost pad, the
// vibration of an open, and the mirrored slots of a LAN client.

#include "tests/game/lobby/lobby_test_support.h"

namespace {

using namespace LobbyTest;

// Fixture with nothing of its own: each test builds on LobbyGame's helpers.
class Join : public LobbyGame {};

TEST_F(Join, TheMenuControllerMakesFourOpenSlotsEachWithItsBackdrop)
{
    // Only StartLobby runs here, so the slots are checked before OpenLobby has been called.
    StartLobby();
    ASSERT_EQ(Of(kJoinBox).size(), 4u);
    ASSERT_EQ(Of(kSelectBg).size(), 4u);
    // Each slot starts closed, with controller index -9, and listens for both W and I, so either
    // keyboard layout can claim any slot.
    for (int32_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        CInstance* s = Slot(slot);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(State(slot), 0.0);
        EXPECT_EQ(Var(s, GameVar::controller_index).Real(), -9.0);
        EXPECT_EQ(Var(s, GameVar::vk_join1).Real(), kKeyW);
        EXPECT_EQ(Var(s, GameVar::vk_join2).Real(), kKeyI);
        // oTemp holds the id of the slot's backdrop. The backdrop points back to the slot through
        // parent and sits 80 to the left of and 240 above the slot's origin.
        CInstance* panel = h.Find(Var(s, GameVar::oTemp).Int());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(Var(panel, GameVar::parent).Real(), Builtin(s, GameVar::id));
        EXPECT_EQ(Builtin(panel, GameVar::x), Builtin(s, GameVar::x) - 80);
        EXPECT_EQ(Builtin(panel, GameVar::y), Builtin(s, GameVar::y) - 240);
        EXPECT_EQ(Builtin(s, GameVar::sprite_index), 179.0);
        EXPECT_EQ(Builtin(s, GameVar::image_xscale), 0.0);
    }
}

TEST_F(Join, KeysAndPadsClaimTheFirstOpenSlotAndFaceTwoOnAFreePadLeaves)
{
    StartLobby();
    OpenLobby();
    GamepadDevice* pad0 = GamePads::Add();
    GamepadDevice* pad1 = GamePads::Add();
    GamePads::Feed(pad0);
    GamePads::Feed(pad1);
    // Both pads are fed and a tick runs before any press, so the game sees them connected; pad0 is
    // then device 0, which is the controller index slot 1 takes below.
    h.Tick();
    {
        GameCalls::CallSpy spy({"audio_play_sound"});
        // W claims slot 0, the first open slot: state 1, a_players "BROWSE", controller index -2
        // for the first layout, player type 0, and the server-changed flag raised.
        Press(kKeyW);
        EXPECT_EQ(State(0), 1.0);
        EXPECT_EQ(Var(Slot(0), GameVar::controller_index).Real(), -2.0);
        EXPECT_EQ(TextAt(GameVar::a_players, 0), "BROWSE");
        EXPECT_EQ(At(GameVar::a_player_types, 0), 0.0);
        EXPECT_EQ(Global(GameVar::gServerStateChanged).Real(), 1.0);
        EXPECT_EQ(Sounds(spy), (std::vector<double>{13, 39}));
        for (int32_t slot = 1; slot < 4; ++slot) EXPECT_EQ(State(slot), 0.0) << slot;
    }
    // The flag is cleared so that the check after the pad press shows that press raising it, not
    // the earlier key join.
    Global(GameVar::gServerStateChanged) = 0;
    // The pad goes to slot 1, the next open one, and takes controller index 0.
    PadPress(pad0, {kFace1});
    EXPECT_EQ(State(1), 1.0);
    EXPECT_EQ(Var(Slot(1), GameVar::controller_index).Real(), 0.0);
    EXPECT_EQ(State(2), 0.0) << "the pad joined one slot only";
    EXPECT_EQ(State(3), 0.0);
    EXPECT_EQ(Global(GameVar::gServerStateChanged).Real(), 1.0);
    h.Tick(2);

    // Face button 2 on a pad no slot holds: the open slots' scan leaves the
    // lobby, and every joined slot closes.
    const double targetY = Builtin(First(kTarget), GameVar::y);
    PadPress(pad1, {kFace2});
    EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "MAIN");
    EXPECT_EQ(Global(GameVar::LEVEL_TRANSITION_STATE).Real(), 1.0);
    // Leaving moves the menu target up by one view height and zeroes gPlayerCount at once, before
    // the slots close.
    EXPECT_EQ(Builtin(First(kTarget), GameVar::y), targetY - ViewHeight());
    EXPECT_EQ(Global(GameVar::gPlayerCount).Real(), 0.0);
    // One tick later every slot is closed; the two that had joined read CONNECTED, the two never
    // used read DISCONNECTED.
    h.Tick();
    for (int32_t slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(State(slot), 0.0) << slot;
        EXPECT_EQ(TextAt(GameVar::a_players, slot), slot < 2 ? "CONNECTED" : "DISCONNECTED") << slot;
    }
}

TEST_F(Join, FaceTwoOnABrowsingSlotsPadBacksOutWithoutLeaving)
{
    StartLobby();
    OpenLobby();
    GamepadDevice* pad = GamePads::Add();
    GamePads::Feed(pad);
    h.Tick();
    PadPress(pad, {kFace1});
    ASSERT_EQ(State(0), 1.0);
    h.Tick();
    GameCalls::CallSpy spy({"audio_play_sound"});
    // Face 2 from the pad that holds the browsing slot closes only that slot, back to CONNECTED
    // and controller -9, unlike face 2 on a free pad, which leaves the lobby.
    PadPress(pad, {kFace2});
    EXPECT_EQ(State(0), 0.0);
    EXPECT_EQ(TextAt(GameVar::a_players, 0), "CONNECTED");
    EXPECT_EQ(Var(Slot(0), GameVar::controller_index).Real(), -9.0);
    EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "LOBBY") << "nobody leaves";
    for (int32_t slot = 1; slot < 4; ++slot) EXPECT_EQ(State(slot), 0.0) << slot;
    EXPECT_EQ(Sounds(spy), (std::vector<double>{32, 40}));
    // The pad may join again at once.
    PadPress(pad, {kFace1});
    EXPECT_EQ(State(0), 1.0);
}

TEST_F(Join, EscapeLeavesFromEverySlotButOnTheConsole)
{
    StartLobby();
    OpenLobby();
    // While gConsole is set, Escape keeps the lobby; the flag is cleared again for the rest of the
    // test.
    Global(GameVar::gConsole) = 1;
    Press(kEscape);
    EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "LOBBY") << "not on the console";
    Global(GameVar::gConsole) = 0;
    Press(kKeyW);
    Press(kKeyI);
    // The player count counts only locked slots, so it reads 1 while slot 1 is still browsing.
    Press(kKeyW);  // slot 0 locks
    ASSERT_EQ(State(0), 2.0);
    ASSERT_EQ(State(1), 1.0);
    ASSERT_EQ(Global(GameVar::gPlayerCount).Real(), 1.0);
    // Slot 2, never joined, is marked EMPTY by hand and reads CONNECTED after the close, while
    // slot 3, left as it was, reads DISCONNECTED.
    Global(GameVar::a_players).Write(2) = "EMPTY";
    GameCalls::CallSpy spy({"audio_play_sound"});
    const double targetY = Builtin(First(kTarget), GameVar::y);
    Press(kEscape);
    EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "MAIN");
    EXPECT_EQ(Builtin(First(kTarget), GameVar::y), targetY - ViewHeight());
    // Only the first sound is checked: 40, the same sound that ends a pad's back-out in the test
    // above.
    EXPECT_EQ(Sounds(spy).front(), 40.0);
    h.Tick();
    EXPECT_EQ(Global(GameVar::gPlayerCount).Real(), 0.0) << "the closes after leaving take nothing";
    const char* expected[4] = {"CONNECTED", "CONNECTED", "CONNECTED", "DISCONNECTED"};
    for (int32_t slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(State(slot), 0.0) << slot;
        EXPECT_EQ(TextAt(GameVar::a_players, slot), expected[slot]) << slot;
    }
}

// A locked player whose pad goes no longer counts among the players.
TEST_F(Join, ALockedSlotWhosePadGoesReadsDisconnectedAndNoLongerCounts)
{
    StartLobby();
    OpenLobby();
    GamepadDevice* pad = GamePads::Add();
    GamePads::Feed(pad);
    h.Tick();
    Press(kKeyW);
    Press(kKeyW);
    PadPress(pad, {kFace1});
    PadPress(pad, {kFace1});
    ASSERT_EQ(State(0), 2.0);
    ASSERT_EQ(State(1), 2.0);
    ASSERT_EQ(Global(GameVar::gPlayerCount).Real(), 2.0);
    // Disconnecting the pad closes its locked slot within one tick and takes it out of
    // gPlayerCount.
    Gamepad_SetConnected(pad, false);
    h.Tick();
    EXPECT_EQ(State(1), 0.0);
    EXPECT_EQ(TextAt(GameVar::a_players, 1), "DISCONNECTED");
    EXPECT_EQ(Var(Slot(1), GameVar::controller_index).Real(), -9.0);
    EXPECT_EQ(Global(GameVar::gPlayerCount).Real(), 1.0);
    // The start button is checked one tick later; in the end-to-end match it also appears only a
    // tick after both slots lock.
    h.Tick();
    EXPECT_TRUE(Of(kStartButton).empty()) << "one player left";
}

// Alarm 0 stops the vibration on the pad that started it, also when the slot
// closed before the alarm.
TEST_F(Join, TheVibrationOfAnOpenStopsOnItsPadAlsoAfterAnEarlyClose)
{
    StartLobby();
    OpenLobby();
    GamepadDevice* pad = GamePads::Add();
    GamePads::Feed(pad);
    h.Tick();
    GameCalls::CallSpy spy({"gamepad_set_vibration"}, GameCalls::kRecordOnly);
    // The open vibrates device 0 with the first motor at 1, and shakeAngle starts at 2, flipping
    // to -2 on the next tick.
    PadPress(pad, {kFace1});
    ASSERT_EQ(spy.Count("gamepad_set_vibration"), 1);
    EXPECT_EQ(spy.Calls()[0].Real(0), 0.0);
    EXPECT_EQ(spy.Calls()[0].Real(1), 1.0);
    EXPECT_EQ(Var(Slot(0), GameVar::shakeAngle).Real(), 2.0);
    h.Tick();
    EXPECT_EQ(Var(Slot(0), GameVar::shakeAngle).Real(), -2.0);
    PadPress(pad, {kFace2});
    ASSERT_EQ(State(0), 0.0);
    // After the early close, the alarm still stops device 0, with both motors at 0, and zeroes
    // shakeAngle and shakeTime.
    h.Tick(8);
    ASSERT_EQ(spy.Count("gamepad_set_vibration"), 2) << "the alarm, 10 steps after the open";
    EXPECT_EQ(spy.Calls()[1].Real(0), 0.0) << "pad 0, not the closed slot's -9";
    EXPECT_EQ(spy.Calls()[1].Real(1), 0.0);
    EXPECT_EQ(spy.Calls()[1].Real(2), 0.0);
    EXPECT_EQ(Var(Slot(0), GameVar::shakeAngle).Real(), 0.0);
    EXPECT_EQ(Var(Slot(0), GameVar::shakeTime).Real(), 0.0);
}

TEST_F(Join, NoInputOutsideTheLobbyDuringATransitionOrOnALanClient)
{
    // Each row sets the four globals that gate joins; the rows run in order on one game, and each
    // row writes all four, so no row inherits another's values.
    struct Case {
        const char* what;
        const char* state;
        double transition, networked, server;
    };
    const Case cases[] = {{"main screen", "MAIN", 0, 0, 0},
                          {"transition", "LOBBY", 1, 0, 0},
                          {"LAN client", "LOBBY", 0, 1, 0}};
    StartLobby();
    // The menu camera ends a transition once it is near its target: the
    // target is put far off so that the transition runs on.
    SetBuiltin(First(kTarget), GameVar::y, 3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Global(GameVar::LEVEL_STATE) = c.state;
        Global(GameVar::LEVEL_TRANSITION_STATE) = c.transition;
        Global(GameVar::gNetworked) = c.networked;
        Global(GameVar::gServer) = c.server;
        Press(kKeyW);
        h.Tick();
        for (int32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(State(slot), 0.0) << slot;
    }
    // The LAN server takes input as a local game does.
    OpenLobby();
    // gNetworked with gServer set is the server, which joins on W as a local game does.
    Global(GameVar::gNetworked) = 1;
    Global(GameVar::gServer) = 1;
    Press(kKeyW);
    EXPECT_EQ(State(0), 1.0);
}

TEST_F(Join, AMirroredSlotFollowsTheServersReports)
{
    StartLobby();
    OpenLobby();
    Global(GameVar::gNetworked) = 1;
    Global(GameVar::gServer) = 0;
    Global(GameVar::a_player_types).Write(2) = 1;
    // Slot 2 is written as a server report would leave it; one tick makes the local slot follow to
    // state 1, with the same two sounds as a local join.
    Global(GameVar::a_players).Write(2) = "BROWSE";
    Global(GameVar::a_player_character_assignment).Write(2) = 3;
    GameCalls::CallSpy spy({"audio_play_sound"});
    h.Tick();
    EXPECT_EQ(State(2), 1.0);
    EXPECT_EQ(Sounds(spy), (std::vector<double>{13, 39}));
    spy.Clear();
    h.Tick();
    EXPECT_TRUE(Sounds(spy).empty()) << "the same character";
    // A changed character plays 34 once, the same sound a browse move plays.
    Global(GameVar::a_player_character_assignment).Write(2) = 4;
    h.Tick();
    EXPECT_EQ(Sounds(spy), (std::vector<double>{34}));
    spy.Clear();
    // A LOCKED report locks the slot and counts it as a player.
    Global(GameVar::a_players).Write(2) = "LOCKED";
    h.Tick();
    EXPECT_EQ(State(2), 2.0);
    EXPECT_EQ(Global(GameVar::gPlayerCount).Real(), 1.0);
    // The server reports the slot open again: it closes and no longer counts.
    Global(GameVar::a_players).Write(2) = "JOIN";
    h.Tick();
    EXPECT_EQ(State(2), 0.0);
    EXPECT_EQ(Global(GameVar::gPlayerCount).Real(), 0.0);
}

TEST_F(Join, AtRoomEndALockedSlotHandsOverItsDeviceAndTheOthersAreLeftOpen)
{
    StartLobby();
    OpenLobby();
    // After W, W, I, slot 0 is locked on the first layout and slot 1 is browsing on the second.
    Press(kKeyW);
    Press(kKeyW);
    Press(kKeyI);
    ASSERT_EQ(State(0), 2.0);
    ASSERT_EQ(State(1), 1.0);
    Global(GameVar::a_player_types).Write(2) = 0;
    // Going to room 3 and ticking once runs the lobby's room end.
    Call("room_goto", {3});
    h.Tick();
    // Only the locked slot keeps its device (-2) and type 0. The browsing slot and the closed ones
    // get controller -9, type 3 and account 0, slot 2 included despite the type 0 written above.
    EXPECT_EQ(At(GameVar::a_player_controller_assignment, 0), -2.0);
    EXPECT_EQ(At(GameVar::a_player_types, 0), 0.0);
    for (int32_t slot = 1; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(At(GameVar::a_player_controller_assignment, slot), -9.0);
        EXPECT_EQ(At(GameVar::a_player_types, slot), 3.0);
        EXPECT_EQ(ConsoleFake::AccountNumber(Global(GameVar::a_player_accounts).Read(slot)), 0);
    }
}

}  // namespace
