// The main menu on the real game: its labels, moving the selection with the
// keyboard, a stick and the mouse, confirm and back, the actions by label,
// the network lists, and a warning that freezes it.

#include "tests/game/menus/menus_test_support.h"

// The menu's progress event handler is declared here so a test can call it directly on the menu,
// with no asynchronous event behind it.
void qvl_Object_obj_start_Other_72(CInstance* self, CInstance* other);

namespace {

using namespace MenusTest;

// Object indices for the network server, the network client and an account warning, each made with
// instance_create.
constexpr int kServer = 6, kClient = 7, kWarningAccount = 66;

// Fixture that brings up the main menu in room 2 and reads its rows, its selection and its mouse
// boxes.
class MainMenu : public MenusGame {
protected:
    // The menu room with its main menu up and listening.
    CInstance* Open(double console = 0)
    {
        // The game starts only once per test, since Open is also called inside loops that re-enter
        // the menu room for each case.
        if (!m_started) StartGame();
        m_started = true;
        Global(GameVar::gConsole) = console;
        Global(GameVar::LEVEL_STATE) = "MAIN";
        // Colour 60 × (slot + 1) + channel gives each slot and channel its own value, e.g. slot 1,
        // channel 2 → 122.
        for (int slot = 0; slot < 4; ++slot)
            for (int c = 0; c < 3; ++c) Global(GameVar::a_player_colours).Write(slot, c) = 60.0 * (slot + 1) + c;
        for (int slot = 0; slot < 4; ++slot) Global(GameVar::a_player_character_assignment).Write(slot) = slot;
        // An empty server list, so the online list starts with no rows and shows "No Servers
        // Found".
        Global(GameVar::SERVER_NAMES) = Call("ds_list_create").Real();
        Global(GameVar::gSaveBuff) = -1;
        Global(GameVar::gLoadBuff) = -1;
        Enter(2);
        // The menu object appears some steps after the room starts; after 90 steps without it,
        // Open returns null and the tests print the console.
        for (int step = 0; step < 90 && Of(kMainMenu).empty(); ++step) h.Tick();
        CInstance* menu = First(kMainMenu);
        // One more step after the menu appears, so it is already reading input when the test
        // presses keys.
        if (menu) h.Tick();
        return menu;
    }
    bool m_started = false;
    std::vector<std::string> Labels(CInstance* menu)
    {
        std::vector<std::string> out;
        for (int i = 0; i < Var(menu, GameVar::menu_items).Int(); ++i)
            out.push_back(CValue(Var(menu, GameVar::a_menu).Read(i)).Text());
        return out;
    }
    double Select(CInstance* menu) { return Var(menu, GameVar::menu_select).Real(); }
    // Moves the selection to the row labelled `label` with the Down key.
    void Choose(CInstance* menu, const std::string& label)
    {
        const auto labels = Labels(menu);
        // A label not in the list gives labels.size(); the presses then stop at the last row and
        // the assert below reports the label.
        const auto at = std::find(labels.begin(), labels.end(), label) - labels.begin();
        // Key 40 is Down; the tests also use 38 (Up), 13 (Enter) and 27 (Escape).
        for (int i = 0; i < at; ++i) Press(40);
        h.Tick();
        ASSERT_EQ(Select(menu), double(at)) << label;
    }
};

TEST_F(MainMenu, TheLabelsFollowThePlatform)
{
    struct Case {
        double console;
        std::vector<std::string> labels;
    };
    // On the console the list is the same minus QUIT.
    const Case cases[] = {
        {0, {"PLAY LOCAL", "PLAY ONLINE", "OPTIONS", "CONTROLS", "CREDITS", "QUIT"}},
        {1, {"PLAY LOCAL", "PLAY ONLINE", "OPTIONS", "CONTROLS", "CREDITS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.console);
        CInstance* menu = Open(c.console);
        ASSERT_NE(menu, nullptr) << h.Console();
        EXPECT_EQ(Labels(menu), c.labels);
        EXPECT_EQ(Var(menu, GameVar::main_menu_items).Real(), double(c.labels.size()));
        // One mouse box per row, 128 x 32 around the row's text.
        const double x = Builtin(menu, GameVar::x), y = Builtin(menu, GameVar::y);
        const int last = int(c.labels.size()) - 1;
        EXPECT_EQ(Var(menu, GameVar::a_mouse_bounds).Read(last, 0).val, x - 64);
        // For the six-row list last is 5, so the lowest box ends at y + 176.
        EXPECT_EQ(Var(menu, GameVar::a_mouse_bounds).Read(last, 3).val, y + 32 * last + 16);
    }
}

// The two pointers sit on the selected row, one each side of its box: each
// is centred on the row's height, left of x - 64 and right of x + 64.
TEST_F(MainMenu, ThePointersFlankTheSelectedRowAtItsHeight)
{
    CInstance* menu = Open();
    ASSERT_NE(menu, nullptr) << h.Console();
    // The pointer sprite's size and origin are read from the game, so the edges below need no
    // fixed numbers.
    const double width = Call("sprite_get_width", {188}).Real(), height = Call("sprite_get_height", {188}).Real();
    const double xoff = Call("sprite_get_xoffset", {188}).Real(), yoff = Call("sprite_get_yoffset", {188}).Real();
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    for (int row : {0, 3}) {
        SCOPED_TRACE(row);
        while (Select(menu) < row) Press(40);
        h.Tick();
        // The spy starts after the selection step, so it sees one frame's draws only.
        GameCalls::CallSpy spy({"draw_sprite_ext", "draw_text"});
        h.Tick();
        // The rows are drawn from yyy, not from the instance's y.
        const double x = Builtin(menu, GameVar::x), rowY = Var(menu, GameVar::yyy).Real() + 32 * row;
        std::vector<std::pair<double, double>> spans;  // left and right edge of each pointer
        for (const auto& c : spy.CallsOf("draw_sprite_ext")) {
            if (c.Real(0) != 188) continue;
            // Drawn at (c.Real(2), c.Real(3)) with x scale c.Real(4) (-1: mirrored).
            EXPECT_DOUBLE_EQ(c.Real(3) - yoff + height / 2, rowY) << "centred on the row";
            // A mirrored pointer reaches left of where it is drawn; e.g. x 300, xoff 8, width 16,
            // xscale -1 give a = 308, b = 292, stored as 292..308.
            const double a = c.Real(2) - c.Real(4) * xoff, b = a + c.Real(4) * width;
            spans.push_back({std::min(a, b), std::max(a, b)});
        }
        ASSERT_EQ(spans.size(), 2u);
        // Sorting puts the left pointer first.
        std::sort(spans.begin(), spans.end());
        EXPECT_LE(spans[0].second, x - 64) << "the left pointer outside the row's box";
        EXPECT_GE(spans[1].first, x + 64) << "the right pointer outside the row's box";
        EXPECT_GE(spans[0].first, x - 64 - 2 * width) << "and next to it";
        EXPECT_LE(spans[1].second, x + 64 + 2 * width);
    }
}

TEST_F(MainMenu, TheSelectionStopsAtTheEndsAndAHeldStickMovesOneRow)
{
    CInstance* menu = Open();
    ASSERT_NE(menu, nullptr) << h.Console();
    GameCalls::CallSpy spy({"audio_play_sound"});
    Press(38);
    h.Tick();
    EXPECT_EQ(Select(menu), 0.0) << "no wrap at the top";
    EXPECT_EQ(Started(spy, 53), 1) << "the move sound still plays";
    // Eight Downs from row 0 stop at row 5; with the Up above that makes nine move sounds.
    for (int i = 0; i < 8; ++i) Press(40);
    h.Tick();
    EXPECT_EQ(Select(menu), 5.0) << "no wrap at the bottom";
    EXPECT_EQ(Started(spy, 53), 9);

    Press(38);
    Press(38);
    Press(38);
    h.Tick();
    ASSERT_EQ(Select(menu), 2.0);
    GamepadDevice* pad = GamePads::Add();
    // The stick's axis is fed at full deflection (1.0), well past the 0.2 dead zone set on pad 0.
    Call("gamepad_set_axis_deadzone", {0, 0.2});
    // A neutral frame first, so the push below starts from rest.
    GamePads::Feed(pad);
    h.Tick();
    GamePads::Feed(pad, {}, {{32786, 1.0f}});
    // Ten steps held still move only one row; the stick has to come back into the dead zone first.
    h.Tick(10);
    EXPECT_EQ(Select(menu), 3.0) << "a held stick moves one row";
    GamePads::Feed(pad);
    h.Tick();
    GamePads::Feed(pad, {}, {{32786, 1.0f}});
    h.Tick(2);
    EXPECT_EQ(Select(menu), 4.0) << "back in the dead zone, the next push moves again";
    // The pad is left neutral again.
    GamePads::Feed(pad);
}

TEST_F(MainMenu, PlayLocalScrollsToTheLobby)
{
    CInstance* menu = Open();
    ASSERT_NE(menu, nullptr) << h.Console();
    GameCalls::CallSpy spy({"audio_play_sound"});
    // Enter on row 0, PLAY LOCAL, plays sound 39 and sends the camera's target down to 1.5 view
    // heights.
    Press(13);
    EXPECT_EQ(Started(spy, 39), 1);
    EXPECT_EQ(Builtin(First(kTarget), GameVar::y), 1.5 * kHeight);
    EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "LOBBY");
    EXPECT_EQ(Global(GameVar::LEVEL_TRANSITION_STATE).Real(), 1.0);
    // The lobby request is cleared in the same step it is handled.
    EXPECT_EQ(Var(menu, GameVar::go_to_lobby).Real(), 0.0);
    // Back from the lobby: network play left over ends.
    Call("instance_create", {0, 0, kServer});
    Call("instance_create", {0, 0, kClient});
    h.Tick();
    Global(GameVar::LEVEL_STATE) = "MAIN";
    h.Tick();
    EXPECT_TRUE(Of(kServer).empty());
    EXPECT_TRUE(Of(kClient).empty());
}

TEST_F(MainMenu, TheScreenEntriesFadeToTheirRoomsWhileTheMenuFalls)
{
    struct Case {
        const char* label;
        double room;
    };
    for (const Case& c : {Case{"OPTIONS", 9}, Case{"CONTROLS", 3}, Case{"CREDITS", 11}}) {
        SCOPED_TRACE(c.label);
        CInstance* menu = Open();
        ASSERT_NE(menu, nullptr) << h.Console();
        Choose(menu, c.label);
        // Enter and a click on the row in the same step confirm once.
        const double x = Builtin(menu, GameVar::x), y = Builtin(menu, GameVar::y) + 32 * Select(menu);
        h.MouseMove(int(x), int(y));
        h.Tick();
        h.KeyDown(13);
        h.MouseButton(1, true);
        h.Tick();
        h.KeyUp(13);
        h.MouseButton(1, false);
        // Key and click in the same step made one fade only.
        ASSERT_EQ(Of(kFade).size(), 1u);
        EXPECT_EQ(Var(First(kFade), GameVar::target).Real(), c.room);
        EXPECT_EQ(Builtin(menu, GameVar::vspeed), 1.0);
        h.Tick();
        // The menu falls faster each step: vspeed 1, then 1.2.
        EXPECT_NEAR(Builtin(menu, GameVar::vspeed), 1.2, 1e-6);
    }
}

TEST_F(MainMenu, TheNetworkListsAndBack)
{
    CInstance* menu = Open();
    ASSERT_NE(menu, nullptr) << h.Console();
    Choose(menu, "PLAY ONLINE");
    // PLAY ONLINE opens the online list (state 1); its second row leads to the server list (state
    // 2), empty here, so menu_items is 0.
    Press(13);
    EXPECT_EQ(Var(menu, GameVar::menu_state).Real(), 1.0);
    Press(40);
    Press(13);
    h.Tick();
    EXPECT_EQ(Var(menu, GameVar::menu_state).Real(), 2.0);
    EXPECT_EQ(Var(menu, GameVar::menu_items).Real(), 0.0);
    {
        GameCalls::CallSpy spy({"draw_text"});
        h.Tick();
        bool none = false;
        for (const auto& r : spy.CallsOf("draw_text")) none |= r.Text(2) == "No Servers Found";
        EXPECT_TRUE(none);
    }
    Press(13);
    h.Tick();
    EXPECT_EQ(Var(menu, GameVar::menu_state).Real(), 2.0) << "confirm with no servers does nothing";
    // A server list longer than the main list: the hover skips rows without a box.
    for (int i = 0; i < 8; ++i) Call("ds_list_add", {Global(GameVar::SERVER_NAMES).Real(), "host"});
    h.Tick(2);
    EXPECT_EQ(Var(menu, GameVar::menu_items).Real(), 8.0);
    struct Back {
        double state, select;
    };
    // Escape goes from the server list to the online list with row 1 selected, then to the main
    // list on row 1 (PLAY ONLINE); a third Escape in the main list changes nothing.
    for (const Back& b : {Back{1, 1}, Back{0, 1}, Back{0, 1}}) {
        Press(27);
        h.Tick();
        EXPECT_EQ(Var(menu, GameVar::menu_state).Real(), b.state);
        EXPECT_EQ(Select(menu), b.select);
    }
    // A click outside every box backs out; in the main list it does nothing.
    h.MouseMove(5, 5);
    h.Tick();
    h.MouseButton(1, true);
    h.Tick();
    h.MouseButton(1, false);
    h.Tick();
    EXPECT_EQ(Var(menu, GameVar::menu_state).Real(), 0.0);
    EXPECT_TRUE(Of(kFade).empty());
}

TEST_F(MainMenu, AWarningFreezesTheMenu)
{
    CInstance* menu = Open();
    ASSERT_NE(menu, nullptr) << h.Console();
    h.MouseMove(100, 100);
    h.Tick();
    const double previous = Global(GameVar::mouse_x_previous).Real();
    // While the warning exists, Down, Enter and the mouse move are all ignored, and the menu keeps
    // its last mouse position.
    Call("instance_create", {0, 0, kWarningAccount});
    h.MouseMove(300, 200);
    Press(40);
    Press(13);
    h.Tick();
    EXPECT_EQ(Select(menu), 0.0);
    EXPECT_STREQ(Global(GameVar::LEVEL_STATE).Text(), "MAIN");
    EXPECT_EQ(Global(GameVar::mouse_x_previous).Real(), previous);
}

// The asynchronous progress events: what the menu does for each id and status.
TEST_F(MainMenu, AProgressLoadIsReadOnlyWhenItSucceeded)
{
    CInstance* menu = Open();
    ASSERT_NE(menu, nullptr) << h.Console();
    struct Case {
        const char* what;
        // ds_map_find_value is made to return `result` for every key, so the id and the status are
        // one number: 5 is a good load, -3 a failed load (user event 11), 9 a save (user event
        // 10), -4 a failed save (no event).
        double result;  // the id and the status the event reports
        double loadId, saveId;
        bool reads;
        double userEvent;  // -1: none
    };
    const Case cases[] = {
        {"a load", 5, 5, 9, true, -1},
        {"a failed load", -3, -3, 9, false, 11},
        {"a save", 9, 5, 9, false, 10},
        {"a failed save", -4, 5, -4, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double buffer = Call("buffer_create", {64, 1, 1}).Real();
        Call("buffer_write", {buffer, 11, "[progress]\n"});
        // Back to the start, so a read finds the string.
        Call("buffer_seek", {buffer, 0, 0});
        Global(GameVar::gLoadBuff) = buffer;
        Global(GameVar::gLoadID) = c.loadId;
        Global(GameVar::gSaveID) = c.saveId;
        GameCalls::CallSpy spy({"ds_map_find_value", "buffer_read", "ini_open_from_string", "ini_close",
                                "event_perform"});
        spy.Returns("ds_map_find_value", c.result);
        // The menu is passed as both self and other.
        qvl_Object_obj_start_Other_72(menu, menu);
        EXPECT_EQ(spy.Count("buffer_read"), c.reads ? 1 : 0);
        EXPECT_EQ(spy.Count("ini_open_from_string"), c.reads ? 1 : 0);
        EXPECT_EQ(spy.Count("ini_close"), c.reads ? 1 : 0);
        if (c.reads) {
            EXPECT_EQ(spy.CallsOf("buffer_read")[0].Real(1), 11.0);
        }
        const auto events = spy.CallsOf("event_perform");
        ASSERT_EQ(events.size(), c.userEvent < 0 ? 0u : 1u);
        if (!events.empty()) {
            EXPECT_EQ(events[0].Real(1), c.userEvent);
        }
        // Each case makes its own buffer and deletes it.
        Call("buffer_delete", {buffer});
    }
}

// Credits from the main menu and back with Escape: the menu room again, its
// music audible.
TEST_F(MainMenu, CreditsAndBackBringTheMenuMusicBack)
{
    CInstance* menu = Open();
    ASSERT_NE(menu, nullptr) << h.Console();
    Choose(menu, "CREDITS");
    Press(13);
    // At most 60 steps for the fade to reach the credits room, 11.
    for (int i = 0; i < 60 && Current_Room != 11; ++i) h.Tick();
    ASSERT_EQ(Current_Room, 11);
    h.Tick(5);
    GameCalls::CallSpy spy({"audio_sound_gain"});
    Press(27);
    for (int i = 0; i < 60 && Current_Room != 2; ++i) h.Tick();
    ASSERT_EQ(Current_Room, 2);
    double gain = -1;
    for (const GameCalls::Record& r : spy.CallsOf("audio_sound_gain"))
        if (r.Real(0) == 2) gain = r.Real(1);
    EXPECT_NEAR(gain, 0.8, 1e-9) << "the menu music's last gain request";
    // 130 steps later the menu music is still playing.
    h.Tick(130);
    EXPECT_TRUE(Playing(2));
}

}  // namespace
