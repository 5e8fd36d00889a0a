// The development download: without a game file the application fetches
// "/GameAssetsMac.zip" from the host and port of its user defaults, expands
// it into the save area and runs the "game.ios" it holds; a failed download
// or expansion starts again from state 0.

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>

#include "Files/Base/IniFile.h"
#include "Files/Run/run_test_support.h"
#include "Files/State/Shell.h"
#include "app_test_support.h"
#include "support/HttpTestServer.h"

namespace {

using namespace RunTestSupport;
using RunTest::HttpTestServer;

// Flattens `app.stateHistory()` into the state numbers in the order they were entered, so a test
// can compare the whole path through the download states as one vector.
std::vector<int> States(const Mac_RunnerAppDelegate& app)
{
    std::vector<int> out;
    for (const auto& e : app.stateHistory()) out.push_back(e.state);
    return out;
}

// An archive of one file, in memory.
std::string Archive(const std::string& name, const std::vector<uint8_t>& data)
{
    // `mkstemp` replaces the XXXXXX with a unique name and creates the file; the descriptor is
    // closed at once because libzip reopens the file by path, and `ZIP_TRUNCATE` lets it write
    // over that empty file.
    char path[] = "/tmp/download_test_XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    int error = 0;
    zip_t* zip = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &error);
    // With 0 as the last argument the buffer is only borrowed, so `data` must stay alive until
    // `zip_close`, which is where libzip reads it and writes the archive.
    zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
    zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    zip_close(zip);
    std::string bytes;
    // The finished archive is read back in 4096-byte blocks; if the file cannot be opened the
    // result is an empty string, which no reader accepts as an archive.
    if (FILE* f = fopen(path, "rb")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, f)) > 0) bytes.append(block, n);
        fclose(f);
    }
    // The temporary file is removed, so the archive exists only in the returned string.
    unlink(path);
    return bytes;
}

// A game the application does not find in its bundle: the launch has no
// -game, so the download states run.
class Download : public ::testing::Test {
protected:
    // Clears events left by an earlier test, then builds a 160 x 120 game with one object that
    // runs the "step" code on its step event and is placed in room "rm". Launch arguments are set
    // to an empty list.
    void SetUp() override
    {
        AppTest::DrainEvents();
        h.game.header.windowWidth = 160;
        h.game.header.windowHeight = 120;
        int32_t step = h.Code("step");
        int32_t obj = h.AddObject(gdw::Object("obj").On(gdw::kEvStep, 0, step));
        h.AddRoom(MakeRoom("rm", {Placed(obj, 100001)}));
        h.PrepareApplication();
        AppTest::Arguments({});
    }
    void TearDown() override { AppTest::DrainEvents(); }

    // Turns the loop until `done` (bounded); the HTTP answer takes real time.
    template <typename Done>
    void RunUntil(Mac_RunnerAppDelegate& app, Done done)
    {
        // At most 20000 turns. The 1 ms sleep happens only in state 1, where the application waits
        // for the answer, so the loop sleeps at most about 20 seconds and other states run at full
        // speed.
        for (int i = 0; i < 20000 && !app.terminated() && !done(); ++i) {
            app.runOnce();
            if (app.engineState() == 1) usleep(1000);
        }
    }

    RunHarness h;
};

// The server answers the archive path with an archive holding "assets/game.ios", made from the
// harness's own game bytes, and the user defaults point the application at that server.
TEST_F(Download, TheArchiveIsFetchedExpandedAndItsGameRun)
{
    HttpTestServer server;
    server.Route("/GameAssetsMac.zip", {200, {}, Archive("assets/game.ios", gdw::WriteBytes(h.game))});
    Mac_UserDefaults_Set("host_ip_address_preference", "127.0.0.1");
    Mac_UserDefaults_Set("host_port_preference", std::to_string(server.Port()).c_str());

    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    // Right after launch the application sits in state 0, with the window options already applied.
    EXPECT_EQ(app.engineState(), 0);
    EXPECT_TRUE(app.optionsApplied()) << "the window is prepared for the download";
    // Turns the loop until the harness has labels; the assert after it prints the console if that
    // never happens within the bound.
    RunUntil(app, [&] { return !h.Labels().empty(); });
    ASSERT_FALSE(h.Labels().empty()) << h.Console();
    // A successful run passes through every state except 4, which the no-answer row enters
    // straight after 1, and 10.
    EXPECT_EQ(States(app), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 11}));
    // Exactly one request was made, so a success does not fetch again.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/GameAssetsMac.zip");
    struct stat st;
    // The archive's own folder path is kept under "game/" in the save directory.
    std::string game = std::string(Mac_GetSaveDirectory()) + "game/assets/game.ios";
    EXPECT_EQ(stat(game.c_str(), &st), 0) << game;
    EXPECT_NE(h.Console().find("Connecting...\n"), std::string::npos);
    EXPECT_NE(h.Console().find("Downloaded: Expanding...\n"), std::string::npos);
    app.terminate();
}

// No user defaults are set here, so the first tick has to fill in the host and port itself.
TEST_F(Download, EmptyUserDefaultsGetTheLocalHostFirst)
{
    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    // One tick writes the defaults and stays in state 0 without starting a download; the next tick
    // would download with them.
    app.timerFunc();
    EXPECT_EQ(app.engineState(), 0) << "the next tick downloads with the stored values";
    EXPECT_FALSE(app.downloadRunning());
    // The values are checked both in userdefaults.ini and through `Mac_UserDefaults_Get`, so they
    // are written to the file as well as held in memory.
    IniFile defaults("userdefaults.ini");
    EXPECT_STREQ(defaults.ReadString("Defaults", "host_ip_address_preference", ""), "127.0.0.1");
    EXPECT_STREQ(defaults.ReadString("Defaults", "host_port_preference", ""), "51268");
    EXPECT_EQ(Mac_UserDefaults_Get("host_port_preference"), "51268");
    app.terminate();
}

TEST_F(Download, FailuresStartAgainFromTheFirstState)
{
    struct Row {
        const char* name;
        HttpTestServer::Answer answer;
        std::vector<int> states;  // the first states entered
        const char* message;
    };
    // An answer that hangs up instead of replying, so the download fails without any bytes.
    HttpTestServer::Answer hangUp;
    hangUp.hangUp = true;
    // Every expected path ends back in state 0. With no answer the path goes 1, 4, 0. The other
    // two rows download (2, 3) and fail at expansion, and only their messages tell them apart.
    const Row rows[] = {
        {"no answer", hangUp, {0, 1, 4, 0}, nullptr},
        {"not an archive", {200, {}, "plain text"}, {0, 1, 2, 3, 0}, "Error on Expand, will retry..."},
        {"an archive without the game", {200, {}, Archive("readme.txt", {'h', 'i'})}, {0, 1, 2, 3, 0},
         "Not an iOS package, will retry..."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HttpTestServer server;
        server.Route("/GameAssetsMac.zip", r.answer);
        Mac_UserDefaults_Set("host_ip_address_preference", "127.0.0.1");
        Mac_UserDefaults_Set("host_port_preference", std::to_string(server.Port()).c_str());
        Mac_RunnerAppDelegate app;
        app.applicationDidFinishLaunching();
        // The application keeps retrying after the failure, so the loop stops once it has entered
        // as many states as the row lists.
        RunUntil(app, [&] { return app.stateHistory().size() >= r.states.size(); });
        std::vector<int> states = States(app);
        // The history is cut to the expected length because of those retries; `min` keeps a short
        // history short instead of padding it with zeros, so a path that stopped early shows up as
        // itself.
        states.resize(std::min(states.size(), r.states.size()));
        EXPECT_EQ(states, r.states);
        if (r.message) {
            EXPECT_EQ(app.downloadMessage(), r.message);
        }
        // Each row's application is terminated before the next row starts its own server.
        app.terminate();
        EXPECT_TRUE(app.terminated());
    }
}

}  // namespace
