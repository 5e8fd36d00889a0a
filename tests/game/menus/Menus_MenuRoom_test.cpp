// The menu room's controller on the real game: the arrivals from the intro
// and from a match, the title and the main menu, the join hints, the lobby's
// start button and `insta`, the decorative bullets, the ring on a click, and
// the account reset.  The lobby's join boxes and start button are bare
// objects here: the tests give the boxes the state the lobby would.

#include "tests/game/menus/menus_test_support.h"

namespace {

using namespace MenusTest;

// Fixture over MenusGame that adds lookups for the menu room's controller and its join boxes. Each
// test calls StartGame and then enters room 2 itself, so it can seed globals or create objects in
// between.
class MenuRoom : public MenusGame {
protected:
    // Gives the first menu-controller instance; the tests call it only after Enter(2) has placed
    // one.
    CInstance* Control() { return First(kMenuControl); }
    // The join box of a player slot.
    CInstance* Box(int slot)
    {
        // Matches on actual_id rather than on creation order, so a slot number finds its box
        // whatever order the boxes were made in. If no box carries that slot, the result is
        // nullptr.
        for (CInstance* b : Of(kJoinBox))
            if (Var(b, GameVar::actual_id).Real() == slot) return b;
        return nullptr;
    }
    // A persistent WINDOW_CONTROLS, as the start-up room leaves one.
    void MakeWindowControls() { Call("instance_create", {0, 0, kWindowControls}); }
};

TEST_F(MenuRoom, FromTheIntroTheScreenShakesTheStingerPlaysAndTheMusicComesWithTheTitle)
{
    StartGame();
    MakeWindowControls();
    Global(GameVar::roomPrevious) = 1;
    // The spy is made before Enter, so the sounds started during the room's creation are recorded
    // along with the later ones.
    GameCalls::CallSpy sounds({"audio_play_sound"});
    Enter(2);
    CInstance* controls = First(kWindowControls);
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(Var(controls, GameVar::shake_time).Real(), 1.0);
    EXPECT_EQ(Var(controls, GameVar::shake_count).Real(), 8.0);
    std::vector<double> firsts;
    // Keeps only each call's first argument, the sound index, so the check compares which sounds
    // started and in what order.
    for (const GameCalls::Record& r : sounds.CallsOf("audio_play_sound")) firsts.push_back(r.Real(0));
    EXPECT_EQ(firsts, (std::vector<double>{0, 29, 20})) << "the background track, then the stinger";
    // This is zero here, against 0.65 on the ordinary visit in the next test, so arriving from the
    // intro starts the backdrop fully transparent.
    EXPECT_EQ(Builtin(Control(), GameVar::background_alpha, 0), 0.0);
    // The left title piece arrives in its 47th step and starts the music; the
    // alarm's start 120 steps in finds it playing.
    int musicAfter = 0;
    // Running 130 steps passes both the left piece's arrival at step 47 and the alarm at step 120.
    // The final count of one therefore shows the alarm did not start sound 2 a second time.
    for (int step = 1; step <= 130; ++step) {
        h.Tick();
        // Records only the first step in which sound 2 appears among the started sounds.
        if (!musicAfter && Started(sounds, 2)) musicAfter = step;
    }
    EXPECT_EQ(musicAfter, 47);
    EXPECT_EQ(Started(sounds, 2), 1);
}

TEST_F(MenuRoom, TheMainMenuAppearsOnceWhenTheTitleIsCentredAndTheBackdropFadesIn)
{
    StartGame();
    Enter(2);
    CInstance* left = First(kTitleLeft);
    ASSERT_NE(left, nullptr);
    // The left piece starts a whole 1280 left of the 640 centre, at -640, and the right piece as
    // far right, at 1920. Both start at y = 720 / 3.5, about 205.7.
    EXPECT_EQ(Builtin(left, GameVar::x), 640.0 - 1280);
    EXPECT_NEAR(Builtin(left, GameVar::y), 720 / 3.5, 1e-3);
    EXPECT_EQ(Builtin(First(kTitleRight), GameVar::x), 640.0 + 1280);
    EXPECT_NEAR(Builtin(Control(), GameVar::background_alpha, 0), 0.65, 1e-6) << "an ordinary visit";
    int menuAfter = 0;
    for (int step = 1; step <= 60; ++step) {
        // The gap is measured before the tick, so it is the piece's distance at the start of the
        // step that makes the menu.
        const double gapBefore = std::fabs(Builtin(left, GameVar::x) - 640);
        h.Tick();
        if (!menuAfter && !Of(kMainMenu).empty()) {
            menuAfter = step;
            EXPECT_LT(gapBefore, 16.0) << "the piece was within 16 pixels";
        }
    }
    ASSERT_GT(menuAfter, 0);
    ASSERT_EQ(Of(kMainMenu).size(), 1u);
    CInstance* menu = First(kMainMenu);
    EXPECT_EQ(Builtin(menu, GameVar::x), 640.0);
    EXPECT_EQ(Builtin(menu, GameVar::y), 480.0);
    // The backdrop keeps rising by 0.01 a step from the step the menu appears through step 60
    // inclusive. For example, a menu at step 48 gives 0.65 + 0.01 * 13 = 0.78.
    EXPECT_NEAR(Builtin(Control(), GameVar::background_alpha, 0), 0.65 + 0.01 * (61 - menuAfter), 1e-4);
    // Removing it does not bring another this visit.
    RunTest::RunHarness::Destroy(menu);
    // Three more steps give the controller time to make a menu again; the list stays empty.
    h.Tick(3);
    EXPECT_TRUE(Of(kMainMenu).empty());
}

// Fixture that seeds the globals a finished match leaves behind, so entering room 2 takes the path
// back into the lobby.
class MenuRoomFromMatch : public MenuRoom {
protected:
    // Marks every slot LOCKED and gives each slot its own number as its controller, except slot 2,
    // which gets -1.
    void LockAllFour()
    {
        for (int slot = 0; slot < 4; ++slot) {
            Global(GameVar::a_players).Write(slot) = "LOCKED";
            Global(GameVar::a_player_controller_assignment).Write(slot) = slot == 2 ? -1 : slot;
            // Each pass of the slot loop rewrites row 1 of a_player_controls, so afterwards that
            // row holds 100 to 103 at indexes 0 to 3. The keyboard box reads this row below.
            for (int key = 0; key < 4; ++key) Global(GameVar::a_player_controls).Write(1, key) = 100 + key;
        }
        // With roomPrevious set to 7, the controller treats this visit as a return from a match.
        Global(GameVar::roomPrevious) = 7;
    }
};

TEST_F(MenuRoomFromMatch, OpensTheLobbyWithTheLockedBoxesRestored)
{
    StartGame();
    LockAllFour();
    // What the lobby's boxes would give themselves.
    Enter(2);
    EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "LOBBY");
    EXPECT_EQ(Global(GameVar::gPlayerCount).Real(), 4.0);
    // 1080 is 720 * 1.5, matching the message.
    EXPECT_EQ(Builtin(First(kTarget), GameVar::y), 1080.0) << "the lobby: one and a half views down";
    ASSERT_EQ(Of(kJoinBox).size(), 4u);
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        CInstance* box = Box(slot);
        ASSERT_NE(box, nullptr);
        // The x position is 640 - 528 + 288 * slot + 96 - 16: slot 0 sits at 192 and slot 3 at
        // 1056, 288 apart. The y position works out to 1064 for every slot.
        EXPECT_EQ(Builtin(box, GameVar::x), 640 - 528 + 288 * slot + 96 - 16.0);
        EXPECT_EQ(Builtin(box, GameVar::y), 1080 - 256 + 256 - 16.0);
        EXPECT_EQ(Var(box, GameVar::select_state).Real(), 2.0);
        EXPECT_EQ(Var(box, GameVar::myLockedState).Real(), 2.0);
        // The box copies its slot's a_player_controller_assignment, so slot 2 keeps -1. That is
        // the box checked below for keyboard keys.
        EXPECT_EQ(Var(box, GameVar::controller_index).Real(), slot == 2 ? -1.0 : slot);
    }
    // The keyboard box plays on row 1's keys: join, leave, left, right.
    CInstance* keys = Box(2);
    // The row's index 1 (101) becomes join, index 3 (103) leave, index 2 (102) left and index 0
    // (100) right. So the box does not take the four keys in row order.
    EXPECT_EQ(Var(keys, GameVar::vk_join).Real(), 101.0);
    EXPECT_EQ(Var(keys, GameVar::vk_leave).Real(), 103.0);
    EXPECT_EQ(Var(keys, GameVar::vk_sleft).Real(), 102.0);
    EXPECT_EQ(Var(keys, GameVar::vk_sright).Real(), 100.0);
    EXPECT_EQ(Var(Box(0), GameVar::vk_join).Real(), 87.0) << "a pad's box keeps the first layout's keys of its creation";
}

TEST_F(MenuRoomFromMatch, InDemoModeStaysOnTheMainScreen)
{
    StartGame();
    LockAllFour();
    // Same locked match as above, but with DEMO set to 1.
    Global(GameVar::DEMO) = 1;
    Enter(2);
    EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "MAIN");
    EXPECT_NEAR(Builtin(Control(), GameVar::background_alpha, 0), 0.65, 1e-6);
    // 360 is half a 720 view, the main screen, against the lobby's 1080.
    EXPECT_EQ(Builtin(First(kTarget), GameVar::y), 360.0);
}

// Fixture that enters room 2 and then switches to the lobby by hand, resetting every box to state
// 0 on controller 0. Tests then give each slot its state with SetBox.
class Lobby : public MenuRoom {
protected:
    void EnterLobby()
    {
        Enter(2);
        // LEVEL_STATE is changed only after Enter, so the controller's creation runs as on an
        // ordinary visit to the main screen.
        Global(GameVar::LEVEL_STATE) = "LOBBY";
        for (CInstance* b : Of(kJoinBox)) {
            Var(b, GameVar::select_state) = 0;
            Var(b, GameVar::controller_index) = 0;
        }
    }
    // Needs a box for the slot; Box returns nullptr when there is none.
    void SetBox(int slot, int state, int controller = 0)
    {
        Var(Box(slot), GameVar::select_state) = state;
        Var(Box(slot), GameVar::controller_index) = controller;
    }
};

TEST_F(Lobby, TheStartButtonStandsWhileNobodyBrowsesAndTwoAreLockedIn)
{
    // Each case sets the four boxes' select_state and gives how many start buttons stand one step
    // later. Across the cases, any box in state 1 keeps the button away, and two boxes in state 2
    // bring it even when the others are 0.
    struct Case {
        const char* what;
        int states[4];
        size_t buttons;
    };
    const Case cases[] = {
        {"three locked, one browsing", {2, 2, 2, 1}, 0},
        {"all four locked", {2, 2, 2, 2}, 1},
        {"one locked alone", {2, 0, 0, 0}, 0},
        {"two locked, two out", {2, 0, 2, 0}, 1},
        {"one leaves the lock again", {2, 2, 2, 1}, 0},
    };
    StartGame();
    EnterLobby();
    // The cases run in order on one room, so each starts from the previous one's button. The last
    // case shows that a standing button is removed once a box goes back to state 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int slot = 0; slot < 4; ++slot) SetBox(slot, c.states[slot]);
        h.Tick();
        ASSERT_EQ(Of(kStartButton).size(), c.buttons);
        if (c.buttons) {
            // Made at (half the view's width, 0); its creation puts it an
            // eighth of a view below the lobby screen's top.
            EXPECT_EQ(Builtin(First(kStartButton), GameVar::x), 640.0);
            // 720 + 720 / 8 = 810, ninety pixels below the lobby screen's top at 720.
            EXPECT_EQ(Builtin(First(kStartButton), GameVar::y), 720 + 720 / 8.0);
        }
    }
    // All four boxes locked but the state set to MAIN: the button depends on the lobby state, not
    // only on the boxes.
    Global(GameVar::LEVEL_STATE) = "MAIN";
    for (int slot = 0; slot < 4; ++slot) SetBox(slot, 2);
    h.Tick();
    EXPECT_TRUE(Of(kStartButton).empty()) << "none outside the lobby";
}

TEST_F(Lobby, InstaLastsOneAndAQuarterSecondsAfterATransitionEnds)
{
    StartGame();
    EnterLobby();
    // While a transition is running, insta stays 0.
    Global(GameVar::LEVEL_TRANSITION_STATE) = 1;
    h.Tick();
    CInstance* control = Control();
    EXPECT_EQ(Var(control, GameVar::insta).Real(), 0.0);
    Global(GameVar::LEVEL_TRANSITION_STATE) = 0;
    // The first step with the transition cleared turns insta on.
    h.Tick();
    ASSERT_EQ(Var(control, GameVar::insta).Real(), 1.0);
    double total = 0;
    int steps = 0;
    // 500 steps bound the loop; the later steps < 500 check shows insta ended by itself.
    while (Var(control, GameVar::insta).Real() == 1 && steps < 500) {
        h.Tick();
        ++steps;
        // Read after each tick. While insta still holds, the counter is at most 1,250,000; the
        // value read on the step insta drops is kept in total and must be past it.
        const double counter = Var(control, GameVar::insta_counter).Real();
        if (Var(control, GameVar::insta).Real() == 1) {
            EXPECT_LE(counter, 1250000.0);
        }
        total = counter;
    }
    EXPECT_GT(total, 1250000.0);
    EXPECT_LT(steps, 500);
}

TEST_F(Lobby, HintsSkipTheKeyboardRowsInUse)
{
    StartGame();
    EnterLobby();
    // Box 0 is browsing on controller -2 and box 1 is locked on -1, the two rows the test's name
    // says are in use.
    SetBox(0, 1, -2);
    SetBox(1, 2, -1);
    for (int step = 0; step < 500; ++step) {
        h.Tick();
        CInstance* control = Control();
        // All three hints are checked at every one of 500 steps, several turns of the rotation, so
        // none ever shows anything but 0 or 1.
        for (const LinkNameRecord* hint :
             {&GameVar::currentKeyDisplay, &GameVar::prevKeyDisplay, &GameVar::nextKeyDisplay}) {
            const double shown = Var(control, *hint).Real();
            ASSERT_TRUE(shown == 0 || shown == 1) << hint->name << " " << shown << " at step " << step;
        }
    }
    // The boxes take the controller's hints.
    CInstance* box = Box(3);
    // Box 3 was left at state 0, yet it still takes the controller's current hint and the update
    // flag.
    EXPECT_EQ(Var(box, GameVar::updateKeys).Real(), 1.0);
    EXPECT_EQ(Var(box, GameVar::currentKeyDisplay).Real(), Var(Control(), GameVar::currentKeyDisplay).Real());
}

TEST_F(Lobby, HintsTurnEvery121Steps)
{
    StartGame();
    EnterLobby();
    CInstance* control = Control();
    double last = Var(control, GameVar::currentKeyDisplay).Real();
    std::vector<int> turns;
    // 400 steps hold at least three turns 121 steps apart.
    for (int step = 1; step <= 400; ++step) {
        h.Tick();
        const double now = Var(control, GameVar::currentKeyDisplay).Real();
        if (now != last) {
            // Each turn adds one modulo 4, so a hint of 3 turns to 0.
            EXPECT_EQ(now, std::fmod(last + 1, 4));
            turns.push_back(step);
        }
        last = now;
    }
    ASSERT_GE(turns.size(), 3u);
    // Only the gaps between turns are checked, so where the first turn falls after entering is not
    // fixed.
    EXPECT_EQ(turns[1] - turns[0], 121);
    EXPECT_EQ(turns[2] - turns[1], 121);
}

TEST_F(MenuRoom, BulletsCrossTheMainScreenOnATimer)
{
    StartGame();
    GameCalls::CallSpy spy({"instance_create"});
    Enter(2);
    // (The bullets' trails are made with instance_create too.)
    auto launched = [&] {
        // Counts bullet creations since the spy was last cleared. It filters on argument 2, the
        // object index, because trails come through the same call.
        int n = 0;
        for (const GameCalls::Record& r : spy.CallsOf("instance_create")) n += r.Real(2) == double(kMenuBullet);
        return n;
    };
    std::vector<int> launches;
    for (int step = 1; step <= 700; ++step) {
        // Cleared every step, so the records read below belong to this step alone.
        spy.Clear();
        h.Tick();
        for (const GameCalls::Record& r : spy.CallsOf("instance_create")) {
            if (r.Real(2) != double(kMenuBullet)) continue;
            launches.push_back(step);
            // x is 0 or 1280, one side of the view or the other; y may be anywhere in the 720
            // height.
            EXPECT_TRUE((r.Real(0) == 0 || r.Real(0) == 1280)) << "at an edge";
            EXPECT_TRUE(r.Real(1) >= 0 && r.Real(1) <= 720);
        }
        for (CInstance* b : Of(kMenuBullet)) {
            const double dir = Builtin(b, GameVar::direction);
            EXPECT_TRUE(dir == 0 || dir == 180);
            const double owner = Var(b, GameVar::actual_id).Real();
            // The owner must be a whole number from 0 to 3, one of the four player slots.
            EXPECT_TRUE(owner >= 0 && owner <= 3 && owner == std::floor(owner));
        }
    }
    ASSERT_GE(launches.size(), 4u);
    EXPECT_EQ(launches[0], 32) << "32 steps after the start";
    for (size_t i = 1; i < launches.size(); ++i) {
        // Each later launch comes 90 to 150 steps after the one before, inclusive.
        EXPECT_GE(launches[i] - launches[i - 1], 90);
        EXPECT_LE(launches[i] - launches[i - 1], 150);
    }
    // Away from the main screen none are launched; the timer runs on, so the
    // first step back launches one.
    Global(GameVar::LEVEL_STATE) = "LOBBY";
    spy.Clear();
    h.Tick(200);
    EXPECT_EQ(launched(), 0);
    // The timer is below zero after 200 lobby steps: it kept counting while launches were held
    // back, so the first main-screen step finds one due.
    EXPECT_LT(Var(Control(), GameVar::bullet_timer).Real(), 0.0);
    Global(GameVar::LEVEL_STATE) = "MAIN";
    spy.Clear();
    h.Tick();
    EXPECT_EQ(launched(), 1);
}

TEST_F(MenuRoom, AClickOnTheMainScreenSendsOutARing)
{
    StartGame();
    Enter(2);
    // The spy is made after Enter, so only rings made by clicks are counted.
    GameCalls::CallSpy spy({"instance_create"});
    auto rings = [&] {
        int n = 0;
        for (const GameCalls::Record& r : spy.CallsOf("instance_create")) n += r.Real(2) == double(kRing) ? 1 : 0;
        return n;
    };
    h.MouseMove(300, 200);
    h.MouseButton(1, true);
    h.Tick();
    // The button is released after a single tick, so the press falls in exactly one step.
    h.MouseButton(1, false);
    ASSERT_EQ(rings(), 1);
    ASSERT_EQ(Of(kRing).size(), 1u);
    CInstance* ring = First(kRing);
    // The ring's place is compared with the creation call's x and y, not with the pointer's 300,
    // 200.
    const GameCalls::Record made = spy.CallsOf("instance_create").back();
    EXPECT_EQ(made.Real(0), Builtin(ring, GameVar::x));
    EXPECT_EQ(made.Real(1), Builtin(ring, GameVar::y));
    // These fields are checked as the values the ring holds right after the click step.
    EXPECT_EQ(Var(ring, GameVar::rInc).Real(), 10.0);
    EXPECT_EQ(Var(ring, GameVar::bones).Real(), 8.0);
    EXPECT_EQ(Var(ring, GameVar::angAdd).Real(), 360.0);
    EXPECT_EQ(Var(ring, GameVar::widthInc).Real(), 1.0);
    EXPECT_EQ(Var(ring, GameVar::outline).Real(), 1.0);
    // The spy is never cleared, so rings() staying at 1 means neither the lobby nor the select
    // screen made another ring.
    for (const char* screen : {"LOBBY", "SELECT"}) {
        Global(GameVar::LEVEL_STATE) = screen;
        h.MouseButton(1, true);
        h.Tick();
        h.MouseButton(1, false);
        h.Tick();
        EXPECT_EQ(rings(), 1) << "no ring on " << screen;
    }
}

TEST_F(MenuRoom, TheAccountResetOpensWorldsZeroAndOneOnly)
{
    StartGame();
    Enter(2);
    // All ten worlds are unlocked, with row 3 of a_can_unlock and row 1 of a_world_kills seeded,
    // so each table has something to reset.
    for (int world = 0; world < 10; ++world) {
        Global(GameVar::hostUnlocked).Write(world) = 1;
        Global(GameVar::a_can_unlock).Write(3, world) = 1;
        Global(GameVar::a_world_kills).Write(1, world) = 7;
    }
    // Adds a key "1_1" with value 3 to the account's level-plays map; the reset must leave the map
    // with no entries.
    Call("ds_map_add", {Global(GameVar::gAccountLevelPlays).Real(), "1_1", 3});
    CGameCode g("test", Control(), nullptr);
    // Runs the controller's user event 0 (event type 7, number 10), the same call the pause tests
    // use to open the pause.
    g.Call(GameFn::event_perform, 7, 10);
    for (int world = 0; world < 10; ++world) {
        SCOPED_TRACE(world);
        // Worlds 0 and 1 come back as 1 and every later world as 0, in hostUnlocked and for all
        // four players' a_can_unlock, seeded rows or not.
        EXPECT_EQ(RValue_ToReal(&Global(GameVar::hostUnlocked).Read(world)), world < 2 ? 1.0 : 0.0);
        for (int player = 0; player < 4; ++player) {
            EXPECT_EQ(RValue_ToReal(&Global(GameVar::a_can_unlock).Read(player, world)), world < 2 ? 1.0 : 0.0);
            EXPECT_EQ(RValue_ToReal(&Global(GameVar::a_world_kills).Read(player, world)), 0.0);
            // a_request_levels was never seeded, yet it is checked for every player and world.
            EXPECT_EQ(RValue_ToReal(&Global(GameVar::a_request_levels).Read(player, world)), 0.0);
        }
    }
    EXPECT_EQ(Call("ds_map_size", {Global(GameVar::gAccountLevelPlays).Real()}).Real(), 0.0);
}

}  // namespace
