// Input scripts made into playback frames: what each command does to the
// frames, the mistakes a script can hold (each a message with its line, and
// no endless run or file), the file as the runner plays it back step by
// step, and the mkplayback program.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/IO/IO_Gamepad.h"
#include "Files/IO/IO_Input.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/State/Runner_Globals.h"
#include "support/RunnerTestUtil.h"
#include "tools/playback/InputScript.h"

namespace {

using InputScript::Frame;

std::vector<Frame> Frames(const std::string& script)
{
    // The checks here do not stop the caller on a failure, so tests compare the size of the
    // returned list before they index into it.
    InputScript::VectorSink sink;
    const InputScript::Result r = InputScript::Compile(script, "test.txt", sink);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.frames, int64_t(sink.frames.size()));
    return sink.frames;
}

// The keys with a flag set, for short messages.
std::vector<int> Set(const uint8_t* flags, int count = 256)
{
    // Gives the indices in rising order, whatever order the keys were pressed in. For the mouse
    // arrays the caller passes a count of 3, since they are shorter than the default 256.
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        if (flags[i]) out.push_back(i);
    return out;
}
using Keys = std::vector<int>;

// Each 16-bit unit is cut down to one char, so this is only meant for scripts that type plain
// ASCII.
std::string Text(const Frame& f) { return std::string(f.text.begin(), f.text.end()); }

TEST(InputScript, KeysGoDownAndUpOnTheFramesTheScriptSays)
{
    // Frame 0 nothing; 1..3 W held (pressed on 1); 4 W released; 5 and 6 two
    // keys tapped together; 7 their release; then frames up to 10.
    const auto f = Frames(
        "wait 1\n"
        "down w   # the first player's up\n"
        "wait 3\n"
        "up W\n"
        "tap i L for 2\n"
        "at 10\n");
    // The commands before "at 10" make 1 + 3 + 2 = 6 frames, and "at" adds waiting frames until
    // ten have been made, numbered 0 to 9.
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(Set(f[0].down), Keys{});
    EXPECT_EQ(Set(f[1].down), Keys{'W'});
    EXPECT_EQ(Set(f[1].pressed), Keys{'W'});
    // The current key is the one held now and falls back to 0 when nothing is down; the last key
    // keeps its value. Both are checked again once all keys are up.
    EXPECT_EQ(f[1].currentKey, 'W');
    EXPECT_EQ(f[1].lastKey, 'W');
    for (int i : {2, 3}) {
        EXPECT_EQ(Set(f[size_t(i)].down), Keys{'W'}) << i;
        EXPECT_EQ(Set(f[size_t(i)].pressed), Keys{}) << "pressed on the first frame only, " << i;
    }
    EXPECT_EQ(Set(f[4].down), (Keys{'I', 'L'}));
    EXPECT_EQ(Set(f[4].released), Keys{'W'}) << "the release shares the frame after the up";
    EXPECT_EQ(Set(f[4].pressed), (Keys{'I', 'L'}));
    // Of two keys pressed on one frame, the one named later becomes the current key.
    EXPECT_EQ(f[4].currentKey, 'L');
    EXPECT_EQ(Set(f[5].down), (Keys{'I', 'L'}));
    EXPECT_EQ(Set(f[6].down), Keys{});
    EXPECT_EQ(Set(f[6].released), (Keys{'I', 'L'}));
    EXPECT_EQ(f[6].currentKey, 0);
    EXPECT_EQ(f[6].lastKey, 'L') << "the last key stays";
    for (size_t i = 7; i < f.size(); ++i) {
        EXPECT_EQ(Set(f[i].down), Keys{});
        EXPECT_EQ(Set(f[i].released), Keys{});
    }
}

TEST(InputScript, KeyNamesAreTheRunnersKeys)
{
    struct Case {
        const char* name;
        int code;
    };
    // Names are read without regard to case, and -1 means that there is no such key. The key:N
    // form takes numbers from 2 to 255: key:2 is accepted, while key:1 and key:256 are refused.
    for (const Case& c : std::vector<Case>{{"a", 65},         {"Z", 90},          {"0", 48},       {"9", 57},
                                           {"enter", 13},     {"RETURN", 13},     {"escape", 27},  {"space", 32},
                                           {"left", 37},      {"up", 38},         {"right", 39},   {"down", 40},
                                           {"F1", 112},       {"f12", 123},       {"shift", 16},   {"lshift", 160},
                                           {"rcontrol", 163}, {"numpad7", 103},   {"key:113", 113}, {"key:2", 2},
                                           {"backspace", 8},  {"tab", 9},         {"ralt", 165},   {"delete", 46},
                                           {"key:1", -1},     {"key:256", -1},    {"key:", -1},    {"f13", -1},
                                           {"+", -1},         {"enterr", -1},     {"", -1}}) {
        EXPECT_EQ(InputScript::KeyCode(c.name), c.code) << c.name;
    }
}

TEST(InputScript, RepeatBlocksNestAndTextTypesACharacterAFrame)
{
    const auto f = Frames(
        "repeat 2\n"
        "  repeat 3\n"
        "    tap enter\n"
        "  end\n"
        "  wait 1\n"
        "end\n"
        "type \"Hi 2\\\"\"\n"
        "wait 1\n"
        "clear text\n"
        "type \"x\"\n");
    // (3 taps + 1) x 2 = 8 frames, then 5 typed characters, one frame, one
    // more typed character.
    ASSERT_EQ(f.size(), 8u + 5u + 1u + 1u);
    int presses = 0;
    // Flags are 0 or 1, so their sum counts the presses of Enter, key 13. Taps on neighbouring
    // frames must each count as a new press, which gives 2 x 3 = 6.
    for (size_t i = 0; i < 8; ++i) presses += f[i].pressed[13];
    EXPECT_EQ(presses, 6);
    EXPECT_EQ(Text(f[8]), "H");
    EXPECT_EQ(f[8].lastChar, 'H');
    // The typed text takes frames 8 to 12, one for each of its five characters. Each key goes up
    // on the frame where the next one goes down.
    EXPECT_EQ(Set(f[8].pressed), Keys{'H'});
    EXPECT_EQ(Set(f[9].released), Keys{'H'});
    EXPECT_EQ(Set(f[9].pressed), Keys{'I'}) << "a small letter is typed with its key";
    EXPECT_EQ(Set(f[10].pressed), Keys{' '});
    EXPECT_EQ(Set(f[11].pressed), Keys{'2'});
    EXPECT_EQ(Set(f[12].pressed), Keys{}) << "a quote has no key of its own";
    // The character is recorded even though no key goes with it.
    EXPECT_EQ(f[12].lastChar, '"');
    EXPECT_EQ(Text(f[12]), "Hi 2\"");
    EXPECT_EQ(Text(f[13]), "Hi 2\"") << "the string stays";
    // "clear text" makes no frame of its own, so the empty string is never seen; frame 14 already
    // holds the x typed after it.
    EXPECT_EQ(Text(f[14]), "x") << "cleared, then typed again";
}

TEST(InputScript, TheMouseMovesPressesAndTurnsItsWheel)
{
    // Moving, pressing and turning the wheel make no frames. They gather until the next wait, so
    // the first three commands all show on frame 0.
    const auto f = Frames(
        "mouse 640 -5\n"
        "press left\n"
        "wheel up\n"
        "wait 2\n"
        "release LEFT\n"
        "press right\n"
        "wheel down\n"
        "wait 1\n");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].mouseX, 640);
    EXPECT_EQ(f[0].mouseY, -5);
    // Button 0 is left and button 1 is right.
    EXPECT_EQ(Set(f[0].mouseDown, 3), Keys{0});
    EXPECT_EQ(Set(f[0].mousePressed, 3), Keys{0});
    EXPECT_EQ(f[0].wheelUp, 1);
    EXPECT_EQ(Set(f[1].mouseDown, 3), Keys{0});
    EXPECT_EQ(Set(f[1].mousePressed, 3), Keys{});
    // A wheel turn lasts for one frame, unlike the button, which stays down until it is released.
    EXPECT_EQ(f[1].wheelUp, 0);
    EXPECT_EQ(Set(f[2].mouseDown, 3), Keys{1});
    EXPECT_EQ(Set(f[2].mouseReleased, 3), Keys{0});
    EXPECT_EQ(Set(f[2].mousePressed, 3), Keys{1});
    EXPECT_EQ(f[2].wheelDown, 1);
    EXPECT_EQ(f[2].mouseX, 640) << "the pointer stays where it went";
}

// Counts frames without keeping them.
class CountingSink : public InputScript::FrameSink {
public:
    // Returning true lets the compiler go on. The count is all that is kept, so a script with the
    // largest allowed number of frames needs no memory for them.
    bool Put(const Frame&) override { return ++count, true; }
    int64_t count = 0;
};

TEST(InputScript, MistakesAreReportedWithTheirLineAndEndTheScript)
{
    struct Case {
        std::string script;
        std::string error;
    };
    // Messages that name the limit are built from the constant, so they follow it when it changes.
    const std::string big = std::to_string(InputScript::kMaxFrames);
    // The messages are compared in full. An unclosed repeat is reported at the line of the repeat,
    // and "down q" followed by "down Q" is a mistake because both mean key 81.
    const std::vector<Case> cases = {
        {"wait 1\njump 3\n", "test.txt:2: unknown command 'jump'"},
        {"down q\ndown Q\n", "test.txt:2: key 81 is already down"},
        {"\n\nup enter\n", "test.txt:3: key 13 is not down"},
        {"tap foo\n", "test.txt:1: unknown key 'foo'"},
        {"tap\n", "test.txt:1: tap needs a key"},
        {"tap a for 0\n", "test.txt:1: tap ... for needs a frame count from 1 to " + big},
        {"wait -1\n", "test.txt:1: wait needs a frame count from 0 to " + big},
        {"wait 12x\n", "test.txt:1: wait needs a frame count from 0 to " + big},
        {"wait 10\nat 4\n", "test.txt:2: frame 4 is already behind (10 frames were made)"},
        {"repeat 2\nwait 1\n", "test.txt:1: repeat without end"},
        {"wait 1\nend\n", "test.txt:2: end without repeat"},
        {"type \"abc\n", "test.txt:1: the text has no closing quote"},
        {"type abc\n", "test.txt:1: type needs one text in double quotes"},
        {"type \"\xF0\x9F\x98\x80\"\n", "test.txt:1: a character beyond U+FFFF cannot be typed"},
        {"type \"\xC3\"\n", "test.txt:1: the text is not UTF-8"},
        {"mouse 1\n", "test.txt:1: mouse needs two whole numbers, x and y"},
        {"press thumb\n", "test.txt:1: press needs left, right or middle"},
        {"release left\n", "test.txt:1: the left button is already up"},
        {"wheel sideways\n", "test.txt:1: wheel needs up or down"},
        {"clear all\n", "test.txt:1: clear takes the word text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        CountingSink sink;
        const InputScript::Result r = InputScript::Compile(c.script, "test.txt", sink);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
    // Blocks nested too deep are refused before anything runs.
    std::string deep;
    for (int i = 0; i < 17; ++i) deep += "repeat 1\n";
    for (int i = 0; i < 17; ++i) deep += "end\n";
    CountingSink sink;
    InputScript::Result r = InputScript::Compile(deep, "deep.txt", sink);
    EXPECT_EQ(r.error, "deep.txt:17: repeat blocks nest more than 16 deep");
    EXPECT_EQ(sink.count, 0);
}

TEST(InputScript, NoScriptRunsOrWritesWithoutBound)
{
    // Too many frames: the script stops at the limit.
    CountingSink frames;
    // The first round makes exactly the allowed number of frames, and the second round fails on
    // its next frame. The sink must therefore have received the full limit and not one more.
    InputScript::Result r = InputScript::Compile("repeat 2\nwait " + std::to_string(InputScript::kMaxFrames) + "\nend\n",
                                                 "long.txt", frames);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "long.txt:2: the script makes more than " + std::to_string(InputScript::kMaxFrames) + " frames");
    EXPECT_EQ(frames.count, InputScript::kMaxFrames);

    // Loops that make no frame at all end too.
    CountingSink none;
    const std::string n = std::to_string(InputScript::kMaxFrames);
    // The frame limit alone would never stop this script, since moving the mouse makes no frame
    // and the two loops would run it n x n times. A separate limit on the number of commands ends
    // it.
    r = InputScript::Compile("repeat " + n + "\nrepeat " + n + "\nmouse 1 1\nend\nend\n", "idle.txt", none);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "idle.txt:3: the script runs too many commands");
    EXPECT_EQ(none.count, 0);
}

TEST(InputScript, FramesKeepTheRunnersByteLayout)
{
    // Each field gets a value or an index that differs from its neighbours, so two fields that
    // changed places would be noticed.
    Frame f;
    f.lastChar = 0x20AC;
    f.text = {'a', 0x20AC};
    f.lastKey = 65;
    f.currentKey = 66;
    f.down[66] = 1;
    f.released[65] = 1;
    f.pressed[66] = 1;
    f.mouseDown[1] = 1;
    f.mouseReleased[0] = 1;
    f.mousePressed[2] = 1;
    f.wheelUp = 1;
    f.wheelDown = 1;
    f.mouseX = -2;
    f.mouseY = 70000;
    const std::vector<uint8_t> b = InputScript::Encode(f);
    ASSERT_EQ(b.size(), size_t(IO_INPUT_FRAME_SIZE));
    // Reads a little-endian 32-bit value. The top byte is made unsigned before the shift, as an
    // int would overflow for values of 0x80 and above.
    auto u32 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24); };
    EXPECT_EQ(b[0] | b[1] << 8, 0x20AC);
    // The typed text starts at byte 2 with two bytes for each character, and a zero character ends
    // it.
    EXPECT_EQ(b[2], 'a');
    EXPECT_EQ(b[4] | b[5] << 8, 0x20AC);
    EXPECT_EQ(b[6] | b[7], 0) << "terminated";
    EXPECT_EQ(u32(2052), 65u);
    EXPECT_EQ(u32(2056), 66u);
    // The three key arrays take 256 bytes each, in the order down, released, pressed. The mouse
    // arrays that follow use the same order.
    EXPECT_EQ(b[2060 + 66], 1);
    EXPECT_EQ(b[2316 + 65], 1);
    EXPECT_EQ(b[2572 + 66], 1);
    EXPECT_EQ(b[2908 + 1], 1);
    EXPECT_EQ(b[2938 + 0], 1);
    EXPECT_EQ(b[2968 + 2], 1);
    EXPECT_EQ(b[2998], 1);
    EXPECT_EQ(b[3008], 1);
    // A negative position is stored as two's complement.
    EXPECT_EQ(u32(3026), uint32_t(-2));
    EXPECT_EQ(u32(3030), 70000u);
    Frame back;
    ASSERT_TRUE(InputScript::Decode(b.data(), b.size(), &back));
    EXPECT_EQ(back.text, f.text);
    EXPECT_EQ(back.mouseY, 70000);
    // A buffer that is one byte short must be refused and not read past its end.
    EXPECT_FALSE(InputScript::Decode(b.data(), b.size() - 1, &back));
}

// The file as the runner plays it back: every step sees the frame the script
// made for it, and after the last frame held keys stay down.
class PlayedBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gamepad_SetLibrary(nullptr);
        // The runner keeps its input state in globals, so whatever an earlier test left behind is
        // wiped. The first step would otherwise start with keys already held.
        memset(&PendingInput, 0, sizeof PendingInput);
        IO_KeyState = IOKeyState{};
        IO_MouseState = IOMouseState{};
    }
    void TearDown() override
    {
        IO_Shutdown();
        Gamepad_DestroyAll();
        Gamepad_UseDefaultLibrary();
        // Without this, a later test in the same program would still be set to play back a file.
        g_RecordInput = g_PlaybackInput = false;
        Runner_SetText(&g_InputFileName, nullptr);
    }
    RunnerTest::TempArea area;
};

TEST_F(PlayedBack, TheRunnerSeesEveryFrameStepByStep)
{
    // Seven frames: two waiting, two for Enter, two for the typed letters, and a last one on which
    // the Left key and the left mouse button go down. Both are never released, which the checks
    // after the loop need.
    const std::string script =
        "wait 2\n"
        "mouse 100 200\n"
        "tap enter for 2\n"
        "type \"go\"\n"
        "down left\n"
        "press left\n"
        "wait 1\n";
    const std::string path = area.root + "/script.playback";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    InputScript::FileSink sink(file);
    const InputScript::Result r = InputScript::Compile(script, "script", sink);
    // Closed before anything reads the file, so that all buffered frames are on disk.
    fclose(file);
    ASSERT_TRUE(r.ok) << r.error;
    // The same script is compiled again into memory. These frames are what each step of the runner
    // is compared with.
    const std::vector<Frame> frames = Frames(script);
    ASSERT_EQ(area.Read(path).size(), frames.size() * IO_INPUT_FRAME_SIZE);

    // The flag and the file name are set before IO_Init, so the runner finds them when it starts
    // its input.
    g_PlaybackInput = true;
    Runner_SetText(&g_InputFileName, path.c_str());
    IO_Init();
    for (size_t step = 0; step < frames.size(); ++step) {
        SCOPED_TRACE(step);
        // One update takes one frame, so step number i must show frames[i]. A frame skipped or
        // read twice would shift all later comparisons.
        IO_Update();
        const Frame& f = frames[step];
        EXPECT_EQ(memcmp(IO_KeyState.down, f.down, 256), 0);
        EXPECT_EQ(memcmp(IO_KeyState.pressed, f.pressed, 256), 0);
        EXPECT_EQ(memcmp(IO_KeyState.released, f.released, 256), 0);
        EXPECT_EQ(IO_KeyState.lastKey, f.lastKey);
        EXPECT_EQ(IO_KeyState.currentKey, f.currentKey);
        EXPECT_EQ(IO_KeyState.lastChar, f.lastChar);
        EXPECT_EQ(std::string(IO_GetKeyboardString()), Text(f));
        // The runner counts mouse buttons from 1 and the frame from 0, so its button 1 is index 0
        // here.
        EXPECT_EQ(IO_MouseButtonDown(1, 0), f.mouseDown[0] != 0);
        EXPECT_EQ(IO_MouseButtonPressed(1, 0), f.mousePressed[0] != 0);
        EXPECT_EQ(IO_MouseState.x[0], f.mouseX);
        EXPECT_EQ(IO_MouseState.y[0], f.mouseY);
    }
    EXPECT_TRUE(IO_KeyPressed(37)) << "the last frame pressed Left";
    // Past the end: Left stays down, nothing new happens.
    IO_Update();
    // With no frame left, what was held stays held, but the press must not repeat: the pressed
    // flag lasts only for the step of the last frame.
    EXPECT_TRUE(IO_KeyDown(37));
    EXPECT_FALSE(IO_KeyPressed(37));
    EXPECT_TRUE(IO_MouseButtonDown(1, 0));
    EXPECT_STREQ(IO_GetKeyboardString(), "go");
}

#ifdef MKPLAYBACK_PATH
// The program: a file from a script, a message and no file for a bad one.
TEST_F(PlayedBack, MkplaybackWritesTheFileOrSaysWhatIsWrong)
{
    const std::string good = area.Write("good.txt", "tap enter\nwait 3\n");
    const std::string bad = area.Write("bad.txt", "tap enter\nwiat 3\n");
    const std::string out = area.root + "/out.playback";
    const std::string err = area.root + "/err.txt";
    // Messages go to err.txt, which every run overwrites, so its text belongs to the latest run.
    auto run = [&](const std::string& args) {
        return std::system(("'" + std::string(MKPLAYBACK_PATH) + "' " + args + " >/dev/null 2>'" + err + "'").c_str());
    };
    ASSERT_EQ(run(good + " -o " + out), 0);
    // One frame for the tap and three for the wait.
    EXPECT_EQ(area.Read(out).size(), 4u * IO_INPUT_FRAME_SIZE);
    // The output name is the one the good run has just written. A failed run must therefore also
    // leave no earlier file in its place, as the fopen below checks.
    EXPECT_NE(run(bad + " -o " + out), 0);
    EXPECT_NE(area.ReadText(err).find("bad.txt:2: unknown command 'wiat'"), std::string::npos) << area.ReadText(err);
    EXPECT_EQ(fopen(out.c_str(), "rb"), nullptr) << "no half-made file is left";
    EXPECT_NE(run(area.root + "/missing.txt -o " + out), 0);
    EXPECT_NE(area.ReadText(err).find("cannot read"), std::string::npos);
    EXPECT_NE(run(good), 0) << "no output named";
}
#endif

}  // namespace
