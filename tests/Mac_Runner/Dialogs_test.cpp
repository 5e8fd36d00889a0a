// The application's dialogs: the drawn text panel's editing and buttons,
// the blocking text entry answered through the window's events, the
// asynchronous panel drawn over the running game, the message window's
// layout, drawing and clicks, quitting while the game waits, and the
// message boxes on a window system that has none.

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Debug/Debug_Dialog.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics/GR_Debug.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Headers.h"
#include "Files/IO/IO_Async.h"
#include "Files/Run/run_test_support.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/State/Shell.h"
#include "Mac_Runner/MessageView.h"
#include "support/OffscreenGL.h"
#include "app_test_support.h"

namespace {

using namespace AppTest;
using namespace RunTestSupport;

// --- The panel itself --------------------------------------------------------------------------------------

class TestPanel : public TextPanel {
public:
    // The panel has the given number of fields, with the button labels "OK" and "Cancel".
    TestPanel(int fields) : TextPanel(fields, "OK", "Cancel") {}
    // The press is counted and the panel hidden; the hiding is why isVisible is false after Return
    // or a click on OK.
    void pressOk() override
    {
        ++oks;
        hide();
    }
    void pressExit() override
    {
        ++exits;
        hide();
    }
    // The tests read these counts to tell which button answered, and how many times.
    int oks = 0, exits = 0;
};

// The event is zeroed and strncpy copies at most size - 1 bytes, so the text always ends with a
// terminator.
SDL_Event TextEvent(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

// Only a key-down is built; the panel gets no matching release.
SDL_Event KeyEvent(SDL_Keycode key, uint16_t mod = KMOD_NONE)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

// A left-button press or release at (x, y) in window points.
SDL_Event ClickEvent(bool down, int x, int y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST(TextPanelEditing, TheFirstEditReplacesTheShownTextAndKeysMoveAndAnswer)
{
    TestPanel panel(2);
    panel.setFieldText(0, "default");
    panel.setFieldText(1, "pw");
    // The arguments after the event are the view size (640 x 480) and the x and y scales. The
    // return value says whether the panel took the event, and a hidden panel takes none.
    EXPECT_FALSE(panel.handleEvent(TextEvent("x"), 640, 480, 1, 1)) << "a hidden panel takes nothing";
    panel.show();
    auto give = [&](const SDL_Event& e) { return panel.handleEvent(e, 640, 480, 1, 1); };
    // The first edit replaces "default", so field 0 becomes "Bo" rather than "defaultBo".
    EXPECT_TRUE(give(TextEvent("Bo")));
    EXPECT_TRUE(give(TextEvent("b\x01")));  // control characters are not text
    EXPECT_EQ(panel.fieldText(0), "Bob");
    give(KeyEvent(SDLK_BACKSPACE));
    EXPECT_EQ(panel.fieldText(0), "Bo");
    // One backspace removes both bytes of the character, which leaves "Bo" again.
    give(TextEvent("\xC3\xA9"));  // e acute: two bytes, one character
    give(KeyEvent(SDLK_BACKSPACE));
    EXPECT_EQ(panel.fieldText(0), "Bo");
    give(KeyEvent(SDLK_TAB));
    EXPECT_EQ(panel.focus(), 1);
    // "pw" has not yet been edited in field 1, so the backspace clears it all.
    give(KeyEvent(SDLK_BACKSPACE));
    EXPECT_EQ(panel.fieldText(1), "") << "a fresh text goes whole";
    give(KeyEvent(SDLK_TAB, KMOD_LSHIFT));
    EXPECT_EQ(panel.focus(), 0);
    EXPECT_FALSE(give(SDL_Event{SDL_MOUSEMOTION})) << "the pointer stays with the game";
    give(KeyEvent(SDLK_RETURN));
    EXPECT_EQ(panel.oks, 1);
    EXPECT_FALSE(panel.isVisible());

    // The panel is shown again after Return hid it; Escape then counts as the exit button.
    panel.show();
    give(KeyEvent(SDLK_ESCAPE));
    EXPECT_EQ(panel.exits, 1);

    // A field holds at most 1024 bytes.
    panel.show();
    std::string many(2000, 'a');
    // 2000 bytes arrive in 30-byte events, 67 in all, and the field stops growing at 1024.
    for (size_t i = 0; i < many.size(); i += 30) give(TextEvent(many.substr(i, 30).c_str()));
    EXPECT_EQ(panel.fieldText(0).size(), 1024u);
}

TEST(TextPanelEditing, AButtonIsPressedWhenTheClickStartsAndEndsOnIt)
{
    TestPanel panel(1);
    panel.show();
    // The layout for a 640 x 480 view gives the boxes for the panel and both buttons in pixels.
    TextPanel::Layout l = panel.layout(640, 480);
    EXPECT_TRUE(l.panel.contains(l.ok.x, l.ok.y));
    EXPECT_LT(l.ok.x + l.ok.w, l.cancel.x) << "OK left of Cancel";
    EXPECT_EQ(l.panel.x + l.panel.w / 2, 320) << "centred";
    // The press lands 2 pixels inside from and the release 2 pixels inside to. Coordinates are
    // divided by the scale because events arrive in window points; at scale 2, a box at pixel x
    // 300 gives point 151.
    auto click = [&](const TextPanel::Box& from, const TextPanel::Box& to, float scale = 1.0f) {
        panel.handleEvent(ClickEvent(true, int((from.x + 2) / scale), int((from.y + 2) / scale)), 640, 480, scale, scale);
        panel.handleEvent(ClickEvent(false, int((to.x + 2) / scale), int((to.y + 2) / scale)), 640, 480, scale, scale);
    };
    // A button answers only when both the press and the release fall on it, so a press on Cancel
    // released on OK answers neither.
    click(l.cancel, l.ok);
    EXPECT_EQ(panel.oks + panel.exits, 0) << "pressed on Cancel, released on OK";
    click(l.ok, l.ok, 2.0f);  // window points are half the pixels
    EXPECT_EQ(panel.oks, 1);
    panel.show();
    // OK hid the panel, so it is shown again before the click on Cancel.
    click(l.cancel, l.cancel);
    EXPECT_EQ(panel.exits, 1);
}

// Calls a registered built-in as the call bridge does; the arguments are
// released afterwards.  The result's text (a number as std::to_string
// writes it).
std::string CallText(const char* name, std::vector<RValue> args)
{
    // The name is looked up in the built-in table that InitInteractionFunctions fills in the
    // fixture's SetUp.
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    const char* n;
    BuiltinRoutine routine = nullptr;
    int argc = 0;
    Code_Function_GetEntry(id, &n, &routine, &argc);
    RValue result = RValue_MakeReal(0);
    // The routine is called with null self and other, and result starts as real 0. A routine that
    // answers nothing therefore reads as "0.000000".
    routine(&result, nullptr, nullptr, int(args.size()), args.data());
    for (RValue& a : args) RValue_Release(&a);
    // A string result is returned as is; anything else goes through std::to_string, so 7 becomes
    // "7.000000".
    std::string text = (result.kind & KIND_MASK) == VALUE_STRING ? result.pRefString->m_pString
                                                                 : std::to_string(result.val);
    RValue_Release(&result);
    return text;
}

// This is for built-ins that answer with a number: the text from CallText is parsed back into a
// double.
double CallBuiltin(const char* name, std::vector<RValue> args) { return std::stod(CallText(name, std::move(args))); }

// Returns an owned string value; CallText releases it after the call.
RValue Text(const char* text)
{
    RValue v = RValue_MakeUndefined();
    RValue_SetString(&v, text);
    return v;
}

// --- Blocking entry through the window's events ------------------------------------------------------------

class DialogApp : public AppFixture {
protected:
    // Async requests, dialog state and the function table are reset, and the interaction functions
    // are registered again, so each test starts with no pending request and can find get_string
    // and the others.
    void SetUp() override
    {
        AppFixture::SetUp();
        AsyncRequest_FreeAll();
        Dialog_Reset();
        Code_Function_Free();
        InitInteractionFunctions();
    }
    // The same state is freed again, and events left in the window system's queue are drained so
    // they cannot reach the next test.
    void TearDown() override
    {
        AsyncRequest_FreeAll();
        Dialog_Reset();
        Code_Function_Free();
        DrainEvents();
        AppFixture::TearDown();
    }
    // Calls a built-in with two string arguments: the prompt and the default.
    static std::string Call(const char* name, const char* a, const char* b) { return CallText(name, {Text(a), Text(b)}); }
};

TEST_F(DialogApp, BlockingEntryIsAnsweredByTypingIntoThePanel)
{
    // The keys are queued before the call; the blocking entry reads them from the window's events
    // while it waits.
    Key(SDL_SCANCODE_B, true, KMOD_NONE, false, "B");
    Key(SDL_SCANCODE_B, false);
    Key(SDL_SCANCODE_O, true, KMOD_NONE, false, "o");
    Key(SDL_SCANCODE_O, false);
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_RETURN, false);
    // Return answers what was typed, not the default "Ann".
    EXPECT_EQ(Call("get_string", "Name?", "Ann"), "Bo");
    EXPECT_FALSE(app->messagePanel()->isVisible());
    app->pumpEvents();  // the Return key's release
    // The key codes are 'B', 'O' and 13 for Return. None of these presses or releases may reach
    // the game's input.
    for (int key : {int('B'), int('O'), 13}) {
        EXPECT_EQ(PendingInput.pressed[key], 0) << key << " stayed with the panel";
        EXPECT_EQ(PendingInput.released[key], 0) << key;
    }
    EXPECT_EQ(PendingInput.stringLength, 0);

    Key(SDL_SCANCODE_X, true, KMOD_NONE, false, "x");
    // Escape cancels, so the typed "x" is dropped.
    Key(SDL_SCANCODE_ESCAPE, true);
    EXPECT_EQ(Call("get_string", "Name?", "Ann"), "") << "Cancel answers the empty text";
    Key(SDL_SCANCODE_7, true, KMOD_NONE, false, "7");
    Key(SDL_SCANCODE_RETURN, true);
    // get_integer answers the real 7, which CallText writes as std::to_string(7.0).
    EXPECT_EQ(Call("get_integer", "Count?", "1"), std::to_string(7.0));
}

TEST_F(DialogApp, QuittingDuringABlockingEntryKeepsTheDefaultAndTheRequest)
{
    // The quit is queued before the call. The entry stops, answers the default, and leaves the
    // quit queued for the main loop.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(Call("get_string", "Name?", "Ann"), "Ann");
    EXPECT_FALSE(app->messagePanel()->isVisible());
    SDL_PumpEvents();
    // With a null buffer and SDL_PEEKEVENT, SDL_PeepEvents counts matching events without removing
    // them; 1 means the quit is still queued.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1) << "the quit waits for the loop";
    EXPECT_FALSE(app->terminated());
}

// --- With a running game --------------------------------------------------------------------------------------

void SmallGame(RunHarness& h, RunTest::Action step, RunTest::Action dialog = nullptr)
{
    h.game.header.windowWidth = 160;
    h.game.header.windowHeight = 120;
    int32_t stepCode = h.Code("step", std::move(step));
    int32_t dialogCode = h.Code("dialog", std::move(dialog));
    // The dialog code runs in the Other event with subtype 63, which is where the asynchronous
    // answer arrives.
    int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, stepCode).On(gdw::kEvOther, 63, dialogCode));
    gdw::Room room = MakeRoom("rm", {Placed(obj, 100001)});
    room.width = 160;
    room.height = 120;
    h.AddRoom(room);
}

// The event loop is turned until done() holds or the application ends, for at most 20000 turns.
template <typename Done>
void RunUntil(Mac_RunnerAppDelegate& app, Done done)
{
    for (int i = 0; i < 20000 && !app.terminated() && !done(); ++i) app.runOnce();
}

TEST(DialogGame, AnAsynchronousEntryShowsOverTheGameAndAnswersAsAnEvent)
{
    DrainEvents();
    RunHarness h;
    double id = -1;
    std::vector<std::string> answers;
    SmallGame(
        h,
        [&](CInstance*, CInstance*) {
            // The entry is started on the first step only; the returned request id, which is 0 or
            // more, stops the first RunUntil.
            if (id < 0) id = CallBuiltin("get_string_async", {Text("Who?"), Text("me")});
        },
        [&](CInstance*, CInstance*) {
            // In the answering event, g_AsyncLoad names the map that holds the result text and the
            // status; "y" with status 1 gives "y/1".
            answers.push_back(RunnerTest::MapEntryText(g_AsyncLoad, "result") + "/" +
                              RunnerTest::MapEntryText(g_AsyncLoad, "status"));
        });
    h.PrepareApplication();
    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    RunUntil(app, [&] { return id >= 0; });
    ASSERT_GE(id, 0);
    std::vector<GRDebugCall> drawn;
    // Draw calls are recorded while the game runs more than four further events with the panel
    // shown.
    GR_Debug_SetCallLog(&drawn);
    int steps = int(h.Events().size());
    RunUntil(app, [&] { return int(h.Events().size()) > steps + 4; });
    GR_Debug_SetCallLog(nullptr);
    bool prompt = false;
    for (const GRDebugCall& c : drawn) prompt = prompt || (c.kind == GRDebugCall::kText && c.text == "Who?");
    EXPECT_TRUE(prompt) << "the panel is drawn over the game's frames";
    EXPECT_TRUE(Mac_IsMessagePanelVisible());

    Key(SDL_SCANCODE_Y, true, KMOD_NONE, false, "y");
    Key(SDL_SCANCODE_RETURN, true);
    RunUntil(app, [&] { return !answers.empty(); });
    EXPECT_EQ(answers, (std::vector<std::string>{"y/1"}));
    // The typed key stayed with the panel and was not passed to the game.
    EXPECT_EQ(PendingInput.pressed['Y'], 0);
    app.terminate();
    DrainEvents();
}

// The message window driven step by step: the hook runs after each
// message step's drawing and sets the pointer for the next one.
struct Driver {
    int step = 0;
    int x = 0, y = 0;                  // where the pointer goes from step 1
    std::vector<uint32_t> pixels;      // read at step 2 (over) and step 3 (over and down)
    std::vector<std::pair<int, int>> probes;
    // When set, the hook pushes a quit at step 1 and does nothing else.
    bool quitAtStep1 = false;
};
// The hook is installed with a null user pointer, so it reaches the test's driver through this
// global.
Driver* g_driver = nullptr;

// Reads one pixel of the current read buffer; y is flipped as 119 - y for the 120-row window.
uint32_t BackPixel(int x, int y)
{
    uint32_t p = 0;
    glFinish();
    glReadPixels(x, 119 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

// Steps 1 to 3 each read every probe, so two probes give six pixels: indices 0 and 1 come before
// the pointer has moved, 2 and 3 with the pointer over, and 4 and 5 with it over and held. The
// pointer and button state set here apply to the next step.
void DriveMessageWindow(void*)
{
    Driver& d = *g_driver;
    ++d.step;
    if (d.step == 1 && d.quitAtStep1) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        return;
    }
    if (d.step <= 3)
        for (auto [px, py] : d.probes) d.pixels.push_back(BackPixel(px, py));
    PendingInput.mouseX = d.x;
    PendingInput.mouseY = d.y;
    // The button is down only from step 2, so it is held during step 3 and released at step 4,
    // which is when the click answers.
    PendingInput.buttons = d.step == 2 ? 1 : 0;  // held during step 3, up at step 4
}

class MessageWindowGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        DrainEvents();
        g_driver = &driver;
        Mac_SetModalStepHook(DriveMessageWindow, nullptr);
    }
    void TearDown() override
    {
        Mac_SetModalStepHook(nullptr, nullptr);
        g_driver = nullptr;
        DrainEvents();
    }
    // Runs a game whose first step shows the message window with the three
    // texts; what it answered.
    double Show(const char* b1, const char* b2, const char* b3, bool* terminated = nullptr)
    {
        RunHarness h;
        double answer = -1;
        bool paused = true;
        SmallGame(h, [&](CInstance*, CInstance*) {
            // This guard makes show_message_ext run on one step only, even though the step code
            // runs every frame.
            if (answer >= 0) return;
            answer = CallBuiltin("show_message_ext", {Text("Hello"), Text(b1), Text(b2), Text(b3)});
            // g_Paused is captured right after the window answers, while still inside the step.
            paused = g_Paused;
        });
        h.PrepareApplication();
        Mac_RunnerAppDelegate app;
        app.applicationDidFinishLaunching();
        RunUntil(app, [&] { return answer >= 0; });
        EXPECT_FALSE(paused) << "the game goes on after the window";
        EXPECT_FALSE(app.messageMode());
        // Three more turns give a quit held during the window the chance to reach the event loop.
        for (int i = 0; i < 3; ++i) app.runOnce();
        if (terminated) *terminated = app.terminated();
        app.terminate();
        return answer;
    }
    Driver driver;
};

TEST(MessageWindowLayout, RectangleAndButtonsOnA640By480View)
{
    WindowMessage record;
    // A default record gives a centred window of half the view: 640 x 480 gives (160, 120), 320 x
    // 240.
    MessageRect r = Mac_RunnerAppDelegate::messageWindowRect(640, 480, record);
    EXPECT_EQ(r.x, 160);
    EXPECT_EQ(r.y, 120);
    EXPECT_EQ(r.w, 320);
    EXPECT_EQ(r.h, 240);
    // One button: spacing 80, width 160, spanning x 240 to 400, y 320 to 340.
    int spacing = Mac_RunnerAppDelegate::messageGetInterButtonDist(1, r.w);
    int width = Mac_RunnerAppDelegate::messageGetButtonWidth(1, r.w, spacing, nullptr);
    int height = Mac_RunnerAppDelegate::messageGetButtonHeight(nullptr);
    int left = Mac_RunnerAppDelegate::messageGetButtonCentreX(0, 1, r.w) - width / 2 + r.x;
    // The buttons sit 20 above the window's bottom edge: 120 + 240 - 20 - 20 = 320.
    int top = r.y + r.h - 20 - height;
    EXPECT_EQ(spacing, 80);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(left, 240);
    EXPECT_EQ(left + width, 400);
    EXPECT_EQ(top, 320);
    EXPECT_EQ(top + height, 340);
    // Two and three buttons: the centres as given, every button clickable
    // and apart from its neighbours.
    for (int n : {2, 3}) {
        spacing = Mac_RunnerAppDelegate::messageGetInterButtonDist(n, r.w);
        width = Mac_RunnerAppDelegate::messageGetButtonWidth(n, r.w, spacing, nullptr);
        EXPECT_GT(width, 20) << n;
        int previousRight = r.x;
        for (int i = 0; i < n; ++i) {
            int centre = Mac_RunnerAppDelegate::messageGetButtonCentreX(i, n, r.w) + r.x;
            // Three buttons are centred at 240, 320 and 400. Two are centred at thirds of the
            // 320-wide window, about 106 apart, so at 266 and 372.
            EXPECT_EQ(centre, n == 3 ? 240 + 80 * i : 160 + 106 * (i + 1));
            EXPECT_GT(centre - width / 2, previousRight);
            previousRight = centre - width / 2 + width;
        }
        EXPECT_LT(previousRight, r.x + r.w);
    }
    // Setting positionX and height moves and resizes only those values; y and the width stay as
    // before.
    record.positionX = 10;
    record.height = 50;
    r = Mac_RunnerAppDelegate::messageWindowRect(640, 480, record);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 120);
    EXPECT_EQ(r.w, 320);
    EXPECT_EQ(r.h, 50);
}

TEST_F(MessageWindowGame, ClickingTheThirdTextsButtonAnswersThree)
{
    // 160 x 120: the window is (40, 30) 80 x 60; "A" and "C" are shown as
    // two buttons 19 wide, y 50 to 70, the second from x 83.
    driver.x = 90;
    driver.y = 66;
    driver.probes = {{42, 32}, {85, 68}};
    // The empty second text has no button, and the button for "C" answers 3 because it is the
    // third text.
    EXPECT_EQ(Show("A", "", "C"), 3.0);
    EXPECT_EQ(driver.step, 4) << "up over the button in the step after it was held";
    // Six pixels means three steps, each reading two probes.
    ASSERT_EQ(driver.pixels.size(), 6u);
    const uint32_t grey = GLTest::RGBA(128, 128, 128), dark = GLTest::RGBA(64, 64, 64);
    EXPECT_EQ(driver.pixels[0], grey) << "the plain background";
    EXPECT_EQ(driver.pixels[1], dark) << "not over";
    EXPECT_EQ(driver.pixels[3], GLTest::RGBA(255, 192, 192)) << "over";
    EXPECT_EQ(driver.pixels[5], GLTest::RGBA(192, 192, 192)) << "over and held";
}

TEST_F(MessageWindowGame, WithoutTextsOneUnlabelledButtonAnswersOne)
{
    // One button: x 60 to 100, y 50 to 70.
    driver.x = 61;
    // (61, 51) lies just inside the single button.
    driver.y = 51;
    EXPECT_EQ(Show("", "", ""), 1.0);
}

TEST_F(MessageWindowGame, QuittingWhileTheWindowIsUpAnswersZeroAndThenQuits)
{
    driver.quitAtStep1 = true;
    bool terminated = false;
    // A quit while the window is up answers 0 at the first step, and the held quit then ends the
    // application.
    EXPECT_EQ(Show("A", "B", "C", &terminated), 0.0);
    EXPECT_EQ(driver.step, 1);
    EXPECT_TRUE(terminated) << "the held quit reached the event loop";
}

// --- Message boxes without a window system ------------------------------------------------------------------

TEST(MessageBoxes, OnTheOffscreenDriverNoBoxIsShown)
{
    RunnerTest::ConsoleCapture console;
    static const char* const kOk[] = {"OK"};
    // On the offscreen driver no box can be shown, so the call answers -2.
    EXPECT_EQ(Mac_MessageBox("t", "x", kOk, 1, 0, 0), -2);
    testing::internal::CaptureStderr();
    // The error text goes to stderr with a newline added, and a prefixed copy goes to the captured
    // console.
    Mac_ShowErrorBox("line one\r\nline two");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "line one\r\nline two\n");
    EXPECT_EQ(console.Text(), "Moldra: line one\r\nline two\n");
}

}  // namespace
