// The pause menu on the real game: opening and resuming in the arena, what
// the pause stops and brings back, the rows and how keys, sticks and the
// mouse work them, lost controllers with reassigning and kicking, the
// console host's pause, the development keys, and the paused screen.

#include <cstring>

#include "Files/Variable/Variable_BuiltIn.h"
#include "tests/game/menus/menus_test_support.h"

namespace {

using namespace MenusTest;

// Object indices for the pause menu and the marker, and room numbers for the arena and the menu
// room, used with Enter, Of and Create.
constexpr int32_t kPause = 50, kMarker = 10, kArena = 6, kMenuRoom = 2;
// Keyboard codes for Enter, Escape, Up and Down.
constexpr int kEnter = 13, kEscape = 27, kUp = 38, kDown = 40;
// Gamepad button codes and the left stick's vertical axis, as fed through GamePads::Feed.
constexpr int kFace1 = 32769, kFace2 = 32770, kStart = 32778, kPadDown = 32782, kAxisLV = 32786;

// Reads a built-in variable by name through its getter, with no instance. An unknown name, or one
// whose entry has no getter, leaves the value undefined.
RValue BuiltinValue(const char* name)
{
    RValue v = RValue_MakeUndefined();
    const BuiltinVariableEntry* entry = Variable_BuiltIn_Get(Variable_BuiltIn_Find(name));
    if (entry && entry->getter) entry->getter(nullptr, ARRAY_INDEX_NONE, &v);
    return v;
}

// The platform the game believes it runs on, for this run only (the
// registries are built afresh for every game).
double& OsType()
{
    // Starts at 6, the same as StartArena's default; PretendPlatform overwrites it.
    static double type = 6;
    return type;
}
// Always succeeds and hands back whatever PretendPlatform last stored.
bool GV_TestOsType(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, OsType());
    return true;
}
// Stores the number and points os_type's getter at GV_TestOsType, so later reads of os_type by the
// game return it. Calling it again only changes the number.
void PretendPlatform(double type)
{
    OsType() = type;
    // The registry hands out a const entry; the cast lets the test replace its getter.
    auto* entry = const_cast<BuiltinVariableEntry*>(Variable_BuiltIn_Get(Variable_BuiltIn_Find("os_type")));
    ASSERT_NE(entry, nullptr);
    entry->getter = GV_TestOsType;
}

// An element of a global array, as a number or a text.
double Slot(const LinkNameRecord& var, int32_t index) { return CValue(Global(var).Read(index)).Real(); }
// Both readers go through CValue, so a slot is read the same way whether it holds a number or a
// text.
std::string SlotText(const LinkNameRecord& var, int32_t index) { return CValue(Global(var).Read(index)).Text(); }

// The text drawn last at its place (the coloured copy after the outline).
const GameCalls::Record* Drawn(const std::vector<GameCalls::Record>& texts, const std::string& text)
{
    // Later matches overwrite earlier ones, so the last draw of the text wins; with no match the
    // result is nullptr. The pointer points into the vector passed in.
    const GameCalls::Record* found = nullptr;
    for (const GameCalls::Record& r : texts)
        if (r.Text(2) == text) found = &r;
    return found;
}

// Fixture that starts the game in the arena with a pause menu and a marker instance, plus helpers
// that read the menu's variables and drive it with keys, pads and the pointer.
class Pause : public MenusGame {
protected:
    // The game started on the given platform, the match's globals seeded
    // with `locked` players in slots 0.., each on its own pad, and the arena
    // entered with a marker instance in it.
    void StartArena(int locked = 2, bool gl = false, double platform = 6)
    {
        withoutRound = true;
        StartGame(gl);
        // If the start failed fatally there is no game to seed, so the setup stops.
        if (HasFatalFailure()) return;
        PretendPlatform(platform);
        // Four pads are added, so pad s starts as slot s's controller.
        for (int p = 0; p < 4; ++p) m_pads.push_back(GamePads::Add());
        Call("gamepad_set_axis_deadzone", {0, 0.5});
        // pointer_null as the runtime gives it is written wherever a slot or pad has no account.
        const RValue none = BuiltinValue("pointer_null");
        // RELEASE 1 leaves the development key inactive until a test clears it.
        Global(GameVar::RELEASE) = 1;
        Global(GameVar::OPTION_FULLSCREEN) = 0;
        Global(GameVar::gPlayerCount) = locked;
        Global(GameVar::gHostActualID) = 0;
        Global(GameVar::gHostAccount) = 7;
        Global(GameVar::gSessionGUID) = "session";
        Global(GameVar::gGameplayMode) = 0;
        Global(GameVar::gDifficulty) = 0;
        Global(GameVar::mouse_x_previous) = 0;
        Global(GameVar::mouse_y_previous) = 0;
        // One RGB colour per slot. Slot 0's (200, 40, 120) is what the backdrop test finds under
        // the bar, and slot 1's is the drawing test's bar colour.
        const int colours[4][3] = {{200, 40, 120}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}};
        for (int slot = 0; slot < 4; ++slot) {
            // Slots below locked are LOCKED and the rest EMPTY; every slot starts assigned the pad
            // of its own number.
            Global(GameVar::a_players).Write(slot) = slot < locked ? "LOCKED" : "EMPTY";
            Global(GameVar::a_player_controller_assignment).Write(slot) = slot;
            Global(GameVar::a_player_accounts).Write(slot) = none;
            Global(GameVar::a_player_names).Write(slot) = "";
            for (int c = 0; c < 3; ++c) Global(GameVar::a_player_colours).Write(slot, c) = colours[slot][c];
        }
        for (int p = 0; p < 8; ++p) Global(GameVar::controller_accounts).Write(p) = none;
        Enter(kArena);
        // The marker is made after Enter, at (960, 960): an instance for the pause to deactivate
        // and for the resume to bring back.
        m_marker = RunTest::RunHarness::Create(kMarker, 960, 960);
    }

    CInstance* Menu() const { return First(kPause); }
    // What another object does to open the pause: user event 0 run on it.
    void OpenFromOutside()
    {
        // Runs user event 0 on the menu; the tests set gPauseState first when they want a host
        // pause.
        CGameCode g("test", Menu(), nullptr);
        g.Call(GameFn::event_perform, 7, 10);
    }
    // In the tests below, 0 is play running, 1 the menu, 2 a lost controller and 3 the host's
    // pause.
    double State() const { return Global(GameVar::gPauseState).Real(); }
    double Get(const LinkNameRecord& var) const { return Var(Menu(), var).Real(); }
    void Set(const LinkNameRecord& var, double value) { Var(Menu(), var) = value; }

    // Holds the buttons for the given number of steps and then releases everything. A count above
    // one is a held press, and the release comes only after the last tick.
    void PadPress(int pad, std::vector<int> buttons, int ticks = 1)
    {
        GamePads::Feed(m_pads[size_t(pad)], buttons);
        h.Tick(ticks);
        GamePads::Feed(m_pads[size_t(pad)]);
    }
    // Escape in the arena: the pause opens in state 1.
    void OpenPause()
    {
        // A failed check stops only this helper; callers that need the pause carry on regardless.
        Press(kEscape);
        ASSERT_EQ(State(), 1.0);
    }
    // Moves the pointer to the room point (x, y) of view 0 and ticks.
    void PointAt(double x, double y)
    {
        const double vx = Builtin(Menu(), GameVar::view_xview, 0), vy = Builtin(Menu(), GameVar::view_yview, 0);
        const double sx = kWidth / Builtin(Menu(), GameVar::view_wview, 0);
        const double sy = kHeight / Builtin(Menu(), GameVar::view_hview, 0);
        // Room point minus the view's origin, scaled by display size over view size. With the view
        // as large as the display, (x - vx) is already the pixel.
        h.MouseMove(int32_t(std::lround((x - vx) * sx)), int32_t(std::lround((y - vy) * sy)));
        h.Tick();
    }
    // Press in one step and release in the next, so a click spans two ticks.
    void Click()
    {
        h.MouseButton(1, true);
        h.Tick();
        h.MouseButton(1, false);
        h.Tick();
    }
    // The centre of row r.
    double RowY(int r) const { return Builtin(Menu(), GameVar::y) + 32 * r; }
    // Rows are 32 apart starting at the menu's own y, and centred on its x.
    double CentreX() const { return Builtin(Menu(), GameVar::x); }

    std::vector<GamepadDevice*> m_pads;
    CInstance* m_marker = nullptr;
};

TEST_F(Pause, EscapeStartOrBOpenOnlyInTheArenaAndStopEverythingElse)
{
    struct Case {
        const char* what;
        int32_t room;
        int key, button;
        bool opens;
    };
    const Case cases[] = {
        {"Escape in the arena", kArena, kEscape, 0, true},  {"Start in the arena", kArena, 0, kStart, true},
        {"B in the arena", kArena, 0, kFace2, false},       {"Escape in the menu room", kMenuRoom, kEscape, 0, false},
        {"Start in the menu room", kMenuRoom, 0, kStart, false}, {"Enter in the arena", kArena, kEnter, 0, false},
    };
    StartArena();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Enter(c.room);
        // Each Enter places a fresh menu in state 0.
        ASSERT_NE(Menu(), nullptr) << "a pause menu is placed in the room";
        ASSERT_EQ(State(), 0.0);
        // A new marker for each case, since entering a room replaces its instances.
        CInstance* marker = RunTest::RunHarness::Create(kMarker, 300, 300);
        if (c.key)
            Press(c.key);
        else
            PadPress(0, {c.button});
        EXPECT_EQ(State(), c.opens ? 1.0 : 0.0);
        // Only a pause that opens deactivates the marker; the menu itself never is.
        EXPECT_EQ(marker->i_deactivated, c.opens);
        EXPECT_FALSE(Menu()->i_deactivated);
        if (!c.opens) continue;
        // Once paused, the menu is the only instance the harness lists.
        for (CInstance* live : h.Instances()) EXPECT_EQ(live, Menu());
    }
}

TEST_F(Pause, AResumeBringsTheRoomBackInTheThirdStepAndEndsThePauseInTheFifth)
{
    struct Case {
        const char* what;
        int key, button;
    };
    const Case cases[] = {{"Resume Game", kEnter, 0}, {"Escape", kEscape, 0}, {"B", 0, kFace2}, {"Start", 0, kStart},
                          {"A on Resume Game", 0, kFace1}};
    StartArena();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenPause();
        // One tick after opening, so the resume key arrives as a fresh press in a later step.
        h.Tick();
        if (c.key)
            Press(c.key);
        else
            PadPress(0, {c.button});
        // That was step N: the room comes back in N + 3, the pause ends in N + 5.
        EXPECT_TRUE(m_marker->i_deactivated);
        for (int n = 1; n <= 5; ++n) {
            h.Tick();
            // The marker is still inactive at N + 1 and N + 2, the room is back from N + 3, and
            // the state stays 1 until N + 5.
            EXPECT_EQ(m_marker->i_deactivated, n < 3) << "N + " << n;
            EXPECT_EQ(State(), n < 5 ? 1.0 : 0.0) << "N + " << n;
        }
        // frame_hold is back to 0 once the pause has ended.
        EXPECT_EQ(Get(GameVar::frame_hold), 0.0);
    }
}

TEST_F(Pause, BResumesOnlyFromTheMenuAndTheResumeReachesAsFarAsThePause)
{
    StartArena();
    // A room 1,800 high: an instance at (0, 4000) is stopped by the pause,
    // which reaches two and a half rooms down, and must come back.
    SetBuiltin(Menu(), GameVar::room_height, 1800);
    // room_height 1800 is set on the menu. Two and a half rooms reach 4500, so the instance at
    // 4000 is inside the paused region and the one at 5000 is outside it.
    CInstance* far = RunTest::RunHarness::Create(kMarker, 0, 4000);
    CInstance* beyond = RunTest::RunHarness::Create(kMarker, 0, 5000);
    OpenPause();
    EXPECT_TRUE(far->i_deactivated);
    EXPECT_FALSE(beyond->i_deactivated) << "outside the paused region";
    // A lost controller: B counts towards the kick, it does not resume.
    Gamepad_SetConnected(m_pads[1], false);
    // Unplugging pad 1, slot 1's pad, moves the pause to state 2 within one step.
    h.Tick();
    ASSERT_EQ(State(), 2.0);
    PadPress(0, {kFace2});
    // In state 2, one step of B raises kickTimer to 1, and frame_hold stays 0, so no resume has
    // begun.
    EXPECT_EQ(Get(GameVar::frame_hold), 0.0);
    EXPECT_EQ(Get(GameVar::kickTimer), 1.0);
    Gamepad_SetConnected(m_pads[1], true);
    h.Tick();
    ASSERT_EQ(State(), 1.0);
    // Held for six steps: one to start the resume and five for the pause to end.
    PadPress(0, {kFace2}, 6);
    EXPECT_EQ(State(), 0.0);
    EXPECT_FALSE(far->i_deactivated);
    EXPECT_FALSE(m_marker->i_deactivated);
}

TEST_F(Pause, RowsByPlatform)
{
    struct Case {
        double platform;
        double console;
        std::vector<std::string> rows;
    };
    // Off the console every platform gets four rows, differing only in the last label chosen by
    // os_type; with gConsole 1 only two rows are built.
    const Case cases[] = {
        {6, 0, {"Resume Game", "Main Menu", "FullScreen: ", "EXIT GAME"}},
        {1, 0, {"Resume Game", "Main Menu", "FullScreen: ", "EXIT GAME"}},
        {0, 0, {"Resume Game", "Main Menu", "FullScreen: ", "EXIT TO WINDOWS"}},
        {15, 1, {"Resume Game", "Main Menu"}},
    };
    StartArena();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        PretendPlatform(c.platform);
        Global(GameVar::gConsole) = c.console;
        // Leaving and re-entering the arena makes a new menu, which builds its rows for the
        // platform just set.
        Enter(kMenuRoom);
        Enter(kArena);
        ASSERT_EQ(Get(GameVar::menu_items), double(c.rows.size()));
        for (size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_STREQ(CValue(Var(Menu(), GameVar::a_menu).Read(int32_t(r))).Text(), c.rows[r].c_str()) << r;
        // The rows as drawn, label by label.
        OpenPause();
        GameCalls::CallSpy spy({"draw_text"});
        h.Tick();
        for (const std::string& row : c.rows) EXPECT_NE(Drawn(spy.Calls(), row), nullptr) << row;
        // The ON or OFF value is drawn only when the FullScreen row exists.
        const bool hasValue = Drawn(spy.Calls(), "OFF") || Drawn(spy.Calls(), "ON");
        EXPECT_EQ(hasValue, c.rows.size() == 4);
        Press(kEscape);
        // Escape resumes, and five steps end the pause before the next case opens it again.
        h.Tick(5);
    }
}

TEST_F(Pause, KeysAndPadsMoveTheSelectionWithoutWrapping)
{
    StartArena();
    OpenPause();
    // game_end is stubbed to return 0; its count of zero at the end shows no press here reached
    // the exit row's action.
    GameCalls::CallSpy sounds({"audio_play_sound", "game_end"}, GameCalls::kForward);
    sounds.Returns("game_end", 0);
    // Up at the top stays and still sounds.
    Press(kUp);
    EXPECT_EQ(Get(GameVar::menu_select), 0.0);
    EXPECT_EQ(Started(sounds, 53), 1);
    // Enter and Down together: row 0 acts (a resume, no fade), then the
    // selection moves.
    h.KeyDown(kEnter);
    Press(kDown);
    h.KeyUp(kEnter);
    EXPECT_EQ(Get(GameVar::menu_select), 1.0);
    // frame_hold 1 is the resume started by row 0, while the selection already shows row 1 and no
    // fade was made.
    EXPECT_EQ(Get(GameVar::frame_hold), 1.0);
    EXPECT_TRUE(Of(kFade).empty());
    h.Tick(5);
    ASSERT_EQ(State(), 0.0);
    OpenPause();
    Set(GameVar::menu_select, 0);
    // The d-pad: one row a press; down on the last row stays.
    for (int expected : {1, 2, 3, 3}) {
        // Starting from row 0, each d-pad press on pad 2 moves down one row; the fourth press, on
        // row 3, stays.
        PadPress(2, {kPadDown});
        // An extra tick after each press, so the release is seen before the next press.
        h.Tick();
        EXPECT_EQ(Get(GameVar::menu_select), double(expected));
    }
    // A held stick moves once, until it is centred with nothing held.
    Set(GameVar::menu_select, 0);
    h.Tick();
    GamePads::Feed(m_pads[1], {}, {{kAxisLV, 0.9f}});
    // Ten steps with the stick held still move the selection only once.
    h.Tick(10);
    EXPECT_EQ(Get(GameVar::menu_select), 1.0);
    GamePads::Feed(m_pads[1], {}, {{kAxisLV, 0.3f}});
    h.Tick(3);
    EXPECT_EQ(Get(GameVar::menu_select), 1.0) << "inside the dead zone re-arms, it does not move";
    GamePads::Feed(m_pads[1], {}, {{kAxisLV, 0.9f}});
    h.Tick();
    EXPECT_EQ(Get(GameVar::menu_select), 2.0);
    GamePads::Feed(m_pads[1], {}, {{kAxisLV, -0.9f}});
    h.Tick(4);
    // Swinging straight from down to up does not re-arm; the stick has to come back to the centre
    // first.
    EXPECT_EQ(Get(GameVar::menu_select), 2.0) << "not centred in between";
    GamePads::Feed(m_pads[1]);
    h.Tick();
    GamePads::Feed(m_pads[1], {}, {{kAxisLV, -0.9f}});
    h.Tick();
    EXPECT_EQ(Get(GameVar::menu_select), 1.0);
    GamePads::Feed(m_pads[1]);
    EXPECT_EQ(sounds.Count("game_end"), 0);
}

TEST_F(Pause, ThePointerSelectsARowOnlyByMovingOntoItAndAClickActsOnlyOverARow)
{
    StartArena();
    // The arena's view takes the display's size after the room has started,
    // so the rows are drawn away from where the menu was placed.
    for (auto [var, value] : {std::pair{&GameVar::view_wview, kWidth}, std::pair{&GameVar::view_hview, kHeight},
                              std::pair{&GameVar::view_wport, kWidth}, std::pair{&GameVar::view_hport, kHeight}})
        SetBuiltin(Menu(), *var, value, 0);
    // View 0 and its port are set to the display's size before opening, so PointAt's scale is 1.
    OpenPause();
    ASSERT_EQ(CentreX(), 672 + kWidth / 2);
    // 100 to the right of centre on row 1: moving onto a row selects it and sets mouse_in.
    PointAt(CentreX() + 100, RowY(1));
    EXPECT_EQ(Get(GameVar::menu_select), 1.0);
    EXPECT_EQ(Get(GameVar::mouse_in), 1.0);
    // The keyboard moves on; the resting pointer keeps the keyboard's row.
    Press(kDown);
    // The pointer has not moved, so it does not pull the selection back to its own row.
    h.Tick(3);
    EXPECT_EQ(Get(GameVar::menu_select), 2.0);
    // A move in x only does not select either.
    PointAt(CentreX() + 140, RowY(1));
    EXPECT_EQ(Get(GameVar::menu_select), 2.0);
    // Over no row a click does nothing.
    PointAt(CentreX() + 100, RowY(0) - 200);
    // 200 above row 0 lies outside every row, so mouse_in clears.
    EXPECT_EQ(Get(GameVar::mouse_in), 0.0);
    GameCalls::CallSpy spy({"window_set_fullscreen", "game_end"}, GameCalls::kRecordOnly);
    Click();
    EXPECT_EQ(spy.Count("window_set_fullscreen"), 0);
    // Onto "Main Menu" and click: the fade to the menu room.
    PointAt(CentreX() - 100, RowY(1) + 3);
    EXPECT_EQ(Get(GameVar::menu_select), 1.0);
    Click();
    EXPECT_EQ(Of(kFade).size(), 1u);
}

TEST_F(Pause, FullScreenSwitchesTheWindowAndMainMenuFadesOverThePause)
{
    // The second argument asks for a real window, so window_get_fullscreen reports each switch.
    StartArena(2, true);
    OpenPause();
    Set(GameVar::menu_select, 2);
    GameCalls::CallSpy sounds({"audio_play_sound"});
    // Enter on row 2 flips both the option and the window each time: on, then off.
    for (double expected : {1.0, 0.0}) {
        Press(kEnter);
        EXPECT_EQ(Global(GameVar::OPTION_FULLSCREEN).Real(), expected);
        EXPECT_EQ(Call("window_get_fullscreen").Real(), expected);
    }
    // Sound 39 plays once for each switch.
    EXPECT_EQ(Started(sounds, 39), 2);
    EXPECT_EQ(Call("file_exists", {"settings.ini"}).Real(), 0.0) << "the setting is not written here";
    Set(GameVar::menu_select, 1);
    Press(kEnter);
    ASSERT_EQ(Of(kFade).size(), 1u);
    // The marker comes back at once under the fade, without the three-step wait a resume has.
    EXPECT_FALSE(m_marker->i_deactivated) << "the room is brought back under the fade";
    int ticks = 0;
    // The state stays 1 on every arena step until the fade changes room, bounded at 40 steps.
    while (Current_Room == kArena && ticks < 40) {
        EXPECT_EQ(State(), 1.0);
        h.Tick();
        ++ticks;
    }
    EXPECT_EQ(Current_Room, kMenuRoom);
    EXPECT_EQ(State(), 0.0) << "the menu room's start ends the pause";
}

TEST_F(Pause, TheMenuIsDrawnWithTheBarPointersLabelsAndTheSwitchsValue)
{
    struct Case {
        const char* what;
        int32_t room;
        int strip[3];
        bool fullScreen;
    };
    // The strip's colour depends on the room: (7, 5, 7) in the arena and (11, 4, 11) in the menu
    // room.
    const Case cases[] = {{"arena, windowed", kArena, {7, 5, 7}, false}, {"menu room, full screen", kMenuRoom, {11, 4, 11}, true}};
    StartArena(2, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Enter(c.room);
        // Only the pause menu draws (the menu room's own objects draw too).
        for (CInstance* i : h.Instances()) i->i_visible = i == Menu();
        // Everything but the menu was hidden above, so every spied draw comes from the menu.
        Call("window_set_fullscreen", {c.fullScreen ? 1 : 0});
        Set(GameVar::colour_select, 1);
        // The pause is forced on without Escape, with row 2 selected, so the bar and pointers sit
        // on row 2 at y + 64.
        Global(GameVar::gPauseState) = 1;
        Set(GameVar::menu_select, 2);
        GameCalls::CallSpy spy({"draw_rectangle", "draw_sprite_ext", "make_colour_rgb", "draw_text", "draw_set_halign"});
        h.Tick();
        const double x = CentreX(), y = RowY(0);
        const std::vector<GameCalls::Record> rgb = spy.CallsOf("make_colour_rgb");
        ASSERT_GE(rgb.size(), 2u);
        EXPECT_EQ((std::vector<double>{rgb[0].Real(0), rgb[0].Real(1), rgb[0].Real(2)}),
                  (std::vector<double>{double(c.strip[0]), double(c.strip[1]), double(c.strip[2])}));
        EXPECT_EQ((std::vector<double>{rgb[1].Real(0), rgb[1].Real(1), rgb[1].Real(2)}),
                  (std::vector<double>{40, 200, 40})) << "slot 1's colour for the bar";
        const std::vector<GameCalls::Record> rects = spy.CallsOf("draw_rectangle");
        ASSERT_EQ(rects.size(), 3u) << "strip, panel, bar";
        // The bar is 504 wide and 10 high, centred on row 2.
        EXPECT_EQ((std::vector<double>{rects[2].Real(0), rects[2].Real(1), rects[2].Real(2), rects[2].Real(3)}),
                  (std::vector<double>{x - 252, y + 64 - 5, x + 252, y + 64 + 5}));
        const std::vector<GameCalls::Record> sprites = spy.CallsOf("draw_sprite_ext");
        ASSERT_EQ(sprites.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            // Sprite 188 is drawn at both ends of the bar, 256 from the centre, the right one
            // mirrored by an x scale of -1.
            EXPECT_EQ(sprites[i].Real(0), 188.0);
            EXPECT_EQ(sprites[i].Real(2), i == 0 ? x - 256 : x + 256);
            EXPECT_EQ(sprites[i].Real(3), y + 64);
            EXPECT_EQ(sprites[i].Real(4), i == 0 ? 1.0 : -1.0);
        }
        const GameCalls::Record* label = Drawn(spy.Calls(), "FullScreen: ");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Real(0), x);
        EXPECT_EQ(label->Real(1), y + 64);
        const GameCalls::Record* value = Drawn(spy.Calls(), c.fullScreen ? "ON" : "OFF");
        ASSERT_NE(value, nullptr);
        // The value is drawn 16 right of the centre, where the label is drawn.
        EXPECT_EQ(value->Real(0), x + 16);
        // The value's colour is the last one made before it is drawn.
        std::vector<double> valueColour;
        // Walks the calls in order up to the value's draw, keeping the last colour made before it.
        for (const GameCalls::Record& r : spy.Calls()) {
            if (r.name == "make_colour_rgb") valueColour = {r.Real(0), r.Real(1), r.Real(2)};
            if (&r == value) break;
        }
        // Green-weighted (96, 192, 96) for ON and red-weighted (192, 96, 96) for OFF.
        EXPECT_EQ(valueColour, c.fullScreen ? (std::vector<double>{96, 192, 96}) : (std::vector<double>{192, 96, 96}));
        Global(GameVar::gPauseState) = 0;
        spy.Clear();
        h.Tick();
        EXPECT_EQ(spy.Count("draw_rectangle"), 0) << "nothing while running";
    }
    // The window is set back to windowed at the end.
    Call("window_set_fullscreen", {0});
}

TEST_F(Pause, ExitGameEndsTheGameAltF4EndsItAnywhereF5OnlyInDevelopment)
{
    StartArena();
    GameCalls::CallSpy spy({"game_end", "room_goto_next"}, GameCalls::kRecordOnly);
    // The key codes are the standard ones: 115 is F4, 116 is F5 and 18 is Alt.
    Press(115);
    EXPECT_EQ(spy.Count("game_end"), 0) << "F4 without Alt";
    h.KeyDown(18);
    Press(115);
    h.KeyUp(18);
    EXPECT_EQ(spy.Count("game_end"), 1);
    Press(116);
    EXPECT_EQ(spy.Count("room_goto_next"), 0) << "RELEASE 1";
    Global(GameVar::RELEASE) = 0;
    Press(116);
    EXPECT_EQ(spy.Count("room_goto_next"), 1);
    OpenPause();
    // Row 3 is the last of the four rows this platform builds.
    Set(GameVar::menu_select, 3);
    Press(kEnter);
    EXPECT_EQ(spy.Count("game_end"), 2);
}

class LostPads : public Pause {
protected:
    // The lines drawn in the next frame.
    std::vector<GameCalls::Record> DrawnTexts()
    {
        GameCalls::CallSpy spy({"draw_text"});
        h.Tick();
        std::vector<GameCalls::Record> out;
        // Empty draw_text calls are dropped, so only visible lines are compared.
        for (const GameCalls::Record& r : spy.CallsOf("draw_text"))
            if (r.Text(2) != "") out.push_back(r);
        return out;
    }
};

TEST_F(LostPads, TheLostPlayersAreListedByNameWithTheInstructions)
{
    struct Case {
        std::vector<int> lost;  // slots whose pad is unplugged
        std::vector<std::string> names;
        std::vector<std::string> lines;
        const char* kick;
    };
    // An empty name shows as "Player" with the slot number plus one, and a name ending in s takes
    // only an apostrophe. The kick line changes wording when more than one player is lost.
    const Case cases[] = {
        {{1}, {"", ""}, {"Player 2's controller has been disconnected."}, "to kick the disconnected player,"},
        {{1}, {"", "Atlas"}, {"Atlas' controller has been disconnected."}, "to kick the disconnected player,"},
        {{0, 2},
         {"Rook", "", ""},
         {"Rook's controller has been disconnected.", "Player 3's controller has been disconnected."},
         "to kick remaining disconnected players,"},
    };
    StartArena(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        // Every pad is plugged back in and the rooms re-entered, so each case starts with a fresh
        // menu and nobody lost.
        for (GamepadDevice* pad : m_pads) Gamepad_SetConnected(pad, true);
        Enter(kMenuRoom);
        Enter(kArena);
        for (size_t s = 0; s < c.names.size(); ++s)
            Global(GameVar::a_player_names).Write(int32_t(s)) = c.names[s].c_str();
        OpenPause();
        for (int slot : c.lost) Gamepad_SetConnected(m_pads[size_t(slot)], false);
        h.Tick();
        ASSERT_EQ(State(), 2.0);
        const std::vector<GameCalls::Record> texts = DrawnTexts();
        const double y = Builtin(Menu(), GameVar::y);
        for (size_t n = 0; n < c.lines.size(); ++n) {
            const GameCalls::Record* line = Drawn(texts, c.lines[n]);
            ASSERT_NE(line, nullptr) << c.lines[n];
            // The lost players' lines are 50 apart from the menu's y, in slot order.
            EXPECT_NEAR(line->Real(1), y + 50 * double(n), 1e-6);
        }
        const std::string controllers = c.lost.size() > 1 ? "controllers" : "controller";
        const GameCalls::Record* reconnect = Drawn(texts, "Please reconnect their " + controllers + ", hold");
        ASSERT_NE(reconnect, nullptr);
        // With one player lost this gives y + 115; with two, y + 165.
        EXPECT_NEAR(reconnect->Real(1), y + 65 + 50 * double(c.lost.size()), 1e-6);
        EXPECT_NE(Drawn(texts, c.kick), nullptr);
        EXPECT_NE(Drawn(texts, "or sign out and press"), nullptr);
        EXPECT_NE(Drawn(texts, "to join with a new controller."), nullptr);
    }
}

TEST_F(LostPads, APadGoesToTheLowestLostPlayerWithAOnlyIfNobodyHoldsIt)
{
    StartArena(3);
    OpenPause();
    Gamepad_SetConnected(m_pads[1], false);
    Gamepad_SetConnected(m_pads[2], false);
    h.Tick();
    ASSERT_EQ(State(), 2.0);
    // Pad 0 is held by player 1: A on it gives it to nobody.
    PadPress(0, {kFace1});
    // Slot 0 is not lost and still holds pad 0, so pressing A leaves both lost slots' assignments
    // as they were.
    EXPECT_EQ(Slot(GameVar::a_player_controller_assignment, 1), 1.0);
    EXPECT_EQ(Slot(GameVar::a_player_controller_assignment, 2), 2.0);
    // A fifth pad goes to slot 1, the lowest lost one; then a sixth to slot 2.
    m_pads.push_back(GamePads::Add());
    // The two new pads get indices 4 and 5.
    m_pads.push_back(GamePads::Add());
    PadPress(4, {kFace1});
    EXPECT_EQ(Slot(GameVar::a_player_controller_assignment, 1), 4.0);
    EXPECT_EQ(State(), 2.0) << "player 3 is still lost";
    PadPress(5, {kFace1});
    EXPECT_EQ(Slot(GameVar::a_player_controller_assignment, 2), 5.0);
    h.Tick();
    // The menu returns one step after the last lost slot gets a pad, and the marker stays
    // inactive.
    EXPECT_EQ(State(), 1.0) << "the menu comes back; play does not resume by itself";
    EXPECT_TRUE(m_marker->i_deactivated);
}

TEST_F(LostPads, HoldingBOrEscapeKicksTheLostPlayersAndTheMenuShrinksWithTheMatch)
{
    struct Case {
        const char* what;
        int locked;  // players in the match; slot 1 is lost
        bool escape;
        double rowsAfter;
    };
    // Kicking slot 1 leaves one player in the two-player match, and the menu shrinks to a single
    // row. The three-player match keeps two players and all four rows.
    const Case cases[] = {{"two players, B", 2, false, 1}, {"three players, Escape", 3, true, 4}};
    StartArena();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (GamepadDevice* pad : m_pads) Gamepad_SetConnected(pad, true);
        // The players on pads 0 to 3 (the join slots give the slots left open
        // no pad when the menu room ends).
        for (int slot = 0; slot < 4; ++slot) {
            // Each case resets every slot to its own pad and re-enters the rooms, so the new menu
            // starts from this match.
            Global(GameVar::a_players).Write(slot) = slot < c.locked ? "LOCKED" : "EMPTY";
            Global(GameVar::a_player_controller_assignment).Write(slot) = slot;
        }
        Global(GameVar::gPlayerCount) = c.locked;
        Enter(kMenuRoom);
        Enter(kArena);
        OpenPause();
        Set(GameVar::menu_select, 3);
        Gamepad_SetConnected(m_pads[1], false);
        h.Tick();
        ASSERT_EQ(State(), 2.0);
        // Escape held on the keyboard and B held on pad 0 are two ways to the same kick.
        if (c.escape)
            h.KeyDown(kEscape);
        else
            GamePads::Feed(m_pads[0], {kFace2});
        h.Tick(89);
        // 89 held steps are one short; the 90th kicks.
        EXPECT_EQ(SlotText(GameVar::a_players, 1), "LOCKED") << "89 steps held";
        h.Tick();
        // Both inputs are released whichever one the case used.
        h.KeyUp(kEscape);
        GamePads::Feed(m_pads[0]);
        EXPECT_EQ(SlotText(GameVar::a_players, 1), "DISCONNECTED");
        // gPlayerCount drops by the one player kicked.
        EXPECT_EQ(Global(GameVar::gPlayerCount).Real(), c.locked - 1.0);
        EXPECT_EQ(Get(GameVar::menu_items), c.rowsAfter);
        h.Tick();
        EXPECT_EQ(State(), 1.0);
        // With one row left the selection is on it: Enter resumes and does
        // not act on the hidden "EXIT GAME" row.
        GameCalls::CallSpy spy({"game_end"}, GameCalls::kRecordOnly);
        // With one row left, the selection has moved from row 3 to 0.
        if (c.rowsAfter == 1) {
            EXPECT_EQ(Get(GameVar::menu_select), 0.0);
            Press(kEnter);
            EXPECT_EQ(spy.Count("game_end"), 0);
            EXPECT_EQ(Get(GameVar::frame_hold), 1.0);
            h.Tick(5);
            EXPECT_EQ(State(), 0.0);
        }
    }
}

TEST_F(LostPads, LettingGoBeforeTheEndStartsTheCountAgain)
{
    StartArena();
    OpenPause();
    Gamepad_SetConnected(m_pads[1], false);
    h.Tick();
    GamePads::Feed(m_pads[0], {kFace2});
    // Sixty held steps and then a release set kickTimer back to 0. The next sixty therefore fall
    // short of the 90 needed, though 120 were held in all.
    h.Tick(60);
    GamePads::Feed(m_pads[0]);
    h.Tick();
    EXPECT_EQ(Get(GameVar::kickTimer), 0.0);
    GamePads::Feed(m_pads[0], {kFace2});
    h.Tick(60);
    GamePads::Feed(m_pads[0]);
    EXPECT_EQ(SlotText(GameVar::a_players, 1), "LOCKED");
}

// Fixture for the pause the console host's account raises: state 3 set by hand, then user event 0
// run on the menu.
class ConsolePause : public Pause {
protected:
    // The console account object's pause: state 3, then user event 0.
    void HostPause()
    {
        Global(GameVar::gPauseState) = 3;
        OpenFromOutside();
    }
};

TEST_F(ConsolePause, ASignedOutHostIsAskedToSignBackInAndBHeldLeavesForTheMenu)
{
    struct Case {
        const char* name;
        const char* line;
    };
    // The line takes slot 0's name; an empty name leaves two spaces between "host" and "has".
    const Case cases[] = {
        {"Name", "The host (Name) has been signed out, please sign back in or hold"},
        {"", "The host  has been signed out, please sign back in or hold"},
    };
    StartArena(2, false, 15);
    Global(GameVar::gConsole) = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Enter(kMenuRoom);
        Enter(kArena);
        Global(GameVar::a_player_names).Write(0) = c.name;
        GameCalls::CallSpy spy({"xboxone_user_is_signed_in", "draw_text"});
        // The stub reports the host as signed out.
        spy.Returns("xboxone_user_is_signed_in", 0);
        HostPause();
        h.Tick();
        // The state stays 3 and signedOut is set while the host is signed out.
        EXPECT_EQ(State(), 3.0);
        EXPECT_EQ(Get(GameVar::signedOut), 1.0);
        EXPECT_NE(Drawn(spy.Calls(), c.line), nullptr);
        EXPECT_NE(Drawn(spy.Calls(), "to return to the main menu."), nullptr);
        // B held on pad 1 for 89 steps makes no fade; the 90th step makes one.
        GamePads::Feed(m_pads[1], {kFace2});
        h.Tick(89);
        EXPECT_TRUE(Of(kFade).empty());
        h.Tick();
        GamePads::Feed(m_pads[1]);
        EXPECT_EQ(Of(kFade).size(), 1u);
        // 25 steps carry the fade into the menu room, whose start sets the state back to 0.
        h.Tick(25);
        EXPECT_EQ(Current_Room, kMenuRoom);
        EXPECT_EQ(State(), 0.0);
    }
}

// The host's account (7) is signed in on pads 2 and 5, nobody on the others.
void F_HostOnPads2And5(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    const int pad = argc > 0 ? int(RValue_ToReal(&args[0])) : -1;
    // Clears the previous result before writing a number or pointer_null into it. A call with no
    // argument counts as pad -1 and gets pointer_null.
    RValue_Release(result);
    if (pad == 2 || pad == 5)
        RValue_SetReal(result, 7);
    else
        *result = BuiltinValue("pointer_null");
}

TEST_F(ConsolePause, TheSignedInHostTakesTheHighestOfItsPadsFromWhoeverHeldIt)
{
    StartArena(2, false, 15);
    Global(GameVar::gConsole) = 1;
    // The host is slot 1, set on pad 3, while slot 0 holds pad 2.
    Global(GameVar::gHostActualID) = 1;
    Global(GameVar::a_player_controller_assignment).Write(0) = 2;
    Global(GameVar::a_player_controller_assignment).Write(1) = 3;
    // From here on, the game's xboxone_user_for_pad calls reach the stub for the rest of this
    // game.
    Code_Function_Replace("xboxone_user_for_pad", F_HostOnPads2And5);
    GameCalls::CallSpy spy({"xboxone_user_is_signed_in"});
    spy.Returns("xboxone_user_is_signed_in", 1);
    HostPause();
    EXPECT_EQ(State(), 3.0);
    h.Tick();
    EXPECT_EQ(State(), 2.0);
    EXPECT_EQ(Get(GameVar::signedOut), 0.0);
    // The host gets pad 5, not pad 2: the higher of the two pads that report its account.
    EXPECT_EQ(Slot(GameVar::a_player_controller_assignment, 1), 5.0) << "the host";
    // Slot 0 has lost pad 2 and is left at -9.
    EXPECT_EQ(Slot(GameVar::a_player_controller_assignment, 0), -9.0) << "pad 2 was taken from it";
    // Player 1 takes the free pad 0 with A; pad 5 comes with two more pads.
    PadPress(0, {kFace1});
    // A on the free pad 0 gives it to slot 0, but the state stays 2.
    EXPECT_EQ(Slot(GameVar::a_player_controller_assignment, 0), 0.0);
    EXPECT_EQ(State(), 2.0);
    m_pads.push_back(GamePads::Add());
    m_pads.push_back(GamePads::Add());
    // Adding two pads brings m_pads to six, so pad 5 now exists; the next step returns the menu in
    // state 1.
    h.Tick();
    EXPECT_EQ(State(), 1.0);
}

TEST_F(Pause, OffTheConsoleAHostPauseBecomesTheMenuInTwoSteps)
{
    StartArena();
    // StartArena left gConsole unset here, so this is a host pause off the console.
    Global(GameVar::gPauseState) = 3;
    OpenFromOutside();
    h.Tick();
    EXPECT_EQ(State(), 2.0);
    h.Tick();
    EXPECT_EQ(State(), 1.0);
}

TEST_F(Pause, TheBackdropFadesInToATenthAndTheBarHasThePlayerColour)
{
    StartArena(2, true);
    // The arena cleared black and nothing of the match drawn.
    SetBuiltin(Menu(), GameVar::background_visible, 0, 0);
    Set(GameVar::colour_select, 0);
    OpenPause();
    // The first paused step raises the alpha before the draw.
    GameCalls::CallSpy spy({"draw_set_alpha", "draw_background_tiled"});
    h.Tick();
    ASSERT_EQ(spy.Count("draw_background_tiled"), 1);
    // The alpha set right before the tiled background.
    auto tiledAlpha = [&]() {
        double alpha = -1;
        for (const GameCalls::Record& r : spy.Calls()) {
            if (r.name == "draw_set_alpha") alpha = r.Real(0);
            if (r.name == "draw_background_tiled") return alpha;
        }
        return alpha;
    };
    // 0.0025 on the first paused step, rising by the same amount each step until 0.1 at the 40th.
    EXPECT_NEAR(tiledAlpha(), 0.0025, 1e-9);
    // 200 pixels left of the centre on row 0: three quarters of slot 0's
    // colour (200, 40, 120) over black.
    const double sx = double(kWidth) / Builtin(Menu(), GameVar::view_wview, 0);
    const double sy = double(kHeight) / Builtin(Menu(), GameVar::view_hview, 0);
    // Room point to window pixel: subtract the view origin and scale by display size over view
    // size.
    const int px = int((CentreX() - 200 - Builtin(Menu(), GameVar::view_xview, 0)) * sx);
    const int py = int((RowY(0) - Builtin(Menu(), GameVar::view_yview, 0)) * sy);
    const uint32_t p = m_gl->Pixel(px, py);
    const int expected[3] = {150, 30, 90};
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(double((p >> (8 * channel)) & 0xFF), expected[channel], 2.0) << "channel " << channel;
    h.Tick(38);
    spy.Clear();
    h.Tick();
    EXPECT_NEAR(tiledAlpha(), 0.1, 1e-9) << "the 40th paused step";
    // backgroundy has also reached 40, one per paused step.
    EXPECT_EQ(Get(GameVar::backgroundy), 40.0);
    spy.Clear();
    h.Tick(20);
    // Twenty steps later the alpha is still 0.1, so the fade stops at a tenth.
    EXPECT_NEAR(tiledAlpha(), 0.1, 1e-9);
}

}  // namespace
