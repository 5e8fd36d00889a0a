// The platform set-up object: its globals and platform object, the shader
// flags, the Steam achievements and statistics read once the statistics are
// ready followed by a progress load from the cloud, and screenshots on F12
// or on a Steam request.

#include <filesystem>

#include "Files/Function/builtin_test_support.h"
#include "Files/Steam/Steam_Layer.h"
#include "Files/Steam/Steam_Main.h"
#include "start_test_support.h"
#include "support/OffscreenGL.h"
#include "support/SteamStandIn.h"

namespace {

using namespace StartTest;
using RunnerTest::SteamStandIn;

// Starts the game under a harness, with or without an offscreen GL context and with or without the
// Steam layer, and checks what the platform set-up instance leaves behind: globals, tables, shader
// flags and loaded progress. Progress loads once in Create from the local file. With Steam, the
// step that delivers the user statistics fills the player statistics and silver set, then replaces
// the progress with the cloud file, and later steps read neither again. Screenshots are saved
// under the save directory, named by the harness's local date, on a held F12 without Steam or on a
// Steam request, which also passes the file to Steam.
constexpr int kPlatformSetup = 0;
constexpr int kMacPlatform = 4;
constexpr int kF12 = 123;

// Compares value kinds as decimal text, so a mismatch prints both kind numbers in the failure
// message.
std::string Kind(const RValue& v) { return std::to_string(RValue_Kind(v)); }

TEST(SetupPlatform, CreateMakesTheMacPlatformObjectAndTheTablesAndLoadsOnce)
{
    // Runs the same checks with a GL context (true) and without one (false); only the shader
    // results differ between the two passes.
    for (bool gl : {true, false}) {
        std::unique_ptr<GLTest::OffscreenGL> context;
        if (gl) {
            context = std::make_unique<GLTest::OffscreenGL>(64, 64);
            ASSERT_TRUE(context->Ok()) << context->Error();
        }
        // A fresh game each pass, so nothing from the GL pass carries into the pass without GL.
        CorvaneStart game(false);
        // Set before Start so Create sees it: gStartDay below is 5 for this Friday, so the day
        // count starts at 0 on Sunday.
        game.h.SetDate(2017, 2, 3, 9, 5, 7);  // a Friday
        ASSERT_TRUE(game.h.Start()) << game.h.Console();
        const std::vector<CInstance*> platform = game.h.InstancesOf(kMacPlatform);
        ASSERT_EQ(platform.size(), 1u);
        EXPECT_DOUBLE_EQ(Global(GameVar::gPlatObj).Real(), platform[0]->i_id);
        EXPECT_FLOAT_EQ(platform[0]->i_x, -1280) << "made where the set-up instance went, off the room";
        EXPECT_FLOAT_EQ(platform[0]->i_y, -720);
        // None of objects 1, 2 or 3 gets an instance; only the object at kMacPlatform is created.
        for (int other : {1, 2, 3}) EXPECT_TRUE(game.h.InstancesOf(other).empty()) << other;
        EXPECT_DOUBLE_EQ(Global(GameVar::gConsole).Real(), 0);

        // The wave shader is never used here, even where it compiles.
        EXPECT_DOUBLE_EQ(Global(GameVar::sWave).Real(), 0) << gl;
        // sGray is 1 only when a GL context lets its shader compile; without one it stays 0 and
        // the start still succeeds.
        EXPECT_DOUBLE_EQ(Global(GameVar::sGray).Real(), gl ? 1 : 0) << gl;
        if (gl) {
            EXPECT_EQ(CallReal("shader_is_compiled", {5}), 1);
        }

        EXPECT_DOUBLE_EQ(Global(GameVar::gStartDay).Real(), 5);
        EXPECT_DOUBLE_EQ(Global(GameVar::gRumbleStrength).Real(), 0.6);
        // Both IDs at -1 mean no console save or load request is outstanding.
        EXPECT_DOUBLE_EQ(Global(GameVar::gSaveID).Real(), -1);
        EXPECT_DOUBLE_EQ(Global(GameVar::gLoadID).Real(), -1);
        // Stays 0 without Steam; in the Steam tests it turns 1 only on the step that receives the
        // statistics.
        EXPECT_DOUBLE_EQ(Global(GameVar::gSteamAPI).Real(), 0);
        EXPECT_DOUBLE_EQ(Global(GameVar::gUseLocalData).Real(), 1);
        // The load buffer already exists at start, with size 1.
        EXPECT_EQ(CallReal("buffer_get_size", {Arg(*Global(GameVar::gLoadBuff).Get())}), 1);
        // The host account starts as a null pointer, as does entry 7, the last of the eight
        // controller account entries.
        EXPECT_EQ(Kind(*Global(GameVar::gHostAccount).Get()), Kind(RValue_MakePtr(nullptr)));
        EXPECT_EQ(RowLength(GameVar::controller_accounts), 8);
        EXPECT_EQ(Kind(Global(GameVar::controller_accounts).Read(7)), Kind(RValue_MakePtr(nullptr)));
        // Each of the four player slots starts with the first two unlock flags set, a row of 18
        // statistics, ten zero world kill counts and an empty name.
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(Row(GameVar::a_can_unlock, slot, 10), "1,1,0,0,0,0,0,0,0,0") << slot;
            EXPECT_EQ(RowLength(GameVar::a_player_stats, slot), 18) << slot;
            EXPECT_EQ(Row(GameVar::a_world_kills, slot, 10), "0,0,0,0,0,0,0,0,0,0") << slot;
            EXPECT_EQ(Text(Global(GameVar::a_player_names).Read(slot)), "") << slot;
        }
        EXPECT_EQ(RowLength(GameVar::a_player_stats, 4), 0) << "four slots";
        EXPECT_EQ(Row(GameVar::silverAchievementSet, 0, 10), "0,0,0,0,0,0,0,0,0,0");

        // The first load ran in Create (no file: the defaults), and only then.
        CInstance* self = game.h.InstancesOf(kPlatformSetup).at(0);
        EXPECT_DOUBLE_EQ(CGameCode::Slot(self, GameVar::gLoaded).Real(), 1);
        // With no progress file the first load gives the defaults: six characters on, four off.
        EXPECT_EQ(Row(GameVar::ChrDATA, 0, 10), "1,1,1,1,1,1,0,0,0,0");
        // Written after start with every character on; if any later step loaded it, ChrDATA would
        // change, so an unchanged row shows there is no reload without Steam.
        game.Save("progress.ini", "[CH]\r\ndata=\"1111111111\"\r\n");
        game.h.Tick(3);
        EXPECT_EQ(Row(GameVar::ChrDATA, 0, 10), "1,1,1,1,1,1,0,0,0,0") << "no load without Steam";
    }
}

// The game with the Steam stand-in (app id 480), the cloud on for the
// account and the game, and a local progress file of all characters.
class SetupSteam : public testing::Test {
protected:
    // The app id must be set before h.Start for Steam to be initialised afterwards, and
    // progress.ini is written first so the first load turns all ten characters on. The cloud is
    // then enabled for the game (first argument) and the account (second), in the order the off
    // cases below use.
    void Start(bool gl = false)
    {
        // Made before the game starts; only the screenshot test passes true.
        if (gl) {
            context = std::make_unique<GLTest::OffscreenGL>(64, 64);
            ASSERT_TRUE(context->Ok()) << context->Error();
        }
        game = std::make_unique<CorvaneStart>(false);
        game->h.game.header.steamAppId = 480;
        game->Save("progress.ini", "[CH]\r\ndata=\"1111111111\"\r\n");
        ASSERT_TRUE(game->h.Start()) << game->h.Console();
        ASSERT_TRUE(Steam_IsInitialised()) << game->h.Console();
        steam->SetCloudEnabled(true, true);
    }
    // The statistics arrive at the next step.
    void StatsArrive()
    {
        // Zero-initialised, with gameId matching app id 480 and a success result.
        UserStatsReceived_t received{};
        received.gameId = 480;
        received.result = kSteamResultOK;
        // Queued now and delivered during the next Tick; every caller ticks once after this and
        // checks the results of that same step.
        steam->QueueCallback(UserStatsReceived_t::kCallbackId, &received, int(sizeof received));
    }
    // Replaces the cloud copy of progress.ini; an empty text leaves a cloud file with nothing
    // usable in it.
    void Cloud(const std::string& text) { steam->SetCloudFile("progress.ini", text.data(), int(text.size())); }

    // Declared first, so it is destroyed last: game, declared last, goes first and shuts Steam
    // down, and the GL context also outlives the game.
    SteamStandIn steam{SteamStandIn::Place::BesideExecutable};
    std::unique_ptr<GLTest::OffscreenGL> context;
    std::unique_ptr<CorvaneStart> game;  // goes first: Steam shuts down while its library is there
};

TEST_F(SetupSteam, ReadyStatisticsAreReadOnceAndTheCloudProgressReplacesTheLocal)
{
    Start();
    // The cloud text keeps only the first character on and sets pack 2's first counter to 4, so a
    // cloud load is easy to tell from the all-on local file.
    Cloud("[CH]\r\ndata=\"1000000000\"\r\n[L2]\r\n0=\"4\"\r\n");
    // Three steps without statistics bring no Steam reads and no cloud load.
    game->h.Tick(3);
    EXPECT_DOUBLE_EQ(Global(GameVar::gSteamAPI).Real(), 0) << "until the statistics arrive";
    EXPECT_EQ(Row(GameVar::ChrDATA, 0, 10), "1,1,1,1,1,1,1,1,1,1");

    ISteamUserStats* stats = Steam_UserStats();
    ASSERT_NE(stats, nullptr);
    // Set before the statistics arrive so the single read sees them; silver_level_0 is set too,
    // yet entry 0 of the silver set stays 0 below.
    for (const char* name : {"found_gary", "lost_gary", "unlock_turtle", "unlock_flamingo", "silver_level_3",
                             "silver_level_9", "silver_level_0"})
        stats->SetAchievement(name);
    // The day statistics land at entries 6 (Sunday), 7 (Monday) and 12 (Saturday) of slot 0,
    // games_played at 13 and bullet_distance at 17.
    for (auto [name, value] : {std::pair{"Sunday", 2}, std::pair{"Monday", 4}, std::pair{"Saturday", 6},
                               std::pair{"games_played", 31}, std::pair{"bullet_distance", 900}})
        stats->SetStat(name, int32_t(value));
    StatsArrive();
    game->h.Tick();
    EXPECT_DOUBLE_EQ(Global(GameVar::gSteamAPI).Real(), 1);
    // Entries 0 and 1 follow the found and lost Gary achievements; entries 3 and 5 are 1 here as
    // in the other slots, which get no Steam data.
    EXPECT_EQ(Row(GameVar::a_player_stats, 0, 18), "1,1,0,1,0,1,2,4,0,0,0,0,6,31,0,0,0,900");
    for (int slot = 1; slot < 4; ++slot)
        EXPECT_EQ(Row(GameVar::a_player_stats, slot, 18), "0,0,0,1,0,1,0,0,0,0,0,0,0,0,0,0,0,0") << slot;
    // silver_level_3 and silver_level_9 set entries 3 and 9.
    EXPECT_EQ(Row(GameVar::silverAchievementSet, 0, 10), "0,0,0,1,0,0,0,0,0,1");
    // User event 0 ran after user event 1 in the same step: from the cloud.
    EXPECT_EQ(Row(GameVar::ChrDATA, 0, 10), "1,0,0,0,0,0,0,0,0,0");
    // Pack 2's counters come from the cloud's [L2] section: 4, then 0 for the rest.
    EXPECT_EQ(Row(GameVar::LvlDATA, 2, 3), "4,0,0");

    // A new cloud file and a changed statistic after the read; neither reaches the game in three
    // more steps.
    Cloud("[CH]\r\ndata=\"1100000000\"\r\n");
    stats->SetStat("Monday", int32_t(5));
    game->h.Tick(3);
    EXPECT_EQ(Row(GameVar::ChrDATA, 0, 10), "1,0,0,0,0,0,0,0,0,0") << "read once";
    // Monday stays 4, not the 5 set after the read.
    EXPECT_EQ(Text(Global(GameVar::a_player_stats).Read(0, 7)), "4");
}

TEST_F(SetupSteam, LostGaryCountsOnlyWithFoundGary)
{
    Start();
    // lost_gary without found_gary leaves both entries 0.
    Steam_UserStats()->SetAchievement("lost_gary");
    StatsArrive();
    game->h.Tick();
    EXPECT_EQ(Row(GameVar::a_player_stats, 0, 2), "0,0");
}

TEST_F(SetupSteam, WithoutCloudProgressTheLoadedProgressStays)
{
    // Each case says whether a cloud file is written and whether the cloud is on for the account
    // and for the game.
    struct Case {
        const char* name;
        bool file;
        bool account, app;
    };
    const Case cases[] = {
        {"no cloud file", false, true, true},
        {"an empty cloud file", true, true, true},
        {"the cloud off for the account", true, false, true},
        {"the cloud off for the game", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        if (c.file) Cloud("");
        // For the cloud-off cases the cloud holds a valid one-character document and the local
        // file is rewritten after start with three characters on, so the row shows which source
        // the statistics step read.
        if (!c.account || !c.app) {
            Cloud("[CH]\r\ndata=\"1000000000\"\r\n");
            // Game first, account second, as in Start.
            steam->SetCloudEnabled(c.app, c.account);
            game->Save("progress.ini", "[CH]\r\ndata=\"1110000000\"\r\n");
        }
        StatsArrive();
        game->h.Tick();
        EXPECT_DOUBLE_EQ(Global(GameVar::gSteamAPI).Real(), 1);
        // The cloud off: the local file again; no usable cloud text: what
        // was loaded stays.
        EXPECT_EQ(Row(GameVar::ChrDATA, 0, 10), c.account && c.app ? "1,1,1,1,1,1,1,1,1,1" : "1,1,1,0,0,0,0,0,0,0");
        // Destroys the game, shutting Steam down, before the next case's Start builds a new one;
        // the cloud file is then emptied so the next case starts from blank cloud text.
        game.reset();
        Cloud("");
    }
}

TEST_F(SetupSteam, ScreenshotsAreTakenOnRequestAndF12IsLeftToSteam)
{
    Start(true);
    // The date only names the file, so setting it after Start is enough.
    game->h.SetDate(2017, 2, 3, 9, 5, 7);
    StatsArrive();
    game->h.Tick();
    ASSERT_DOUBLE_EQ(Global(GameVar::gSteamAPI).Real(), 1);
    // Press, hold for a step, release: with Steam running, F12 leaves no Screenshots directory at
    // all.
    game->h.KeyDown(kF12);
    game->h.Tick();
    game->h.KeyUp(kF12);
    game->h.Tick();
    EXPECT_FALSE(game->Exists("Screenshots")) << "F12 takes no screenshot of the game's own";

    // Cleared so the log checked below holds only the calls made while handling the request.
    steam->ClearCallLog();
    ScreenshotRequested_t request{};
    // An empty request, delivered on the next Tick, makes the game save the frame itself and pass
    // it to Steam.
    steam->QueueCallback(ScreenshotRequested_t::kCallbackId, &request, int(sizeof request));
    game->h.Tick();
    EXPECT_TRUE(game->Exists("Screenshots/2017_2_3_9_5_7.png"));
    const std::string calls = steam->CallLog();
    // The logged call begins with the full path under the save directory; the argument after it is
    // not checked.
    const std::string want = "AddScreenshotToLibrary(" + game->h.SaveDir() + "/Screenshots/2017_2_3_9_5_7.png, ";
    EXPECT_NE(calls.find(want), std::string::npos) << calls;
    // The call ends with the window width and height as its last two arguments.
    const std::string size = ", " + std::to_string(int(CallReal("window_get_width"))) + ", " +
                             std::to_string(int(CallReal("window_get_height"))) + ")";
    EXPECT_NE(calls.find(size), std::string::npos) << calls;
    // Two more steps add no file: the request is handled once.
    game->h.Tick(2);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(game->h.SaveDir() + "/Screenshots"),
                            std::filesystem::directory_iterator{}),
              1)
        << "one request, one screenshot";
}

TEST(SetupScreenshot, F12WithoutSteamSavesTheFrameNamedByTheLocalTime)
{
    GLTest::OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << gl.Error();
    CorvaneStart game(false);
    // The name uses year, month, day, hour, minute and second without zero padding, as in
    // 2017_2_3_9_5_7.
    game.h.SetDate(2017, 2, 3, 9, 5, 7);
    ASSERT_TRUE(game.h.Start()) << game.h.Console();
    // Two steps without the key make no Screenshots directory.
    game.h.Tick(2);
    EXPECT_FALSE(game.Exists("Screenshots"));
    game.h.KeyDown(kF12);
    game.h.Tick();
    game.h.Tick();  // held, not pressed again
    game.h.KeyUp(kF12);
    const std::string png = game.Saved("Screenshots/2017_2_3_9_5_7.png");
    // A PNG starts with an eight-byte signature whose bytes 1 to 3 read "PNG".
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // One file although the key was down for two steps: only the press takes a shot.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(game.h.SaveDir() + "/Screenshots"),
                            std::filesystem::directory_iterator{}),
              1);

    // Two more within the same second: each takes the next number, and the
    // first keeps its picture.
    for (const char* next : {"Screenshots/2017_2_3_9_5_7_2.png", "Screenshots/2017_2_3_9_5_7_3.png"}) {
        // Each press and release takes one shot; within the same second the names gain _2, then
        // _3.
        game.h.KeyDown(kF12);
        game.h.Tick();
        game.h.KeyUp(kF12);
        game.h.Tick();
        EXPECT_TRUE(game.Exists(next)) << next;
    }
    // The first file's bytes are unchanged, so no later shot overwrote it.
    EXPECT_EQ(game.Saved("Screenshots/2017_2_3_9_5_7.png"), png);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(game.h.SaveDir() + "/Screenshots"),
                            std::filesystem::directory_iterator{}),
              3);

    // A new time gives a fresh name with no suffix; month 12 and day 31 keep their two digits.
    game.h.SetDate(2017, 12, 31, 23, 59, 0);
    game.h.KeyDown(kF12);
    game.h.Tick();
    EXPECT_TRUE(game.Exists("Screenshots/2017_12_31_23_59_0.png"));
}

}  // namespace
