// The input state and its per-step update, and the recording and playback
// of input frames.

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "input_test_support.h"
#include "support/RunnerTestUtil.h"

namespace {

// --- Keys across steps ---------------------------------------------------------------------------

TEST_F(InputTest, KeyFlagsFollowThePendingKeysStepByStep)
{
    // Down and up between two steps: pressed and released, never down.
    Press('A');
    Release('A');
    Step();
    EXPECT_TRUE(IO_KeyPressed('A'));
    EXPECT_TRUE(IO_KeyReleased('A'));
    EXPECT_FALSE(IO_KeyDown('A'));
    Step();
    EXPECT_FALSE(IO_KeyPressed('A'));
    EXPECT_FALSE(IO_KeyReleased('A'));

    // Held over steps: pressed on the first only, down on every one,
    // released on the step after the release.
    Press('B');
    Step();
    EXPECT_TRUE(IO_KeyPressed('B') && IO_KeyDown('B'));
    for (int i = 0; i < 3; ++i) {
        Step();
        EXPECT_TRUE(IO_KeyDown('B'));
        EXPECT_FALSE(IO_KeyPressed('B'));
    }
    Release('B');
    Step();
    EXPECT_TRUE(IO_KeyReleased('B'));
    EXPECT_FALSE(IO_KeyDown('B'));

    // Keys outside 0..255 are never set and never crash.
    for (int key : {-1, 256, 1 << 30}) {
        EXPECT_FALSE(IO_KeyDown(key));
        EXPECT_FALSE(IO_KeyPressed(key));
        IO_ClearKey(key);
    }
}

TEST_F(InputTest, ClearHidesAHeldKeyForOneStepAndForgetsTheTyping)
{
    Type('A', 'a');
    Type('B', 'b');
    Step();
    ASSERT_STREQ(IO_GetKeyboardString(), "ab");
    ASSERT_EQ(IO_GetLastKey(), 'B');
    IO_Clear();
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_EQ(IO_GetLastChar(), 0);
    // The next step: the keys still held are down again, without a press,
    // and the typing stays forgotten until a new key is typed.
    Step();
    EXPECT_TRUE(IO_KeyDown('A') && IO_KeyDown('B'));
    EXPECT_FALSE(IO_KeyPressed('A'));
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(IO_GetLastChar(), 0);
    Type('C', 'c');
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "c");
    EXPECT_EQ(IO_GetLastKey(), 'C');
}

TEST_F(InputTest, KeyboardStringKeepsTheFirst1024Characters)
{
    IO_SetKeyboardString(std::string(2000, 'x').c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1024, 'x'));
    EXPECT_EQ(PendingInput.stringLength, 1024) << "typing goes on from the string set";
    std::string accents;
    for (int i = 0; i < 2000; ++i) accents += "\xC3\xA9";
    IO_SetKeyboardString(accents.c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()), accents.substr(0, 2048)) << "characters, not bytes";
    Step();
    EXPECT_EQ(std::string(IO_GetKeyboardString()), accents.substr(0, 2048)) << "the pending copy agrees";
    IO_SetKeyboardString("h\xC3");  // cut inside a character
    EXPECT_EQ(std::string(IO_GetKeyboardString()), "h\xEF\xBF\xBD");
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
}

TEST_F(InputTest, LastCharacterKeepsSixteenBits)
{
    IO_SetLastChar(65);
    EXPECT_EQ(IO_GetLastChar(), 65);
    IO_SetLastChar(0xE9);
    EXPECT_EQ(IO_GetLastChar(), 0xE9);
    Step();
    EXPECT_EQ(IO_GetLastChar(), 0xE9) << "stored as the pending character too";
    IO_SetLastChar(0x1F600);
    EXPECT_EQ(IO_GetLastChar(), 0xF600);
}

TEST_F(InputTest, KeyMapIsAppliedToKeysTheViewDelivers)
{
    IO_SetKeyMap(65, 66);
    EXPECT_EQ(IO_GetKeyMap(65), 66);
    EXPECT_EQ(IO_GetKeyMap(300), 300) << "outside the table: the key itself";
    IO_SetKeyMap(300, 1);  // ignored
    QKGLView::fakeKeyDown(65);
    Step();
    EXPECT_TRUE(IO_KeyPressed(66));
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_EQ(IO_GetCurrentKey(), 66);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_MapKey(65), 65);
}

// --- Mouse -----------------------------------------------------------------------------------------

TEST_F(InputTest, MouseButtonsWheelAndPosition)
{
    PendingInput.mouseX = 30;
    PendingInput.mouseY = 40;
    Mouse(1, true);
    PendingInput.wheelUp = PendingInput.wheelDown = 1;
    Step();
    EXPECT_TRUE(IO_MouseButtonPressed(1, 0) && IO_MouseButtonDown(1, 0));
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_FALSE(IO_WheelDown(0)) << "up and down in one step: up only";
    EXPECT_EQ(IO_MouseState.x[0], 30);
    EXPECT_EQ(IO_MouseState.y[0], 40);
    PendingInput.wheelDown = 1;
    Step();
    EXPECT_FALSE(IO_WheelUp(0));
    EXPECT_TRUE(IO_WheelDown(0));
    EXPECT_TRUE(IO_MouseButtonDown(1, 0));
    EXPECT_FALSE(IO_MouseButtonPressed(1, 0));
    Step();
    EXPECT_FALSE(IO_WheelDown(0)) << "a wheel move lasts one step";
    Mouse(1, false);
    Mouse(2, true);
    Step();
    EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
    EXPECT_TRUE(IO_MouseButtonPressed(2, 0));
    // mouse_button keeps only 1, 2 and 3 of devices 0..9.
    IO_SetMouseButton(2, 0);
    IO_SetMouseButton(0, 0);
    IO_SetMouseButton(4, 0);
    IO_SetMouseButton(1, 10);
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    EXPECT_EQ(IO_GetMouseButton(10), 0);
    EXPECT_FALSE(IO_MouseButtonDown(2, 10));
    EXPECT_FALSE(IO_MouseButtonDown(0, 0));
}

// --- Record and playback ------------------------------------------------------------------------------

struct Seen {
    IOKeyState keys;
    IOMouseState mouse;
};

class InputRecording : public InputTest {
protected:
    void Restart(bool record, bool playback)
    {
        IO_Shutdown();
        memset(&PendingInput, 0, sizeof PendingInput);
        IO_KeyState = IOKeyState{};
        IO_MouseState = IOMouseState{};
        g_RecordInput = record;
        g_PlaybackInput = playback;
        Runner_SetText(&g_InputFileName, path.c_str());
        IO_Init();
    }
    static Seen Now() { return Seen{IO_KeyState, IO_MouseState}; }
    static void ExpectSame(const Seen& a, const Seen& b, int step)
    {
        EXPECT_EQ(memcmp(&a.keys, &b.keys, sizeof a.keys), 0) << "keys of step " << step;
        EXPECT_EQ(memcmp(&a.mouse, &b.mouse, sizeof a.mouse), 0) << "mouse of step " << step;
    }
    // Six steps of live input, what each step saw.
    std::vector<Seen> RecordSession()
    {
        std::vector<Seen> seen;
        Type('A', 'a');
        PendingInput.mouseX = 11;
        PendingInput.mouseY = 22;
        Mouse(1, true);
        Step();
        seen.push_back(Now());
        Step();  // held
        seen.push_back(Now());
        Release('A');
        Type('B', 'b');
        PendingInput.wheelUp = 1;
        IO_SetMouseButton(3, 0);
        Step();
        seen.push_back(Now());
        PendingInput.wheelUp = PendingInput.wheelDown = 1;
        Mouse(1, false);
        PendingInput.mouseX = 500;
        Step();
        seen.push_back(Now());
        Mouse(2, true);
        Step();
        seen.push_back(Now());
        Step();  // B and the right button still held at the end
        seen.push_back(Now());
        return seen;
    }
    RunnerTest::TempArea area;
    std::string path = area.root + "/input.rec";
};

TEST_F(InputRecording, PlaybackReproducesEveryRecordedStep)
{
    Restart(true, false);
    const std::vector<Seen> recorded = RecordSession();
    const std::vector<uint8_t> file = area.Read(path);
    ASSERT_EQ(file.size(), recorded.size() * IO_INPUT_FRAME_SIZE) << "one whole frame per step, flushed";

    // The frame layout: step 1 pressed A, typed "a", left button down at
    // (11, 22); step 4 moved to x 500 and reported the wheel up only.
    const uint8_t* f1 = file.data();
    EXPECT_EQ(f1[0], 'a');
    EXPECT_EQ(f1[2], 'a');
    EXPECT_EQ(f1[2060 + 'A'], 1);  // down
    EXPECT_EQ(f1[2572 + 'A'], 1);  // pressed
    EXPECT_EQ(f1[2316 + 'A'], 0);  // released
    EXPECT_EQ(f1[2908], 1);        // left down
    EXPECT_EQ(f1[2968], 1);        // left pressed
    EXPECT_EQ(f1[3026], 11);
    EXPECT_EQ(f1[3030], 22);
    const uint8_t* f3 = f1 + 2 * IO_INPUT_FRAME_SIZE;
    EXPECT_EQ(f3[2316 + 'A'], 1);
    EXPECT_EQ(f3[2868], 3) << "mouse_button of device 0";
    EXPECT_EQ(f3[2998], 1);
    const uint8_t* f4 = f1 + 3 * IO_INPUT_FRAME_SIZE;
    EXPECT_EQ(f4[2998], 1);
    EXPECT_EQ(f4[3008], 0);
    EXPECT_EQ(f4[2938], 1);  // left released
    EXPECT_EQ(f4[3026] | (f4[3027] << 8), 500);
    for (int i = 3018; i < 3026; ++i) EXPECT_EQ(f4[i], 0) << "reserved byte " << i;

    // A torn last frame (an interrupted run) is not played.
    if (FILE* f = fopen(path.c_str(), "ab")) {
        const std::vector<uint8_t> torn(100, 0xAB);
        fwrite(torn.data(), 1, torn.size(), f);
        fclose(f);
    }

    // Played back, with live input that must be ignored.
    Restart(false, true);
    for (size_t i = 0; i < recorded.size(); ++i) {
        Press('Z');
        PendingInput.mouseX = 999;
        Step();
        ExpectSame(Now(), recorded[i], int(i) + 1);
    }
    // After the end: nothing new, held keys and buttons stay down.
    Press('Q');
    Step();
    EXPECT_TRUE(IO_KeyDown('B'));
    EXPECT_TRUE(IO_MouseButtonDown(2, 0));
    for (int k = 0; k < IO_KEY_COUNT; ++k) EXPECT_FALSE(IO_KeyPressed(k) || IO_KeyReleased(k)) << k;
    EXPECT_FALSE(IO_MouseButtonPressed(2, 0));
    EXPECT_FALSE(IO_KeyDown('Q'));
    EXPECT_EQ(IO_MouseState.x[0], 500);
}

// A recorded frame holds the whole typed-string array, also what lies past
// the terminator once the string got shorter, on steps where it changed and
// on steps where nothing did; without recording the game sees the same text.
TEST_F(InputRecording, ARecordedFrameHoldsTheWholeStringArrayOnStepsWithAndWithoutChanges)
{
    // What each of the four steps finds pending: "abcdef", then "ab" with
    // "dXf" past the terminator, then nothing new, then "ab" again with the
    // key A pressed.
    auto session = [](auto& strings) {
        std::vector<std::array<uint16_t, IO_KEYBOARD_STRING_MAX + 1>> pending;
        auto step = [&] {
            std::array<uint16_t, IO_KEYBOARD_STRING_MAX + 1> now{};
            memcpy(now.data(), PendingInput.keyboardString, sizeof PendingInput.keyboardString);
            pending.push_back(now);
            Step();
            strings.push_back(IO_GetKeyboardString());
        };
        for (int i = 0; i < 6; ++i) PendingInput.keyboardString[i] = uint16_t('a' + i);
        PendingInput.stringLength = 6;
        PendingInput.keyboardString[1000] = 'z';  // never typed, still recorded
        step();
        PendingInput.keyboardString[2] = 0;
        PendingInput.keyboardString[4] = 'X';
        PendingInput.stringLength = 2;
        step();
        step();
        Press('A');
        step();
        return pending;
    };
    Restart(true, false);
    std::vector<std::string> recordedStrings;
    const auto pending = session(recordedStrings);
    const std::vector<uint8_t> file = area.Read(path);
    ASSERT_EQ(file.size(), 4u * IO_INPUT_FRAME_SIZE);
    for (size_t f = 0; f < 4; ++f) {
        const uint8_t* frame = file.data() + f * IO_INPUT_FRAME_SIZE;
        EXPECT_EQ(memcmp(frame + 2, pending[f].data(), 2050), 0) << "the string field of frame " << f + 1;
        EXPECT_EQ(frame[2 + 2 * 4], f == 0 ? 'e' : 'X') << "past the terminator, frame " << f + 1;
        EXPECT_EQ(frame[2 + 2 * 1000], 'z') << "frame " << f + 1;
        EXPECT_EQ(frame[2572 + 'A'], f == 3 ? 1 : 0) << "A pressed, frame " << f + 1;
    }
    EXPECT_EQ(recordedStrings, (std::vector<std::string>{"abcdef", "ab", "ab", "ab"}));

    // Played back: each step's whole state is the recorded one.
    Restart(false, true);
    for (size_t f = 0; f < 4; ++f) {
        Step();
        EXPECT_EQ(memcmp(IO_KeyState.keyboardString, pending[f].data(), 2050), 0) << "step " << f + 1;
    }

    // Not recorded: the same text each step.
    Restart(false, false);
    std::vector<std::string> liveStrings;
    session(liveStrings);
    EXPECT_EQ(liveStrings, recordedStrings);
}

TEST_F(InputRecording, PlaybackWinsOverRecordAndAMissingFileMeansNoInput)
{
    Restart(true, false);
    RecordSession();
    const size_t size = area.Read(path).size();
    // Both switches: the file is played and not written.
    Restart(true, true);
    EXPECT_FALSE(g_RecordInput);
    Step();
    EXPECT_TRUE(IO_KeyPressed('A'));
    EXPECT_EQ(area.Read(path).size(), size);
    // A playback file that cannot be opened: no input at all.
    path = area.root + "/missing/input.rec";
    Restart(false, true);
    Press('A');
    Step();
    EXPECT_FALSE(IO_KeyDown('A'));
    // A record file that cannot be made: live input, nothing written.
    Restart(true, false);
    Press('A');
    Step();
    EXPECT_TRUE(IO_KeyDown('A'));
}

}  // namespace
