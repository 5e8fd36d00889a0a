// The command line: tokens, quotes and every switch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Runner/Runner_CommandLine.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Runner/Runner_Main.h"
#include "support/RunnerTestUtil.h"

namespace {

// The parser writes process-wide globals, so TearDown frees the stored argument list and puts back
// every switch these tests change; without it a flag such as -trace or a changed sleep margin
// would leak into the next test.
class CommandLine : public ::testing::Test {
protected:
    void TearDown() override
    {
        Runner_FreeProcess();
        RunnerTest::ResetRunnerState();
        g_TraceMode = false;
        g_NetworkDebug = false;
        g_ClearByQuad = false;
        g_ProfileDumpFrames = 0;
        g_StoredSwitches.sleepMargin = 10;
    }
    // Rebuilds the token list the parser kept, through its count and index accessors, so that a
    // test can compare the whole list against a vector in one assertion.
    static std::vector<std::string> Arguments()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Runner_GetArgumentCount(); ++i) out.emplace_back(Runner_GetArgument(i));
        return out;
    }
};

TEST_F(CommandLine, QuotesGroupTokensAndAreRemovedAnywhere)
{
    // Traced: the leading spaces and the tab only separate tokens; the quoted path keeps its inner
    // space; in ab"c d"e the quotes are dropped in the middle of the token and the space between
    // them stays, which gives "abc de".
    Runner_ProcessCommandLine("  -game \"/tmp/My Games/a.ios\"\t-dir ab\"c d\"e  ");
    ASSERT_NE(GamePath, nullptr);
    EXPECT_STREQ(GamePath, "/tmp/My Games/a.ios");
    EXPECT_STREQ(g_StoredSwitches.dir, "abc de");
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"-game", "/tmp/My Games/a.ios", "-dir", "abc de"}));
}

// Here \x01 and \n separate tokens just as a space does, so the line yields the three tokens
// counted below.
TEST_F(CommandLine, ControlCharactersSeparateTokensAndUnknownSwitchesSkipNothing)
{
    // An unknown switch is ignored; the token after it is read as a token of
    // its own (here another switch).
    Runner_ProcessCommandLine("-unknown\x01-noaudio\n-inawindow");
    EXPECT_TRUE(g_NoAudio);
    EXPECT_TRUE(g_InAWindow);
    EXPECT_EQ(Arguments().size(), 3u);
}

TEST_F(CommandLine, DebugCountsOnlyBeforeAGameIsNamed)
{
    struct Case {
        const char* line;
        bool debug;
    } cases[] = {
        {"-debug -game a.ios", true},
        {"-game a.ios -debug", false},
        {"-debug", true},
    };
    for (const Case& c : cases) {
        // Clears the game path between cases, because a -game left over from the previous case
        // would make the next -debug be ignored.
        Runner_SetText(&GamePath, nullptr);
        Runner_ProcessCommandLine(c.line);
        EXPECT_EQ(g_DebugMode, c.debug) << c.line;
        // A -debug that takes effect also sets the debug display flags to 2; an ignored one leaves
        // them at 0.
        EXPECT_EQ(DebugDisplayFlags, c.debug ? 2 : 0) << c.line;
    }
    // The shell has named the game already: -debug is ignored.
    Runner_SetText(&GamePath, "/bundle/game.ios");
    Runner_ProcessCommandLine("-debug");
    EXPECT_FALSE(g_DebugMode);
}

TEST_F(CommandLine, RecordThenPlaybackShareTheLaterFile)
{
    // Each switch takes the next token as its file, so the later -playback overwrites the name
    // that -record stored, while both flags stay set.
    Runner_ProcessCommandLine("-record one.rec -playback two.rec");
    EXPECT_TRUE(g_RecordInput);
    EXPECT_TRUE(g_PlaybackInput);
    EXPECT_STREQ(g_InputFileName, "two.rec");
    // A new line resets both flags but keeps the file name.
    Runner_ProcessCommandLine("-noaudio");
    EXPECT_FALSE(g_RecordInput);
    EXPECT_FALSE(g_PlaybackInput);
    EXPECT_STREQ(g_InputFileName, "two.rec");
}

TEST_F(CommandLine, LaunchArgumentsOfBothSchemeForms)
{
    struct Case {
        const char* token;
        const char* text;
    } cases[] = {
        {"moldraplayer://level/7/", "level/7"},
        {"moldraplayer://level/7", "level/7"},
        {"moldraplayer:abc/", "abc"},
        {"moldraplayer:abc//", "abc/"},
        {"moldraplayer:", ""},
    };
    for (const Case& c : cases) {
        // Each case is a fresh command line, and the launch text is replaced each time. The rules
        // traced by the cases: the text after the scheme (with or without //) loses one trailing
        // slash, so "abc//" keeps "abc/". A bare scheme gives an empty string, not null.
        Runner_ProcessCommandLine(c.token);
        ASSERT_NE(g_LaunchArguments, nullptr) << c.token;
        EXPECT_STREQ(g_LaunchArguments, c.text) << c.token;
    }
}

TEST_F(CommandLine, SwitchesWithArgumentsAndFlags)
{
    // Switch to global, as the expectations check: -ext sets g_ExternalCallsOff, -noerrors clears
    // g_ShowErrors, -oldexec clears g_InterpreterEnabled, -intel sets g_ClearByQuad, and
    // -audiodebug sets display flag 16. -headless sets all three headless flags. -profiledump
    // reads two arguments, a file and a frame count.
    Runner_ProcessCommandLine(
        "-trace -ext -noerrors -oldexec -exit back.ios -steam -intel -audiodebug -networkdebug "
        "-output o.txt -debugoutput d.txt -headless -profiledump prof.txt 120 -sleepmargin 4 -novb");
    EXPECT_TRUE(g_TraceMode);
    EXPECT_TRUE(g_ExternalCallsOff);
    EXPECT_FALSE(g_ShowErrors);
    EXPECT_FALSE(g_InterpreterEnabled);
    EXPECT_STREQ(ExitGamePath, "back.ios");
    EXPECT_TRUE(g_SteamMode);
    EXPECT_TRUE(g_ClearByQuad);
    EXPECT_EQ(DebugDisplayFlags, 16);
    EXPECT_TRUE(g_NetworkDebug);
    EXPECT_STREQ(g_StoredSwitches.output, "o.txt");
    EXPECT_STREQ(g_StoredSwitches.debugOutput, "d.txt");
    EXPECT_TRUE(g_Headless && g_HeadlessExitAfterCreation && g_HeadlessNoGameQuery);
    EXPECT_STREQ(g_ProfileDumpFile, "prof.txt");
    EXPECT_EQ(g_ProfileDumpFrames, 120);
    EXPECT_EQ(g_StoredSwitches.sleepMargin, 4);
    EXPECT_TRUE(g_StoredSwitches.noVB);
}

// -playbackspeed takes a factor of 0 or more; anything else leaves the
// switch out (the game's own rate), and a new command line forgets it.
TEST_F(CommandLine, PlaybackSpeedTakesAFactorOfZeroOrMore)
{
    struct Case {
        const char* line;
        double speed;
    };
    // A speed of -1.0 means the switch was left out. The factor is accepted before or after
    // -playback. Refused factors include a negative number, a word, a number followed by letters,
    // a missing argument, 1e9 and nan.
    for (const Case& c : {Case{"-playback p.rec -playbackspeed 0", 0.0}, Case{"-playbackspeed 3 -playback p.rec", 3.0},
                          Case{"-playbackspeed 2.5", 2.5}, Case{"-playbackspeed -2", -1.0},
                          Case{"-playbackspeed fast", -1.0}, Case{"-playbackspeed 4x", -1.0},
                          Case{"-playbackspeed", -1.0}, Case{"-playbackspeed 1e9", -1.0},
                          Case{"-playbackspeed nan", -1.0}, Case{"-playback p.rec", -1.0}}) {
        Runner_ProcessCommandLine(c.line);
        EXPECT_EQ(g_PlaybackSpeed, c.speed) << c.line;
    }
    // The factor is taken as the switch's argument, so the -noaudio after it is still read as a
    // switch. The next line then shows that the speed does not carry over.
    Runner_ProcessCommandLine("-playbackspeed 4 -noaudio");
    EXPECT_TRUE(g_NoAudio) << "the factor is the switch's own argument";
    Runner_ProcessCommandLine("-noaudio");
    EXPECT_EQ(g_PlaybackSpeed, -1.0);
}

// -playbackstart takes a time of day in microseconds since 1970 (digits,
// up to the end of the year 9999); anything else leaves it out with a word
// why, and a new command line forgets it.
TEST_F(CommandLine, PlaybackStartTakesMicrosecondsSince1970)
{
    struct Case {
        const char* line;
        int64_t start;
    };
    RunnerTest::ConsoleCapture console;
    // A start of -1 means unset. 0 and the last microsecond of 9999 are accepted, and one
    // microsecond more is refused. So are a sign, an exponent, a fraction, a missing argument and
    // a number too long for 64 bits.
    for (const Case& c : {Case{"-playback p.rec -playbackspeed 0 -playbackstart 1700000000123456", 1700000000123456},
                          Case{"-playbackstart 0", 0}, Case{"-playbackstart 253402300799999999", 253402300799999999},
                          Case{"-playbackstart 253402300800000000", -1}, Case{"-playbackstart -5", -1},
                          Case{"-playbackstart 17e14", -1}, Case{"-playbackstart 1.5", -1},
                          Case{"-playbackstart", -1}, Case{"-playbackstart 99999999999999999999999", -1},
                          Case{"-playback p.rec -playbackspeed 0", -1}}) {
        console.Clear();
        Runner_ProcessCommandLine(c.line);
        EXPECT_EQ(g_PlaybackStart, c.start) << c.line;
        const bool told = console.Text().find("-playbackstart needs a time in microseconds since 1970") !=
                          std::string::npos;
        // The complaint is expected only when the line holds a -playbackstart that was refused. A
        // line without the switch leaves -1 and prints nothing.
        EXPECT_EQ(told, c.start < 0 && std::string(c.line).find("-playbackstart") != std::string::npos) << c.line;
    }
    Runner_ProcessCommandLine("-playbackstart 12 -noaudio");
    EXPECT_TRUE(g_NoAudio) << "the time is the switch's own argument";
    Runner_ProcessCommandLine("-noaudio");
    EXPECT_EQ(g_PlaybackStart, -1);
}

TEST_F(CommandLine, ASwitchAtTheEndGetsAnEmptyArgument)
{
    // A switch with nothing after it gets an empty string rather than null. -profiledump with only
    // a file leaves the frame count at 0.
    Runner_ProcessCommandLine("-game");
    ASSERT_NE(GamePath, nullptr);
    EXPECT_STREQ(GamePath, "");
    Runner_ProcessCommandLine("-profiledump only.txt");
    EXPECT_STREQ(g_ProfileDumpFile, "only.txt");
    EXPECT_EQ(g_ProfileDumpFrames, 0);
}

TEST_F(CommandLine, VeryLongTokensAreCutNotOverflowed)
{
    // A 20000-character token is cut short. The -noaudio after it is still read as its own switch,
    // so the part that was cut does not spill into the next token.
    std::string line = "-game " + std::string(20000, 'x') + " -noaudio";
    Runner_ProcessCommandLine(line.c_str());
    ASSERT_NE(GamePath, nullptr);
    EXPECT_LT(std::string(GamePath).size(), 20000u);
    EXPECT_TRUE(g_NoAudio);
}

// -h or --help anywhere after the program name asks for the usage text; a
// path or value that only starts so does not.
TEST(CommandLineHelp, HelpIsAnArgumentOfItsOwn)
{
    struct Case {
        std::vector<const char*> argv;
        bool help;
    };
    // Only an argument that equals -h or --help exactly counts. argv[0] is never looked at, and
    // "-help", "--helpful" or a path containing --help do not count.
    for (const Case& c : std::vector<Case>{{{"Corvane", "--help"}, true},
                                           {{"Corvane", "-game", "x.ios", "-h"}, true},
                                           {{"Corvane"}, false},
                                           {{"--help"}, false},  // the program name itself
                                           {{"Corvane", "-help"}, false},
                                           {{"Corvane", "--helpful"}, false},
                                           {{"Corvane", "-game", "/h/--help.ios"}, false}}) {
        EXPECT_EQ(Runner_AsksForHelp(int(c.argv.size()), c.argv.data()), c.help) << c.argv.back();
    }
    // With no arguments and a null argv the answer is false.
    EXPECT_FALSE(Runner_AsksForHelp(0, nullptr));
    // The text names the switches a user needs and the help itself.
    const std::string usage = Runner_UsageText();
    for (const char* word : {"usage: Corvane", "-game FILE", "-headless", "-playback FILE", "-record FILE",
                             "-noaudio", "-inawindow", "--help", "-playbackspeed N", "-playbackstart T", "-sleepmargin N",
                             "XDG_DATA_HOME", "CORVANE_MEMORY_LOG", "CORVANE_FRAME_LOG"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace
