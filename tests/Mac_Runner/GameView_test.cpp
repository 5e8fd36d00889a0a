// The game view's event capture: keys through the scancode and key tables,
// modifiers, typed text, the mouse in drawable pixels, the pointer record,
// and the render size.

#include "Files/IO/IO_VirtualKeys.h"
#include "Mac_Runner/GLRenderTarget.h"
#include "Mac_Runner/Mac_KeyCodes.h"
#include "app_test_support.h"

namespace {

using namespace AppTest;

using GameView = AppFixture;

// The key table itself, stated in the desktop system's key codes.
TEST(GameViewKeyTable, SystemKeyCodesGiveTheRunnerKeysOfTheTable)
{
    // `code` is the desktop system's key code and `key` is the runner key the table should give
    // for it.
    struct Row {
        int code, key;
    };
    const Row rows[] = {
        {0, 65},     {1, 83},    {11, 66},   {29, 48},  {18, 49},  {25, 57},  // letters and digits by position
        {51, 8},                                                         // delete: the backspace pair wins
        {117, 85},                                                       // forward delete keeps 117's start value
        {24, 24},                                                        // '=' is named by no pair
        {103, 128},  {111, 129}, {122, 112}, {109, 121},                 // F11, F12, F1, F10
        {36, 13},    {76, 13},   {53, 27},   {48, 9},   {49, 32},        // return, keypad enter, escape, tab, space
        {126, 38},   {125, 40},  {123, 37},  {124, 39},                  // arrows
        {82, 96},    {92, 105},  {65, 110},  {78, 109}, {27, 109},       // keypad, minus twice
        {102, 70},   {104, 72},  {112, 80},                              // 97-122 start as upper-case letters
        {97, 117},   {98, 118},  {100, 119},                             // ... unless a pair names them
        {200, 200},                                                      // everything else is itself
    };
    // The lookup takes an `int8_t`, so 200 is passed as -56; the row still expects 200 back, so
    // the value is treated by its 8-bit pattern.
    for (const Row& r : rows)
        EXPECT_EQ(QKGLView::getVirtualKeyEquivalent(int8_t(r.code)), r.key) << "system key code " << r.code;
}

// A scancode goes through two tables: `Mac_KeyCodeFromScancode` gives the system code, then
// `getVirtualKeyEquivalent` gives the runner key. Each row checks the first table directly and the
// second through a real press and release.
TEST_F(GameView, ScancodesReachTheRunnerKeysThroughBothTables)
{
    struct Row {
        SDL_Scancode scancode;
        int systemCode, key;
    };
    const Row rows[] = {
        {SDL_SCANCODE_A, 0, 65},          {SDL_SCANCODE_Z, 6, 90},        {SDL_SCANCODE_Q, 12, 81},
        {SDL_SCANCODE_0, 29, 48},         {SDL_SCANCODE_7, 26, 55},       {SDL_SCANCODE_BACKSPACE, 51, 8},
        {SDL_SCANCODE_DELETE, 117, 85},   {SDL_SCANCODE_EQUALS, 24, 24},  {SDL_SCANCODE_F11, 103, 128},
        {SDL_SCANCODE_F12, 111, 129},     {SDL_SCANCODE_F1, 122, 112},    {SDL_SCANCODE_RETURN, 36, 13},
        {SDL_SCANCODE_KP_ENTER, 76, 13},  {SDL_SCANCODE_KP_8, 91, 104},   {SDL_SCANCODE_UP, 126, 38},
        {SDL_SCANCODE_INSERT, 114, 45},   {SDL_SCANCODE_PAGEDOWN, 121, 34}, {SDL_SCANCODE_SEMICOLON, 41, 186},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(SDL_GetScancodeName(r.scancode));
        EXPECT_EQ(Mac_KeyCodeFromScancode(r.scancode), r.systemCode);
        // Zeroed for every row so that pressed and released flags left by the previous row cannot
        // satisfy this row's checks.
        memset(&PendingInput, 0, sizeof PendingInput);
        Key(r.scancode, true);
        app->pumpEvents();
        EXPECT_EQ(PendingInput.pressed[r.key], 1);
        EXPECT_EQ(PendingInput.down[r.key], 1);
        EXPECT_EQ(PendingInput.lastKey, r.key);
        Key(r.scancode, false);
        app->pumpEvents();
        EXPECT_EQ(PendingInput.released[r.key], 1);
        EXPECT_EQ(PendingInput.down[r.key], 0);
    }
    // A key the runner does not know is dropped.
    EXPECT_EQ(Mac_KeyCodeFromScancode(SDL_SCANCODE_PRINTSCREEN), MAC_KEY_NONE);
}

// A modifier gives its generic key (16, 17 or 18) and its side key (160 to 165) straight from the
// modifier, not from the table. Command keys have only the side key, which is why their `generic`
// is 0.
TEST_F(GameView, ModifiersGiveGenericAndSideKeysWithoutTheTable)
{
    struct Row {
        SDL_Scancode scancode;
        uint16_t mod;
        int generic, side;
    };
    const Row rows[] = {
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 16, 160}, {SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, 16, 161},
        {SDL_SCANCODE_LCTRL, KMOD_LCTRL, 17, 162},   {SDL_SCANCODE_RCTRL, KMOD_RCTRL, 17, 163},
        {SDL_SCANCODE_LALT, KMOD_LALT, 18, 164},     {SDL_SCANCODE_RALT, KMOD_RALT, 18, 165},
        // Command keys have no generic key; their codes 55 and 54 would be
        // 55 and 54 through the table (and 91, 92 are keypad codes there).
        {SDL_SCANCODE_LGUI, KMOD_LGUI, 0, 92},       {SDL_SCANCODE_RGUI, KMOD_RGUI, 0, 91},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(SDL_GetScancodeName(r.scancode));
        memset(&PendingInput, 0, sizeof PendingInput);
        Key(r.scancode, true, r.mod);
        app->pumpEvents();
        // A `generic` of 0 means the key has no generic key, so there is nothing to check.
        if (r.generic) {
            EXPECT_EQ(PendingInput.pressed[r.generic], 1);
        }
        EXPECT_EQ(PendingInput.pressed[r.side], 1);
        // The current key is the side key, not the generic one.
        EXPECT_EQ(PendingInput.currentKey, r.side);
        // The release carries no modifiers because, after the key is up, none are held.
        Key(r.scancode, false, KMOD_NONE);
        app->pumpEvents();
        if (r.generic) {
            EXPECT_EQ(PendingInput.released[r.generic], 1);
        }
        EXPECT_EQ(PendingInput.released[r.side], 1);
        EXPECT_EQ(PendingInput.down[r.side], 0);
    }
}

// `IO_Update` takes the pending input into what the `IO_` queries report. The first update makes
// 160 pressed, the second keeps it down but no longer pressed, and the current key stays 160 for
// as long as shift is held. After the release the current key is 0 and the last key is still 160.
TEST_F(GameView, LeftShiftIsHeldAsKey160UntilReleased)
{
    Key(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
    app->pumpEvents();
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed(16));
    EXPECT_TRUE(IO_KeyPressed(160));
    EXPECT_EQ(IO_GetCurrentKey(), 160) << "keyboard_key while shift is held alone";
    IO_Update();
    EXPECT_TRUE(IO_KeyDown(160));
    EXPECT_FALSE(IO_KeyPressed(160));
    EXPECT_EQ(IO_GetCurrentKey(), 160);
    Key(SDL_SCANCODE_LSHIFT, false, KMOD_NONE);
    app->pumpEvents();
    IO_Update();
    EXPECT_TRUE(IO_KeyReleased(16));
    EXPECT_TRUE(IO_KeyReleased(160));
    EXPECT_FALSE(IO_KeyDown(160));
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_EQ(IO_GetLastKey(), 160);
}

// The fourth argument marks an auto-repeat, and repeats type nothing. So three "a" key-downs and
// one "b" key-down give "ab", not "aaab", and the last key is 66 from B.
TEST_F(GameView, TypedTextReachesKeyboardStringOncePerKeyDown)
{
    Key(SDL_SCANCODE_A, true, KMOD_NONE, false, "a");
    Key(SDL_SCANCODE_A, true, KMOD_NONE, true, "a");  // auto-repeat
    Key(SDL_SCANCODE_A, true, KMOD_NONE, true, "a");
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_B, true, KMOD_NONE, false, "b");
    Key(SDL_SCANCODE_B, false);
    app->pumpEvents();
    EXPECT_EQ(PendingString(), "ab");
    EXPECT_EQ(PendingInput.lastChar, 'b');
    EXPECT_EQ(PendingInput.lastKey, 66);
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "ab");
    EXPECT_EQ(IO_GetLastChar(), 'b');
    EXPECT_TRUE(IO_KeyPressed(65));
    EXPECT_TRUE(IO_KeyReleased(65));

    // Only the first character of one key's text is typed.
    Key(SDL_SCANCODE_C, true, KMOD_NONE, false, "xy");
    // Of the text "xy" only 'x' is typed.
    app->pumpEvents();
    EXPECT_EQ(PendingString(), "abx");
    Key(SDL_SCANCODE_C, false);
    // Shift with a letter: the text decides the character, the key stays.
    Key(SDL_SCANCODE_D, true, KMOD_LSHIFT, false, "D");
    app->pumpEvents();
    EXPECT_EQ(PendingString(), "abxD");
    EXPECT_EQ(PendingInput.lastKey, 68);
}

// A key's text is typed only if its one character fits in Latin-1. Otherwise, or if the key has no
// text, nothing is typed and the last character becomes 0.
TEST_F(GameView, CharactersOutsideLatin1SetTheLastCharacterToZero)
{
    struct Row {
        SDL_Scancode scancode;
        const char* text;  // null: the key types nothing of its own
        int lastChar;
        const char* typed;
    };
    const Row rows[] = {
        {SDL_SCANCODE_E, "\xE2\x82\xAC", 0, ""},   // U+20AC is above 255
        {SDL_SCANCODE_E, "\xC3\xA9", 0xE9, "\xE9"},  // e acute is Latin-1
        {SDL_SCANCODE_RETURN, nullptr, 0, ""},
        {SDL_SCANCODE_TAB, nullptr, 0, ""},
        {SDL_SCANCODE_LEFT, nullptr, 0, ""},
        {SDL_SCANCODE_F5, nullptr, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(SDL_GetScancodeName(r.scancode));
        memset(&PendingInput, 0, sizeof PendingInput);
        // Set to 'q' first, so a row expecting 0 shows that the last character is overwritten
        // rather than left as it was.
        PendingInput.lastChar = 'q';
        Key(r.scancode, true, KMOD_NONE, false, r.text);
        Key(r.scancode, false);
        app->pumpEvents();
        EXPECT_EQ(PendingInput.lastChar, r.lastChar);
        EXPECT_EQ(PendingString(), r.typed);
        // The key was pressed even though it typed nothing.
        int key = QKGLView::getVirtualKeyEquivalent(int8_t(Mac_KeyCodeFromScancode(r.scancode)));
        EXPECT_EQ(PendingInput.pressed[key], 1);
    }
}

// 127 erases the last character and still sets the last character to 127; it does nothing on an
// empty string. Every other value, '(' included, is appended.
TEST(GameViewTyping, OnlyDeleteErasesAndAFullStringKeepsWhatItHolds)
{
    memset(&PendingInput, 0, sizeof PendingInput);
    QKGLView::appendToIOString(127);
    EXPECT_EQ(PendingInput.stringLength, 0) << "delete on an empty string";
    QKGLView::appendToIOString('a');
    QKGLView::appendToIOString('b');
    QKGLView::appendToIOString('(');
    EXPECT_EQ(PendingString(), "ab(") << "'(' (40) is typed like any character";
    QKGLView::appendToIOString(127);
    QKGLView::appendToIOString(127);
    EXPECT_EQ(PendingString(), "a");
    EXPECT_EQ(PendingInput.lastChar, 127);

    // 1023 units: the next character is dropped, the string stays whole.
    for (int i = 1; i < 1023; ++i) QKGLView::appendToIOString(uint16_t('a' + i % 26));
    ASSERT_EQ(PendingInput.stringLength, 1023);
    std::string before = PendingString();
    // At 1023 the 'Z' is dropped and index 1023 stays the terminating 0, but the last character
    // still becomes 'Z'.
    QKGLView::appendToIOString('Z');
    EXPECT_EQ(PendingInput.stringLength, 1023);
    EXPECT_EQ(PendingString(), before);
    EXPECT_EQ(PendingInput.keyboardString[1023], 0);
    EXPECT_EQ(PendingInput.lastChar, 'Z');
    // A string set by the game to 1024 characters keeps them too.
    IO_SetKeyboardString(std::string(1024, 'k').c_str());
    QKGLView::appendToIOString('Z');
    EXPECT_EQ(PendingInput.stringLength, 1024);
    EXPECT_EQ(PendingInput.keyboardString[1023], 'k');
    // Resets the shared pending input and the keyboard string so later tests start empty.
    memset(&PendingInput, 0, sizeof PendingInput);
    IO_SetKeyboardString(nullptr);
}

// At two pixels per point, a 400 x 300 window draws 800 x 600 pixels, so the click at (100, 30) is
// reported at (200, 60). `endRender` is called first because it sets the drawable size.
TEST_F(GameView, MouseIsReportedInDrawablePixelsWithControlClickAsRight)
{
    // A 400-point window on a screen of two pixels per point.
    SDL_SetWindowSize(app->window(), 400, 300);
    View()->setBackingScaleOverride(2.0f);
    View()->beginRender(false);
    View()->endRender(400, 300, false);
    ASSERT_EQ(g_DrawableWidth, 800);
    ASSERT_EQ(g_DrawableHeight, 600);

    MouseButton(SDL_BUTTON_LEFT, true, 100, 30);
    app->pumpEvents();
    EXPECT_EQ(PendingInput.mouseX, 200);
    EXPECT_EQ(PendingInput.mouseY, 60);
    EXPECT_EQ(PendingInput.buttons, 1);
    // `updateEvents` fills pointer record 0. It shows a new press first, then held on the next
    // update with no new events, then 0 after the release.
    View()->updateEvents();
    EXPECT_EQ(uint32_t(IO_TouchRecords[0].state), 0x80000003u) << "a new press";
    EXPECT_EQ(IO_TouchRecords[0].x, 200);
    View()->updateEvents();
    EXPECT_EQ(uint32_t(IO_TouchRecords[0].state), 0x80000002u) << "held";
    MouseButton(SDL_BUTTON_LEFT, false, 100, 30);
    app->pumpEvents();
    View()->updateEvents();
    EXPECT_EQ(IO_TouchRecords[0].state, 0);

    // With left control held in the modifier state, a left click is reported as button 2.
    SDL_SetModState(KMOD_LCTRL);
    MouseButton(SDL_BUTTON_LEFT, true, 10, 10);
    app->pumpEvents();
    EXPECT_EQ(PendingInput.buttons, 2) << "control-click is the right button";
    MouseButton(SDL_BUTTON_LEFT, false, 10, 10);
    app->pumpEvents();
    EXPECT_EQ(PendingInput.buttons, 0);
    SDL_SetModState(KMOD_NONE);

    // The middle button leaves `buttons` at 0, but its position still counts: after `IO_Update`
    // the mouse x is 10 doubled, 20.
    MouseButton(SDL_BUTTON_MIDDLE, true, 10, 10);
    app->pumpEvents();
    EXPECT_EQ(PendingInput.buttons, 0) << "the middle button is not fed";
    IO_Update();
    EXPECT_EQ(IO_MouseState.x[0], 20);
}

// A slow machine reads the window system's events seldom: a key or a
// button that goes down and up (or up and down again) before the next step
// is pressed, held and released in that step.
TEST_F(GameView, KeysAndButtonsThatComeAndGoBetweenTwoStepsCountInTheNextStep)
{
    // S and the right button are held before the step that follows.
    Key(SDL_SCANCODE_S, true, KMOD_NONE, false, "s");
    MouseButton(SDL_BUTTON_RIGHT, true, 10, 10);
    app->pumpEvents();
    IO_Update();
    ASSERT_TRUE(IO_KeyDown('S') && IO_MouseButtonDown(2, 0));

    // Before the next step: return goes down and up, S goes up and down again, left goes down and
    // up, and right goes up and down again. One `IO_Update` then reports each of them as pressed,
    // released and held, while "down" follows each one's final state.
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_RETURN, false);
    Key(SDL_SCANCODE_S, false);
    Key(SDL_SCANCODE_S, true, KMOD_NONE, false, "s");
    MouseButton(SDL_BUTTON_LEFT, true, 10, 10);
    MouseButton(SDL_BUTTON_LEFT, false, 10, 10);
    MouseButton(SDL_BUTTON_RIGHT, false, 10, 10);
    MouseButton(SDL_BUTTON_RIGHT, true, 10, 10);
    app->pumpEvents();
    IO_Update();
    for (int key : {13, int('S')}) {
        EXPECT_TRUE(IO_KeyPressed(key)) << key;
        EXPECT_TRUE(IO_KeyReleased(key)) << key;
        EXPECT_TRUE(IO_KeyHeld(key)) << key;
        EXPECT_EQ(Keyboard_Check(key), 1) << key;
    }
    EXPECT_FALSE(IO_KeyDown(13)) << "the key is up again";
    EXPECT_TRUE(IO_KeyDown('S'));
    for (int button : {1, 2}) {
        EXPECT_TRUE(IO_MouseButtonPressed(button, 0)) << button;
        EXPECT_TRUE(IO_MouseButtonReleased(button, 0)) << button;
        EXPECT_TRUE(IO_MouseButtonHeld(button, 0)) << button;
    }
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    EXPECT_TRUE(IO_MouseButtonDown(2, 0));

    // In the next step the edges are gone; only S and the right button, still down, stay held.
    IO_Update();
    EXPECT_FALSE(IO_KeyHeld(13) || IO_KeyPressed(13) || IO_KeyReleased(13));
    EXPECT_FALSE(IO_MouseButtonHeld(1, 0) || IO_MouseButtonPressed(1, 0) || IO_MouseButtonReleased(1, 0));
    EXPECT_TRUE(IO_KeyHeld('S') && !IO_KeyPressed('S'));
    EXPECT_TRUE(IO_MouseButtonHeld(2, 0) && !IO_MouseButtonPressed(2, 0));
    // Both are released so nothing is left down after the test.
    Key(SDL_SCANCODE_S, false);
    MouseButton(SDL_BUTTON_RIGHT, false, 10, 10);
    app->pumpEvents();
    IO_Update();
}

// A move of 0 counts as neither. The moves -1 and 2 add one to each counter, so a move counts once
// whatever its size.
TEST_F(GameView, WheelMovesAccumulateUntilTheNextCopy)
{
    Wheel(0);
    app->pumpEvents();
    EXPECT_EQ(PendingInput.wheelUp, 0);
    EXPECT_EQ(PendingInput.wheelDown, 0);
    Wheel(-1);
    Wheel(2);
    app->pumpEvents();
    EXPECT_EQ(PendingInput.wheelUp, 1);
    EXPECT_EQ(PendingInput.wheelDown, 1);
    IO_Update();
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_FALSE(IO_WheelDown(0)) << "up and down between two steps report up";
}

// Setting the size the view already has keeps the same render target and logs nothing. Half the
// size builds a new target of that width, logs it, and asks for a clear.
TEST_F(GameView, TheCurrentRenderSizeChangesNothing)
{
    float w = 0, h = 0;
    View()->renderSize(&w, &h);
    GLRenderTarget* target = View()->renderTarget();
    ASSERT_NE(target, nullptr);
    capture->Clear();
    View()->setRenderSize(w, h);
    EXPECT_EQ(View()->renderTarget(), target) << "no new render target";
    EXPECT_EQ(Console(), "") << "no log";
    View()->setRenderSize(w / 2, h / 2);
    EXPECT_NE(Console().find("!!!!########  rendersize=("), std::string::npos);
    EXPECT_FLOAT_EQ(View()->renderTarget()->width(), w / 2);
    EXPECT_TRUE(View()->requiresClear());
}

// `endRender` swaps only when its third argument is true, or when `beginRender(true)` marked a
// splash frame.
TEST_F(GameView, OnlyFramesToBeShownAreSwapped)
{
    int swaps = View()->swapCount();
    View()->beginRender(false);
    View()->endRender(0, 0, false);
    EXPECT_EQ(View()->swapCount(), swaps) << "nothing presented";
    View()->beginRender(true);
    View()->endRender(0, 0, false);
    EXPECT_EQ(View()->swapCount(), swaps + 1) << "a splash frame is seen";
    View()->beginRender(false);
    View()->endRender(0, 0, true);
    EXPECT_EQ(View()->swapCount(), swaps + 2) << "a presented frame";
}

// A fake press sets pressed and the current key but types no text; a fake release clears down but
// keeps the current key.
TEST_F(GameView, FakeKeysPressWithoutTyping)
{
    View()->fakeKeyDown(70);
    EXPECT_EQ(PendingInput.pressed[70], 1);
    EXPECT_EQ(PendingInput.currentKey, 70);
    EXPECT_EQ(PendingInput.stringLength, 0);
    View()->fakeKeyUp(70);
    EXPECT_EQ(PendingInput.released[70], 1);
    EXPECT_EQ(PendingInput.down[70], 0);
    EXPECT_EQ(PendingInput.currentKey, 70) << "a faked release keeps the current key";
    View()->fakeKeyDown(300);  // outside the key range: ignored
    EXPECT_EQ(PendingInput.currentKey, 70);
}

}  // namespace
