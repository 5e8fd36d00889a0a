// WINDOW_CONTROLS on the real game: the progress written at the end of the
// match rooms (local file or Steam cloud), the awards at the start of the
// room after a match, the victory room's shake, the debug keys and the
// settings saved at game end.

#include <string>
#include <vector>

#include "Files/IO/IO_Async.h"
#include "Files/Steam/Steam_Client.h"
#include "Files/Support/DS_Map.h"
#include "support/SteamStandIn.h"
#include "tests/game/setup/setup_test_support.h"

namespace {

using SetupTest::Global;
using SetupTest::SaveFile;
using SetupTest::Var;

class WindowControls : public testing::Test {
protected:
    // The game started (with the Steam stand-in when asked), the console and
    // clock fake in place, the bookkeeping object found.
    void Start(bool steam = false)
    {
        RunTest::UseLinkedGame(h);
        if (steam) {
            m_steam = std::make_unique<RunnerTest::SteamStandIn>(RunnerTest::SteamStandIn::Place::BesideExecutable);
            h.game.header.steamAppId = 480;
        }
        ASSERT_TRUE(h.Start()) << h.Console();
        ConsoleFake::Install(false);
        SetupTest::SeedStartGlobals();
        if (steam) {
            ASSERT_TRUE(m_steam->Loaded()) << h.Console();
            UserStatsReceived_t received{};
            received.gameId = 480;
            received.result = kSteamResultOK;
            (*m_steam)->QueueCallback(UserStatsReceived_t::kCallbackId, &received, int(sizeof received));
            h.Tick();
            (*m_steam)->ClearCallLog();
        }
        ASSERT_EQ(h.InstancesOf(25).size(), 1u);
        SeedProgress();
    }

    // Progress globals as a played game leaves them: whole counters, one
    // character marks.
    void SeedProgress()
    {
        for (int n = 0; n < 10; ++n) {
            for (int k = 0; k < 3; ++k) Global(GameVar::LvlDATA).Write(n, k) = double(n * 10 + k);
            for (int k = 0; k < 24; ++k) Global(GameVar::LvlCOMP1).Write(n, k) = std::to_string((n + k) % 10).c_str();
            for (int k = 0; k < 4; ++k) Global(GameVar::LvlCOMP2).Write(n, k) = k == n % 4 ? "1" : "0";
            Global(GameVar::ChrDATA).Write(n) = n < 6 ? "1" : "0";
            Global(GameVar::localCanUnlock).Write(n) = n < 3 ? "1" : "0";
            Global(GameVar::localIsUnlocked).Write(n) = n < 2 ? "1" : "0";
        }
    }

    std::vector<std::string> SteamCalls(const std::string& prefix)
    {
        std::vector<std::string> out;
        std::string log = (*m_steam)->CallLog();
        for (size_t at = 0; at < log.size();) {
            size_t end = log.find('\n', at);
            std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
            at = end == std::string::npos ? log.size() : end + 1;
        }
        return out;
    }

    // The one bookkeeping instance (persistent: found anew after a room change).
    CInstance* WC() const
    {
        std::vector<CInstance*> found = h.InstancesOf(25);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? nullptr : found[0];
    }

    RunTest::RunHarness h;
    std::unique_ptr<RunnerTest::SteamStandIn> m_steam;
};

TEST_F(WindowControls, TheEndsOfTheMatchRoomsWriteTheProgressFile)
{
    Start();
    SetupTest::RemoveSaveFile("progress.ini");
    SetupTest::GoTo(h, 6);
    EXPECT_EQ(SaveFile("progress.ini"), "<missing>") << "entering room 6 writes nothing";
    SetupTest::GoTo(h, 7);
    const std::string written = SaveFile("progress.ini");
    ASSERT_NE(written, "<missing>") << h.Console();
    const std::string lines = SetupTest::WithoutReturns(written);
    for (const char* line : {"[L3]\n0=\"30\"\n1=\"31\"\n2=\"32\"\ndata1=\"345678901234567890123456\"\ndata2=\"0001\"\n",
                             "[CH]\ndata=\"1111110000\"\n", "[WD]\ndata=\"1110000000\"\n",
                             "[W2]\ndata=\"1100000000\"\n"})
        EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;

    // The end of room 7 writes it again; the same globals give the same bytes.
    SetupTest::RemoveSaveFile("progress.ini");
    SetupTest::GoTo(h, 2);
    EXPECT_EQ(SaveFile("progress.ini"), written);
    SetupTest::RemoveSaveFile("progress.ini");
    SetupTest::GoTo(h, 3);
    EXPECT_EQ(SaveFile("progress.ini"), "<missing>") << "other rooms write nothing";
}

TEST_F(WindowControls, OnTheConsolePlatformTheProgressIsNotWritten)
{
    Start();
    ConsoleFake::Install(true);
    SetupTest::RemoveSaveFile("progress.ini");
    SetupTest::Raise(WC(), 7, 10);
    EXPECT_EQ(SaveFile("progress.ini"), "<missing>");
    EXPECT_EQ(Var(WC(), GameVar::save).Real(), 0);
}

TEST_F(WindowControls, WithTheSteamCloudTheProgressGoesToTheCloudOnly)
{
    Start(true);
    Global(GameVar::gSteamAPI) = 1;
    (*m_steam)->SetCloudEnabled(true, true);
    SetupTest::RemoveSaveFile("progress.ini");
    // A local file that the cloud path must neither read nor touch.
    char path[4096];
    LoadSave_MapToSaveArea(path, sizeof path, "progress.ini");
    { std::ofstream(path) << "[CH]\ndata=\"0000000000\"\n"; }
    const std::string local = SaveFile("progress.ini");

    SetupTest::Raise(WC(), 7, 10);
    EXPECT_EQ(SaveFile("progress.ini"), local);
    const int size = (*m_steam)->CloudFileSize("progress.ini");
    ASSERT_GT(size, 0) << h.Console();
    std::string cloud(static_cast<const char*>((*m_steam)->CloudFileData("progress.ini")), size_t(size));
    EXPECT_NE(SetupTest::WithoutReturns(cloud).find("[CH]\ndata=\"1111110000\"\n"), std::string::npos) << cloud;
    EXPECT_EQ(cloud.find("0000000000"), std::string::npos) << "the local text was not the one opened";

    // With the cloud off for the account the local file is the store again;
    // the same globals give the same document: the cloud got all of it.
    (*m_steam)->SetCloudEnabled(true, false);
    SetupTest::RemoveSaveFile("progress.ini");
    SetupTest::Raise(WC(), 7, 10);
    EXPECT_EQ(SaveFile("progress.ini"), cloud);
}

// The evaluation at the start of room 7 over the clock, the start day, the
// completion marks and the weekday counters.
TEST_F(WindowControls, TheRoomAfterAMatchAwardsByTheRules)
{
    struct Case {
        const char* name;
        bool steamApi;
        double startDay, weekday, hour;
        int silverWorlds;  // worlds 1.. with every level done
        int goldWorlds;    // of those, the worlds with every level at 9
        int partLevels, partDone;  // the next world: its level count and the levels done there
        bool otherDaysPlayed;      // every weekday counter but today's already 1
        std::vector<std::string> achievements;
        const char* day;
    };
    // 8 whole worlds and 991 of 1000 levels make a silver percentage of
    // 99.9 within the runtime's epsilon: not above it.
    const Case cases[] = {
        {"nothing done", true, 3, 3, 12, 0, 0, 24, 0, false, {}, "Wednesday"},
        {"silver of exactly 99.9", true, 3, 3, 12, 8, 8, 1000, 991, false, {}, "Wednesday"},
        {"silver without gold", true, 3, 3, 12, 9, 8, 24, 0, false, {"silver_all"}, "Wednesday"},
        {"silver and gold", true, 3, 3, 12, 9, 9, 24, 0, false, {"silver_all", "gold_all"}, "Wednesday"},
        {"until Saturday from Friday", true, 5, 6, 10, 0, 0, 24, 0, false, {"until_saturday"}, "Saturday"},
        {"until Saturday from Monday", true, 1, 6, 10, 0, 0, 24, 0, false, {"until_saturday"}, "Saturday"},
        {"until Saturday started on Saturday", true, 6, 6, 10, 0, 0, 24, 0, false, {}, "Saturday"},
        {"reaching Sunday", true, 5, 0, 10, 0, 0, 24, 0, false, {}, "Sunday"},
        {"Friday 16:00", true, 2, 5, 16, 0, 0, 24, 0, false, {"keldan_night"}, "Friday"},
        {"Friday 15:59", true, 2, 5, 15, 0, 0, 24, 0, false, {}, "Friday"},
        {"Thursday 20:00", true, 2, 4, 20, 0, 0, 24, 0, false, {}, "Thursday"},
        {"every day with this game", true, 3, 3, 12, 0, 0, 24, 0, true, {"every_day"}, "Wednesday"},
        {"without Steam", false, 5, 6, 16, 9, 9, 24, 0, true, {}, "Saturday"},
    };
    Start(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupTest::GoTo(h, 2);
        (*m_steam)->ClearCallLog();
        ConsoleFake::S().weekday = c.weekday;
        ConsoleFake::S().hour = c.hour;
        Global(GameVar::gSteamAPI) = c.steamApi ? 1 : 0;
        Global(GameVar::gConsole) = 0;
        Global(GameVar::gStartDay) = c.startDay;
        Global(GameVar::levelPointer) = 0;
        for (int w = 0; w < 10; ++w) {
            const bool part = w == c.silverWorlds + 1;
            const int levels = part ? c.partLevels : 24;
            Global(GameVar::gLevelCountArray).Write(w) = levels;
            for (int k = 0; k < levels; ++k) {
                const char* mark = "0";
                if (w >= 1 && w <= c.silverWorlds) mark = w <= c.goldWorlds ? "9" : "3";
                if (part && k < c.partDone) mark = "9";
                Global(GameVar::LvlCOMP1).Write(w, k) = mark;
            }
        }
        for (int col = 0; col < 14; ++col) Global(GameVar::a_player_stats).Write(0, col) = 0;
        if (c.otherDaysPlayed)
            for (int d = 0; d < 7; ++d)
                if (d != int(c.weekday)) Global(GameVar::a_player_stats).Write(0, 6 + d) = 1;
        Global(GameVar::a_player_stats).Write(0, 13) = 41;

        SetupTest::GoTo(h, 7);
        ASSERT_EQ(SetupTest::CurrentRoom(), 7);
        EXPECT_STREQ(Var(WC(), GameVar::day).Text(), c.day);
        std::vector<std::string> expected;
        for (const std::string& a : c.achievements) expected.push_back("SetAchievement(" + a + ")");
        std::vector<std::string> got = SteamCalls("SetAchievement(");
        // The order of the awards is fixed: silver, gold, until Saturday,
        // Friday night, every day.
        EXPECT_EQ(got, expected);
        if (c.steamApi) {
            EXPECT_EQ(SteamCalls("SetStat("),
                      (std::vector<std::string>{"SetStat(games_played, int 42)",
                                                std::string("SetStat(") + c.day + ", int 1)"}));
        } else {
            EXPECT_TRUE(SteamCalls("SetStat(").empty());
            EXPECT_EQ(RValue_ToReal(&Global(GameVar::a_player_stats).Read(0, 13)), 41) << "no counter grows";
        }
    }
}

TEST_F(WindowControls, TheVictoryRoomShakesAndSettles)
{
    Start();
    SetupTest::GoTo(h, 7);
    Global(GameVar::OPTION_SHAKE) = 1;
    Var(WC(), GameVar::shake_time) = 1;
    Var(WC(), GameVar::shake_count) = 8;
    int shaken = 0;
    for (int step = 1; step <= 12; ++step) {
        Var(WC(), GameVar::amountx1) = 100;  // the shake script sets it on each call
        h.Tick();
        if (Var(WC(), GameVar::amountx1).Real() != 100) ++shaken;
        if (step < 9) {
            EXPECT_EQ(Var(WC(), GameVar::shake_count).Real(), 8 - step) << step;
        }
        EXPECT_EQ(Var(WC(), GameVar::shake_time).Real(), step < 9 ? 1 : 0) << step;
    }
    EXPECT_EQ(shaken, 9);

    // Back to rest one unit a step, whatever the shake left; the view follows.
    Var(WC(), GameVar::xDisplacement) = 3;
    Var(WC(), GameVar::yDisplacement) = -2;
    const double xs[] = {2, 1, 0, 0}, ys[] = {-1, 0, 0, 0};
    for (int step = 0; step < 4; ++step) {
        h.Tick();
        EXPECT_EQ(Var(WC(), GameVar::xDisplacement).Real(), xs[step]) << step;
        EXPECT_EQ(Var(WC(), GameVar::yDisplacement).Real(), ys[step]) << step;
        CGameCode g("test", WC(), WC());
        EXPECT_EQ(g.Builtin(GameVar::view_xview, 0).Real(), xs[step]);
        EXPECT_EQ(g.Builtin(GameVar::view_yview, 0).Real(), ys[step]);
    }

    // With shaking off in the options nothing shakes and the shake waits.
    Global(GameVar::OPTION_SHAKE) = 0;
    Var(WC(), GameVar::shake_time) = 1;
    Var(WC(), GameVar::shake_count) = 8;
    Var(WC(), GameVar::xDisplacement) = 2;
    Var(WC(), GameVar::amountx1) = 100;
    h.Tick(3);
    EXPECT_EQ(Var(WC(), GameVar::amountx1).Real(), 100);
    EXPECT_EQ(Var(WC(), GameVar::shake_time).Real(), 1);
    EXPECT_EQ(Var(WC(), GameVar::shake_count).Real(), 8);
    EXPECT_EQ(Var(WC(), GameVar::xDisplacement).Real(), 0);

    // Outside the victory room the view is left alone.
    SetupTest::GoTo(h, 3);
    Var(WC(), GameVar::xDisplacement) = 5;
    Global(GameVar::OPTION_SHAKE) = 1;
    h.Tick(2);
    EXPECT_EQ(Var(WC(), GameVar::xDisplacement).Real(), 5);
    EXPECT_EQ(Var(WC(), GameVar::shake_time).Real(), 1);
}

TEST_F(WindowControls, DebugKeysOnlyInDevelopmentBuilds)
{
    struct Case {
        double release;
        int key;
        double debug, demo;  // after one press, from 0 and 0
    };
    const Case cases[] = {{0, 122, 1, 0}, {0, 121, 0, 1}, {1, 122, 0, 0}, {1, 121, 0, 0}, {0, 120, 0, 0}};
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "release " << c.release << " key " << c.key);
        Global(GameVar::RELEASE) = c.release;
        Global(GameVar::DEBUG) = 0;
        Global(GameVar::DEMO) = 0;
        h.KeyDown(c.key);
        h.Tick();
        h.KeyUp(c.key);
        h.Tick();
        EXPECT_EQ(Global(GameVar::DEBUG).Real(), c.debug);
        EXPECT_EQ(Global(GameVar::DEMO).Real(), c.demo);
    }
    // A second press flips back.
    Global(GameVar::RELEASE) = 0;
    for (int press = 0; press < 2; ++press) {
        h.KeyDown(122);
        h.Tick();
        h.KeyUp(122);
        h.Tick();
    }
    EXPECT_EQ(Global(GameVar::DEBUG).Real(), 0);
}

TEST_F(WindowControls, TheEndOfTheGameSavesTheSettings)
{
    Start();
    SetupTest::RemoveSaveFile("settings.ini");
    Global(GameVar::OPTION_AUDIO_MASTER) = 40;
    Global(GameVar::OPTION_SCALING) = 2.5;
    SetupTest::Raise(WC(), 7, 3);
    const std::string settings = SetupTest::WithoutReturns(SaveFile("settings.ini"));
    EXPECT_NE(settings.find("Master Volume=\"40\"\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Scaling Mode=\"2.50\"\n"), std::string::npos) << settings;
}

TEST_F(WindowControls, TheSaveResultReleasesTheLockOfItsOwnRequest)
{
    Start();
    Global(GameVar::gSaveID) = 12;
    for (double id : {11.0, 12.0}) {
        Global(GameVar::gSaveLoadLock) = 1;
        int map = DsMap_Create();
        DsMap_AddReal(map, "id", id);
        DsMap_AddReal(map, "status", 0);
        AsyncEvent_PostMap(map, 72);
        h.Tick();
        EXPECT_EQ(Global(GameVar::gSaveLoadLock).Real(), id == 12 ? 0 : 1) << id;
    }
}

}  // namespace
