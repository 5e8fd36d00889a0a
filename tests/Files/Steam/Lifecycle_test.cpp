// Starting and stopping the Steam layer: the app id file, where the library
// is looked for, what happens when the client, an entry point or an
// interface is missing, the per-step pump and teardown.

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "Files/Runner/Runner_CommandLine.h"
#include "tools/gamedata/Writer.h"
#include "steam_test_support.h"

namespace {

using RunnerTest::SteamStandIn;
using Place = SteamStandIn::Place;
using Build = SteamStandIn::Build;
using SteamTest::Count;

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SteamLifecycle : public ValueTest {
protected:
    void SetUp() override
    {
        Code_Function_Free();
        ValueTest::SetUp();
    }
    void TearDown() override
    {
        Steam_ResetState();
        AsyncRequest_FreeAll();
        Ds_FreeAll();
        FileWhitelist_Free(&g_FileWhitelist);
        Code_Function_Free();
        ValueTest::TearDown();
    }
    std::string Log() const { return console.Text(); }

    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};
    RunnerTest::ConsoleCapture console;
};

TEST_F(SteamLifecycle, WithoutAnAppIdNothingIsTouched)
{
    SteamStandIn steam(Place::BesideExecutable);
    SteamAppId = 0;
    Steam_Init();
    Steam_Update();
    Steam_Shutdown();
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_FALSE(steam.Loaded());
    EXPECT_EQ(FileText(steam.exeDir + "/steam_appid.txt"), "<missing>");

    // No attempt was made: an id that arrives later still starts Steam.
    SteamAppId = 480;
    Steam_Init();
    EXPECT_TRUE(Steam_IsInitialised());
}

TEST_F(SteamLifecycle, HeaderAppIdWritesTheFileAndStartsEveryService)
{
    SteamStandIn steam(Place::BesideExecutable);
    SteamAppId = 480;
    Steam_Init();
    ASSERT_TRUE(Steam_IsInitialised()) << Log();
    std::string file = steam.exeDir + "/steam_appid.txt";
    EXPECT_EQ(FileText(file), "480");
    EXPECT_EQ(Log(),
              "steamfile:" + file +
                  "\n"
                  "Steam_Init\n"
                  "Steam - SteamAPI_InitSafe\n"
                  "Steam - SteamClient()->SetWarningMessageHook()\n"
                  "Steam - Steam_UserStats_Init()\n"
                  "Steam - Steam_RemoteStorage_Init()\n"
                  "Steam - Steam_Screenshots_Init()\n"
                  "Steam - Steam_Friends_Init()\n"
                  "Steam - Steam_UGC_Init()\n"
                  "Logged in steam user id 76561197972611406\n"
                  "Found 0 subscribed items\n"
                  "g_bSteamInitialised being set to trueSteam_Init\n"
                  "LoadSteamLib and _steamInit both ok\n");
    // The callbacks of every service are registered with the client.
    for (int id : {331, 2302, 1101, 1102, 1103, 1321, 1322, 3405})
        EXPECT_EQ(steam->RegisteredCallbacks(id), 1) << id;
    std::string calls = steam->CallLog();
    EXPECT_NE(calls.find("RequestCurrentStats()"), std::string::npos);
    EXPECT_NE(calls.find("HookScreenshots(1)"), std::string::npos);
    EXPECT_EQ(calls.find("SteamAPI_Init()"), std::string::npos);  // resolved, never called

    console.Clear();
    Steam_Init();
    EXPECT_EQ(Log(), "Steam already initialised\n");
}

TEST_F(SteamLifecycle, TheApplicationIdStartsSteamWithoutTheFile)
{
    SteamStandIn steam(Place::BesideExecutable);
    MacAppSteamInit("480");
    EXPECT_EQ(Log().substr(0, 59), "MacAppSteamInit 480\nSteam being initialised with appId 480\n");
    EXPECT_TRUE(Steam_IsInitialised());
    EXPECT_EQ(FileText(steam.exeDir + "/steam_appid.txt"), "<missing>");
    EXPECT_EQ(Log().find("steamfile:"), std::string::npos);

    // The built-in registration comes later and only logs.
    console.Clear();
    SteamAppId = 480;
    InitSteamFunctions();
    EXPECT_EQ(Log(), "Steam already initialised\n");
}

TEST_F(SteamLifecycle, ApplicationIdsThatReadAsZeroDoNothing)
{
    SteamStandIn steam(Place::BesideExecutable);
    for (const char* text : {"0", "", "abc", "  +0x12", static_cast<const char*>(nullptr)}) {
        console.Clear();
        MacAppSteamInit(text);
        EXPECT_EQ(Log(), "MacAppSteamInit 0\n") << (text ? text : "null");
        EXPECT_EQ(SteamAppId, 0);
    }
    EXPECT_FALSE(steam.Loaded());
    // Blanks and a sign as atoi reads them; the rest of the text is ignored.
    console.Clear();
    MacAppSteamInit("  480abc");
    EXPECT_EQ(Log().substr(0, 20), "MacAppSteamInit 480\n");
    EXPECT_EQ(SteamAppId, -480);
}

// A negative id (from the game data's header) is logged as its absolute
// value, the most negative one included, which has no positive int32.
TEST_F(SteamLifecycle, ANegativeAppIdIsLoggedAsItsAbsoluteValue)
{
    struct Case {
        int32_t id;
        const char* line;
    };
    const Case cases[] = {{-480, "Steam being initialised with appId 480\n"},
                          {-1, "Steam being initialised with appId 1\n"},
                          {INT32_MIN, "Steam being initialised with appId 2147483648\n"},
                          {INT32_MIN + 1, "Steam being initialised with appId 2147483647\n"}};
    for (const Case& c : cases) {
        SteamStandIn steam(Place::Nowhere);
        console.Clear();
        SteamAppId = c.id;
        Steam_Init();
        EXPECT_EQ(Log().rfind(c.line, 0), 0u) << c.id << "\n" << Log();
        EXPECT_EQ(FileText(steam.exeDir + "/steam_appid.txt"), "<missing>") << c.id;
        Steam_ResetState();
    }
}

TEST_F(SteamLifecycle, TheLibraryBesideTheGameDataIsTheSecondChoice)
{
    SteamStandIn steam(Place::BesideGameData);
    SteamAppId = -480;
    Steam_Init();
    EXPECT_TRUE(Steam_IsInitialised()) << Log();
    EXPECT_EQ(Count(Log(), "Error: Failed to load libsteam_api.so from  " + steam.exeDir + "/libsteam_api.so\n"), 1);
    EXPECT_TRUE(steam.Loaded());
}

TEST_F(SteamLifecycle, WithoutTheLibraryTheGameRunsWithoutSteam)
{
    SteamStandIn steam(Place::Nowhere);
    SteamAppId = -480;
    Steam_Init();
    EXPECT_FALSE(Steam_IsInitialised());
    std::string log = Log();
    EXPECT_NE(log.find("Error: Failed to load libsteam_api.so from  " + steam.exeDir + "/libsteam_api.so\n"),
              std::string::npos);
    EXPECT_NE(log.find("Error: Failed to load libsteam_api.so: "), std::string::npos);
    EXPECT_NE(log.find("Failed LoadSteamLib() call: Error loading libsteam_api.so\n"
                       "SteamInit failed: Error loading libsteam_api.so\n"),
              std::string::npos);

    console.Clear();
    Steam_Init();
    EXPECT_EQ(Log(), "Steam already initialised\n");
}

TEST_F(SteamLifecycle, BeforeTheGameDataIsKnownOnlyTheExecutableFolderIsTried)
{
    SteamStandIn steam(Place::Nowhere);
    char* kept = GamePath;
    GamePath = nullptr;
    SteamAppId = -480;
    Steam_Init();
    GamePath = kept;
    EXPECT_FALSE(Steam_IsInitialised());
    // The loader's reason names the one path tried.
    std::string reason = "Error: Failed to load libsteam_api.so: " + steam.exeDir + "/libsteam_api.so";
    EXPECT_NE(Log().find(reason), std::string::npos) << Log();
}

TEST_F(SteamLifecycle, AClientThatIsNotRunningLeavesSteamOff)
{
    SteamStandIn steam(Place::BesideExecutable, "initsafe=0");
    SteamAppId = 480;
    InitSteamFunctions();
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_NE(Log().find("Steam - SteamAPI_InitSafe\nSteamAPI_InitSafe() failed\nSteam_Init\n"
                         "SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(steam->CallLog(), std::string("SteamAPI_InitSafe()\n"));
}

// A library without the start entry point or without the client object is
// never called through the missing pointer: start-up fails cleanly.
TEST_F(SteamLifecycle, AMissingStartEntryPointOrClientFailsTheStart)
{
    struct Case {
        Build build;
        const char* settings;
        const char* missing;  // the entry point the loader reports, or null
    } cases[] = {
        {Build::WithoutInitSafe, "", "SteamAPI_InitSafe"},
        {Build::WithoutClient, "", "SteamClient"},
        {Build::Full, "client=0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing ? c.missing : c.settings);
        Steam_ResetState();
        console.Clear();
        SteamStandIn steam(Place::BesideExecutable, c.settings, c.build);
        SteamAppId = -480;
        Steam_Init();
        EXPECT_FALSE(Steam_IsInitialised());
        if (c.missing) {
            EXPECT_NE(Log().find(std::string("ERROR: Failed to find function ") + c.missing + " :error "),
                      std::string::npos);
        }
        EXPECT_NE(Log().find("SteamInit failed: "), std::string::npos);
        EXPECT_EQ(SteamInterfaces, nullptr);
        if (c.build != Build::WithoutInitSafe) {
            // The client was started: it is stopped again.
            EXPECT_NE(std::string(steam->CallLog()).find("SteamAPI_Shutdown()"), std::string::npos);
        }
        Steam_Update();  // nothing runs
    }
}

// The interfaces are fetched in request order; the first that is missing
// leaves it and every later slot empty, and start-up goes on.
TEST_F(SteamLifecycle, AMissingInterfaceEmptiesItsSlotAndTheLaterOnes)
{
    // Slot order of the table with each slot's place in the request order.
    const int requestOrder[kSteamInterfaceCount] = {1, 2, 3, 4, 6, 7, 5, 8, 9, 10,
                                                     11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    for (int missing : {1, 3, 5, 6, 14, 20}) {
        SCOPED_TRACE(missing);
        Steam_ResetState();
        console.Clear();
        SteamStandIn steam(Place::BesideExecutable, "null=" + std::to_string(missing));
        SteamAppId = -480;
        Steam_Init();
        ASSERT_TRUE(Steam_IsInitialised());
        void* const* slots = reinterpret_cast<void* const*>(SteamInterfaces);
        for (int slot = 0; slot < kSteamInterfaceCount; ++slot)
            EXPECT_EQ(slots[slot] != nullptr, requestOrder[slot] < missing) << "slot " << slot + 1;
        // Nothing is asked for after the missing one.
        EXPECT_EQ(Count(steam->CallLog(), "GetInterface("), missing);
        EXPECT_EQ(Count(Log(), "SteamUGC is NULL, stopping init\n"), missing <= 14 ? 1 : 0);
    }
}

TEST_F(SteamLifecycle, ClientWarningsArePrintedAsTheyAre)
{
    SteamStandIn steam(Place::BesideExecutable);
    SteamAppId = -480;
    Steam_Init();
    console.Clear();
    steam->Warn(1, "disk 100%s full %d\n");
    EXPECT_EQ(Log(), "disk 100%s full %d\n");
}

TEST_F(SteamLifecycle, ShutdownStopsTheServicesAndTheClientOnce)
{
    SteamStandIn steam(Place::BesideExecutable);
    Steam_Update();
    Steam_Shutdown();
    EXPECT_EQ(Log(), "");  // before a start: nothing

    SteamAppId = -480;
    Steam_Init();
    // A request still waiting for its answer when Steam stops.
    double request = Steam_UGC_SubscribeItem(77);
    EXPECT_EQ(request, AsyncRequest_NextId() - 1);
    EXPECT_EQ(steam->RegisteredCallResults(), 1);
    console.Clear();
    steam->ClearCallLog();
    Steam_Shutdown();
    EXPECT_EQ(Log(), "Steam_Shutdown\n");
    EXPECT_FALSE(Steam_IsInitialised());
    for (int id : {331, 2302, 1101, 1102, 1103, 1321, 1322, 3405}) EXPECT_EQ(steam->RegisteredCallbacks(id), 0) << id;
    EXPECT_EQ(steam->RegisteredCallResults(), 0);
    EXPECT_EQ(CSteamRequestHandler::LiveCount(), 0);
    // Statistics first, workshop last, then the client.
    std::string calls = steam->CallLog();
    EXPECT_LT(calls.find("UnregisterCallback(1101)"), calls.find("UnregisterCallback(331)"));
    EXPECT_LT(calls.find("UnregisterCallback(331)"), calls.find("UnregisterCallback(3405)"));
    EXPECT_LT(calls.find("UnregisterCallback(3405)"), calls.find("SteamAPI_Shutdown()"));

    steam->ClearCallLog();
    Steam_Update();
    Steam_Shutdown();
    EXPECT_EQ(std::string(steam->CallLog()), "");
    EXPECT_EQ(Log(), "Steam_Shutdown\n");
}

// The runner's own start-up: the game data header's app id starts Steam
// while the built-ins are registered, and the runner's teardown stops it.
TEST(SteamInTheRunner, TheHeaderAppIdStartsSteamAndTeardownStopsIt)
{
    RunnerTest::ResetRunnerState();
    g_Headless = true;
    SteamStandIn steam(Place::BesideExecutable);
    gdw::Game game = RunnerTest::TestGameModel();
    game.header.version = 14;
    game.header.steamAppId = 480;
    RunnerTest::ConsoleCapture capture;
    ASSERT_TRUE(RunnerTest::Load(gdw::WriteBytes(game)).fullPass);
    EXPECT_TRUE(Steam_IsInitialised());
    EXPECT_EQ(FileText(steam.exeDir + "/steam_appid.txt"), "480");
    int id = -1;
    EXPECT_TRUE(Code_Function_Find("steam_initialised", &id));
    EXPECT_TRUE(Code_Function_Find("steam_ugc_send_query", &id));
    RunnerTest::Unload();
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_NE(capture.Text().find("Steam_Shutdown\n"), std::string::npos);
    EXPECT_NE(std::string(steam->CallLog()).find("SteamAPI_Shutdown()"), std::string::npos);
}

}  // namespace
