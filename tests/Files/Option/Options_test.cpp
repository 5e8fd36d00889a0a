// The game options: the OPTN chunk in both layouts, its defaults, and the
// [Mac] section of options.ini.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/State/Runner_Globals.h"
#include "support/RunnerTestUtil.h"

namespace {

// Each test starts from a reset runner state. Teardown brings back the option defaults and drops
// the Mac section. It clears newAudioEngine and rtreeCollisions by hand, because
// ResetGivesTheDefaultsAndShowsErrorsAgain shows Options_Reset leaves newAudioEngine as it was.
class Options : public ::testing::Test {
protected:
    void SetUp() override { RunnerTest::ResetRunnerState(); }
    void TearDown() override
    {
        Options_Reset();
        Options_ClearMacSection();
        RunnerTest::ResetRunnerState();
        g_GameOptions.newAudioEngine = false;
        g_GameOptions.rtreeCollisions = false;
    }
    // Writes the options chunk of `game` and reads it back.
    OptionsLoadResult Load(const gdw::Game& game)
    {
        // Kept as a fixture member, so the written bytes stay alive until the test ends.
        out = gdw::Write(game);
        const gdw::ChunkInfo* c = out.layout.Find("OPTN");
        // Resets first, so nothing loaded in an earlier pass of a loop can carry into this one.
        Options_Reset();
        return Options_Load(out.bytes.data() + c->payload, c->size, GameDataSpan{out.bytes.data(), out.bytes.size()});
    }
    gdw::Output out;
};

TEST_F(Options, BothLayoutsSetTheDocumentedValues)
{
    // Both layouts must give the same results. The one exception is rtreeCollisions, which is set
    // only when newLayout is true and is expected back equal to it.
    for (bool newLayout : {false, true}) {
        SCOPED_TRACE(newLayout ? "new layout" : "old layout");
        gdw::Game game;
        game.options.newLayout = newLayout;
        game.options.fullScreen = true;
        game.options.newAudioEngine = true;
        game.options.showCursor = false;
        game.options.changeDisplay = true;
        game.options.errorsAbort = true;
        game.options.unsetVariableError = true;
        game.options.rtreeCollisions = newLayout;
        game.options.windowColour = 0x123456;
        // Three constants, the last with no value, so Options_GetConstantValue(2) must give
        // nullptr. The values "2" and "7" are expected back as the game's major and minor version.
        game.options.constants = {{std::string("VersionMajor"), std::string("2")},
                                  {std::string("VersionMinor"), std::string("7")},
                                  {std::string("LIMIT"), std::nullopt}};
        ASSERT_EQ(Load(game), OPTIONS_LOADED);
        const GameOptions& o = g_GameOptions;
        EXPECT_TRUE(o.fullScreen);
        EXPECT_TRUE(o.newAudioEngine);
        EXPECT_FALSE(o.showCursor);
        EXPECT_TRUE(o.changeDisplay);
        EXPECT_TRUE(o.errorsAbort);
        // Loading errorsAbort must also set the global g_ErrorsAbort, just as windowColour must
        // also come back through GetWindowColour.
        EXPECT_TRUE(g_ErrorsAbort);
        EXPECT_TRUE(o.unsetVariableError);
        EXPECT_EQ(o.rtreeCollisions, newLayout);
        EXPECT_EQ(o.windowColour, 0x123456u);
        EXPECT_EQ(GetWindowColour(), 0x123456u);
        ASSERT_EQ(Options_GetConstantCount(), 3);
        EXPECT_STREQ(Options_GetConstantName(2), "LIMIT");
        EXPECT_EQ(Options_GetConstantValue(2), nullptr);
        EXPECT_EQ(Options_GetGameMajorVersion(), 2);
        EXPECT_EQ(Options_GetGameMinorVersion(), 7);
    }
}

TEST_F(Options, ResetGivesTheDefaultsAndShowsErrorsAgain)
{
    // Reset must turn error display back on even after -noerrors turned it off.
    g_ShowErrors = false;  // -noerrors
    g_GameOptions.newAudioEngine = true;
    Options_Reset();
    const GameOptions& o = g_GameOptions;
    EXPECT_TRUE(g_ShowErrors);
    EXPECT_TRUE(o.showCursor);
    EXPECT_FALSE(o.fullScreen);
    EXPECT_EQ(o.windowColour, 0xFFFFFFu);
    EXPECT_EQ(o.value20, 100);
    EXPECT_EQ(o.flag112, 255);
    EXPECT_TRUE(o.newAudioEngine);  // not touched by the reset
    EXPECT_EQ(Options_GetConstantCount(), 0);
}

// A new layout of version 3 is reported as OPTIONS_IGNORED and leaves both the fields and the
// constants untouched.
TEST_F(Options, ANewLayoutOfAnotherVersionChangesNothing)
{
    gdw::Game game;
    game.options.newLayoutVersion = 3;
    game.options.fullScreen = true;
    game.options.constants = {{std::string("A"), std::string("1")}};
    EXPECT_EQ(Load(game), OPTIONS_IGNORED);
    EXPECT_FALSE(g_GameOptions.fullScreen);
    EXPECT_EQ(Options_GetConstantCount(), 0);
}

// Running in a window overrides the chunk's full-screen request in both layouts.
TEST_F(Options, FullScreenIsNeverAskedForInAWindow)
{
    for (bool newLayout : {false, true}) {
        gdw::Game game;
        game.options.newLayout = newLayout;
        game.options.fullScreen = true;
        g_InAWindow = true;
        ASSERT_EQ(Load(game), OPTIONS_LOADED);
        EXPECT_FALSE(g_GameOptions.fullScreen);
    }
}

TEST_F(Options, DamagedChunksChangeNothing)
{
    gdw::Game game;
    game.options.newLayout = true;
    game.options.constants = {{std::string("A"), std::string("1")}};
    gdw::Output good = gdw::Write(game);
    const gdw::ChunkInfo* c = good.layout.Find("OPTN");
    GameDataSpan span{good.bytes.data(), good.bytes.size()};
    const uint8_t* p = good.bytes.data() + c->payload;
    Options_Reset();
    // A payload of 64 bytes ends right after the constant count, so the first pair starts at
    // offset 64. Cutting at 63 bites into the count, and 64 has the count but not its pair.
    EXPECT_EQ(Options_Load(p, 63, span), OPTIONS_DAMAGED);  // cut before the count
    EXPECT_EQ(Options_Load(p, 64, span), OPTIONS_DAMAGED);  // the pair is missing
    gdw::Bytes badText = good.bytes;
    uint32_t far = uint32_t(badText.size() + 100);
    // Overwrites the first 4-byte field of the pair with a position 100 bytes past the file's end.
    memcpy(badText.data() + c->payload + 64, &far, 4);
    EXPECT_EQ(Options_Load(badText.data() + c->payload, c->size, GameDataSpan{badText.data(), badText.size()}),
              OPTIONS_DAMAGED);
    // None of the three failed loads leaves a constant behind.
    EXPECT_EQ(Options_GetConstantCount(), 0);
}

TEST_F(Options, MacSectionOfOptionsIni)
{
    IniFile ini;
    ini.LoadFromText(
        "[Mac]\nDisplayName=\"The Game\"\nCopyright=\"(c) Us\"\nMajorVersion=1\nMinorVersion=2\nBuildVersion=3\n"
        "OrientPortrait=0\nTrace=1\nDebug=0\n");
    g_DebugMode = true;  // -debug on the command line
    Options_ReadMacSection(&ini);
    EXPECT_STREQ(Options_GetDisplayName(), "The Game");
    EXPECT_STREQ(Options_GetCopyright(), "(c) Us");
    int major, minor, build;
    Options_GetVersion(&major, &minor, &build);
    // Packs the three numbers into one check: 1*100 + 2*10 + 3 = 123.
    EXPECT_EQ(major * 100 + minor * 10 + build, 123);
    // Only OrientPortrait=0 is given, and the test ties it to orientation 2. Orientations 0, 1 and
    // 3 have no key and count as allowed.
    EXPECT_TRUE(Options_GetOrientation(0));  // missing: allowed
    EXPECT_TRUE(Options_GetOrientation(1));
    EXPECT_FALSE(Options_GetOrientation(2));
    EXPECT_TRUE(Options_GetOrientation(3));
    EXPECT_TRUE(g_TraceMode);
    EXPECT_FALSE(g_DebugMode);  // Debug=0 wins over -debug

    // A second read with fewer keys shows which values a missing key leaves alone (Debug) and
    // which it resets (orientation 2 is allowed again).
    IniFile without;
    without.LoadFromText("[Mac]\nTrace=0\n");
    g_DebugMode = true;
    Options_ReadMacSection(&without);
    EXPECT_TRUE(g_DebugMode);  // no Debug key: left as it was
    EXPECT_FALSE(g_TraceMode);
    EXPECT_TRUE(Options_GetOrientation(2));
}

}  // namespace
