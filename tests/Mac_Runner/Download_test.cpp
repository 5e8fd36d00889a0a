// The development download: without a game file the application fetches
// "/GameAssetsMac.zip" from the host and port of its user defaults, expands
// it into the save area and runs the "game.ios" it holds; a failed download
// or expansion starts again from state 0, after a pause that grows with each
// failure, and leaves the last good archive and game as they were.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Files/Base/IniFile.h"
#include "Files/Run/run_test_support.h"
#include "Files/State/Shell.h"
#include "app_test_support.h"
#include "support/HttpTestServer.h"
#include "support/Wait.h"
#include "support/ZipFixtures.h"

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

// The archive with one byte of its first entry's compressed data flipped
// (the local header: 30 bytes, then the name and the extra field).
std::string Damaged(std::string zip)
{
    auto u16 = [&](size_t at) { return size_t(uint8_t(zip[at])) | size_t(uint8_t(zip[at + 1])) << 8; };
    size_t data = 30 + u16(26) + u16(28);
    size_t compressed = u16(18) | u16(20) << 16;
    zip[data + compressed / 2] ^= 0x55;
    return zip;
}

std::string Bytes(const ZipFixtures::Bytes& b) { return std::string(b.begin(), b.end()); }

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<absent>";
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string GameFolder() { return std::string(Mac_GetSaveDirectory()) + "game"; }

// How many tries the application made (each enters state 1).
std::vector<int64_t> Tries(const Mac_RunnerAppDelegate& app)
{
    std::vector<int64_t> out;
    for (const auto& e : app.stateHistory())
        if (e.state == 1) out.push_back(e.time);
    return out;
}

// A game the application does not find in its bundle: the launch has no
// -game, so the download states run.
class Download : public ::testing::Test {
protected:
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
    void TearDown() override
    {
        Mac_HttpSetLimits(Mac_HttpLimits{});
        AppTest::DrainEvents();
    }

    // Turns the loop until `done` (bounded); the HTTP answer takes real time,
    // the pauses between tries only the test clock's.
    template <typename Done>
    void RunUntil(Mac_RunnerAppDelegate& app, Done done, int turns = 20000)
    {
        for (int i = 0; i < turns && !app.terminated() && !done(); ++i) {
            app.runOnce();
            if (app.engineState() == 1) usleep(1000);
        }
    }

    // The runner's process state as a new process starts with it, launched
    // with these arguments (the save area stays).
    void NextLaunch(const std::vector<std::string>& arguments)
    {
        Runner_FreeProcess();
        RunnerTest::ResetRunnerState();
        AppTest::Arguments(arguments);
    }

    void UseServer(const HttpTestServer& server)
    {
        Mac_UserDefaults_Set("host_ip_address_preference", "127.0.0.1");
        Mac_UserDefaults_Set("host_port_preference", std::to_string(server.Port()).c_str());
    }

    // The game's archive (made once: an archive records when it was made).
    const std::string& GoodArchive()
    {
        if (m_good.empty()) m_good = Archive("assets/game.ios", gdw::WriteBytes(h.game));
        return m_good;
    }

    RunHarness h;
    std::string m_good;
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

std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every way a try can fail, honest and hostile: each starts again from state
// 0 with its reason on the panel, and the archive and game that an earlier
// download left are untouched, with nothing of the failed try beside them.
TEST_F(Download, FailuresStartAgainFromTheFirstStateAndKeepTheLastGoodGame)
{
    // Short bounds, so that the endless answers and the drip end soon.
    Mac_HttpLimits limits;
    limits.fileBody = 1 << 20;
    limits.fileDeadlineMs = 1000;
    Mac_HttpSetLimits(limits);

    struct Row {
        const char* name;
        HttpTestServer::Answer answer;
        std::vector<int> states;  // the first states entered
        const char* message;      // in the panel's message
    };
    HttpTestServer::Answer hangUp;
    hangUp.hangUp = true;
    const HttpTestServer::Answer loop = HttpTestServer::Answer::RedirectTo("/GameAssetsMac.zip");
    const HttpTestServer::Answer endless = HttpTestServer::Answer::Endless();
    const HttpTestServer::Answer chunked = HttpTestServer::Answer::Endless(true);
    const HttpTestServer::Answer claimed = HttpTestServer::Answer::ClaimedAndHeld();
    const HttpTestServer::Answer drip = HttpTestServer::Answer::Drip();
    const std::string bomb = Bytes(ZipFixtures::Archive({ZipFixtures::Zeros("assets/game.ios", 128u << 20)}));
    const char* tooLarge = "larger than 1 MiB (1048576 bytes), the most a download may write";
    const Row rows[] = {
        {"no answer", hangUp, {0, 1, 4, 0}, nullptr},
        {"not an archive", {200, {}, "plain text"}, {0, 1, 2, 3, 0}, "Error on Expand, will retry..."},
        {"an archive without the game", {200, {}, Archive("readme.txt", {'h', 'i'})}, {0, 1, 2, 3, 0},
         "Not an iOS package, will retry..."},
        {"not found", {404, {}, "Not Found"}, {0, 1, 4, 0}, "the server answered HTTP 404 Not Found"},
        {"a redirect to itself", loop, {0, 1, 4, 0}, "redirects followed"},
        {"an endless body", endless, {0, 1, 4, 0}, tooLarge},
        {"an endless chunked body", chunked, {0, 1, 4, 0}, tooLarge},
        {"a claimed length past the bound, held", claimed, {0, 1, 4, 0}, tooLarge},
        {"a drip", drip, {0, 1, 4, 0}, "timed out"},
        {"a bomb", {200, {}, bomb}, {0, 1, 2, 3, 0}, "Error on Expand, will retry..."},
        {"a damaged game", {200, {}, Damaged(GoodArchive())}, {0, 1, 2, 3, 0}, "Error on Expand, will retry..."},
    };
    // What an earlier download left: its archive and its game.
    const std::string keptArchive = GoodArchive(), keptGame = Bytes(gdw::WriteBytes(h.game));
    const std::string archivePath = GameFolder() + "/GameAssetsMac.zip", gamePath = GameFolder() + "/assets/game.ios";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        mkdir(GameFolder().c_str(), 0775);
        mkdir((GameFolder() + "/assets").c_str(), 0775);
        WriteAll(archivePath, keptArchive);
        WriteAll(gamePath, keptGame);
        HttpTestServer server;
        server.Route("/GameAssetsMac.zip", r.answer);
        UseServer(server);
        h.ClearConsole();
        Mac_RunnerAppDelegate app;
        app.applicationDidFinishLaunching();
        RunUntil(app, [&] { return app.stateHistory().size() >= r.states.size(); });
        std::vector<int> states = States(app);
        states.resize(std::min(states.size(), r.states.size()));
        EXPECT_EQ(states, r.states);
        if (r.message) {
            EXPECT_NE(app.downloadMessage().find(r.message), std::string::npos) << app.downloadMessage();
        }
        if (r.states[2] == 4) {
            EXPECT_EQ(h.Console().find("Downloaded: Expanding..."), std::string::npos) << "a failed download is not expanded";
        }
        EXPECT_EQ(app.retryPauseSeconds(), 1);
        EXPECT_TRUE(ReadAll(archivePath) == keptArchive) << "the last good archive is kept";
        EXPECT_TRUE(ReadAll(gamePath) == keptGame) << "the last good game is kept";
        EXPECT_EQ(Listing(GameFolder()), (std::vector<std::string>{"GameAssetsMac.zip", "assets"}));
        EXPECT_EQ(Listing(GameFolder() + "/assets"), (std::vector<std::string>{"game.ios"}));
        app.terminate();
        EXPECT_TRUE(app.terminated());
    }
}

// A download whose answer is cut off after any number of its bytes fails
// and leaves no file; a status line that is no success is said as such.
TEST_F(Download, AnAnswerCutAnywhereLeavesNoFile)
{
    struct Outcome {
        bool ended = false, ok = false;
        std::string error;
    };
    auto done = [](void* user, bool ok, const char* error) {
        Outcome* o = static_cast<Outcome*>(user);
        o->ended = true;
        o->ok = ok;
        o->error = error ? error : "";
    };
    const std::string path = std::string(Mac_GetSaveDirectory()) + "cut.bin";
    for (const std::string& whole : {std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"),
                                    std::string("HTTP/1.1 503 Busy Here\r\nContent-Length: 4\r\n\r\nbusy")}) {
        const bool success = whole.compare(9, 3, "200") == 0;
        for (size_t n = 1; n <= whole.size(); ++n) {
            SCOPED_TRACE(whole.substr(0, n));
            HttpTestServer server;
            HttpTestServer::Answer cut;
            cut.raw = whole.substr(0, n);
            server.Route("/cut", cut);
            Outcome outcome;
            Mac_HttpDownload(server.Url("/cut").c_str(), path.c_str(), done, &outcome);
            ASSERT_TRUE(RunnerTest::WaitUntil([&] { return outcome.ended; }, [] { Mac_HttpPoll(); }));
            EXPECT_EQ(outcome.ok, success && n == whole.size()) << outcome.error;
            EXPECT_EQ(ReadAll(path), outcome.ok ? "hello" : "<absent>");
            // Once the status line is whole, an error status is what is said.
            if (!success && n >= whole.find("\r\n") + 2) {
                EXPECT_EQ(outcome.error, "the server answered HTTP 503 Busy Here");
            }
            remove(path.c_str());
        }
    }
}

// A server that keeps failing is asked again after 1 s, then 2, 4 ... and
// at most every minute; a try that works starts the game and ends the pauses.
TEST_F(Download, FailedTriesWaitLongerEachTime)
{
    HttpTestServer server;
    server.Route("/GameAssetsMac.zip", {404, {}, "Not Found"});
    UseServer(server);
    Mac_RunnerAppDelegate app;
    app.applicationDidFinishLaunching();
    const int pauses[] = {1, 2, 4, 8, 16, 32, 60, 60};
    const size_t tries = std::size(pauses) + 1;
    RunUntil(app, [&] { return Tries(app).size() >= tries && !app.downloadRunning(); }, 200000);
    std::vector<int64_t> starts = Tries(app);
    ASSERT_EQ(starts.size(), tries) << h.Console();
    // The waits: from entering state 0 after a failed try to the next try.
    std::vector<int64_t> waits;
    const auto& history = app.stateHistory();
    for (size_t i = 1; i + 1 < history.size(); ++i)
        if (history[i].state == 0 && history[i + 1].state == 1) waits.push_back(history[i + 1].time - history[i].time);
    ASSERT_EQ(waits.size(), std::size(pauses));
    for (size_t i = 0; i < waits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(waits[i], pauses[i] * 1000000ll);
        EXPECT_LT(waits[i], pauses[i] * 1000000ll + 100000) << "the next try follows its pause";
    }
    int inTwentySeconds = int(std::count_if(starts.begin(), starts.end(),
                                            [&](int64_t t) { return t - starts[0] < 20000000; }));
    EXPECT_EQ(inTwentySeconds, 5);
    EXPECT_EQ(int(server.Requests().size()), int(tries));
    EXPECT_EQ(app.downloadMessage(), "the server answered HTTP 404 Not Found");
    EXPECT_NE(h.Console().find("Next try in 60 s\n"), std::string::npos);

    server.Route("/GameAssetsMac.zip", {200, {}, GoodArchive()});
    RunUntil(app, [&] { return !h.Labels().empty(); }, 200000);
    ASSERT_FALSE(h.Labels().empty()) << h.Console();
    EXPECT_EQ(app.retryPauseSeconds(), 0);
    app.terminate();
}

// The whole story: a game downloaded and run; later launches whose server
// answers 404 and then a damaged archive keep it; and the kept archive runs.
TEST_F(Download, ALastGoodGameOutlivesFailedTriesAndRunsAgain)
{
    HttpTestServer server;
    server.Route("/GameAssetsMac.zip", {200, {}, GoodArchive()});
    UseServer(server);
    const std::string archivePath = GameFolder() + "/GameAssetsMac.zip", gamePath = GameFolder() + "/assets/game.ios";
    {
        Mac_RunnerAppDelegate app;
        app.applicationDidFinishLaunching();
        RunUntil(app, [&] { return !h.Labels().empty(); });
        ASSERT_FALSE(h.Labels().empty()) << h.Console();
        app.terminate();
    }
    const std::string keptArchive = ReadAll(archivePath), keptGame = ReadAll(gamePath);
    EXPECT_EQ(keptArchive, GoodArchive());
    EXPECT_EQ(keptGame, Bytes(gdw::WriteBytes(h.game)));

    NextLaunch({});
    server.Route("/GameAssetsMac.zip", {404, {}, "Not Found"});
    {
        Mac_RunnerAppDelegate app;
        app.applicationDidFinishLaunching();
        RunUntil(app, [&] { return Tries(app).size() >= 2 && app.engineState() == 0; });
        EXPECT_EQ(app.downloadMessage(), "the server answered HTTP 404 Not Found");
        server.Route("/GameAssetsMac.zip", {200, {}, Damaged(GoodArchive())});
        RunUntil(app, [&] { return app.engineState() == 5 || app.downloadMessage() == "Error on Expand, will retry..."; });
        ASSERT_NE(app.engineState(), 5) << "the damaged game is about to start";
        EXPECT_EQ(app.downloadMessage(), "Error on Expand, will retry...");
        app.terminate();
    }
    EXPECT_TRUE(ReadAll(archivePath) == keptArchive);
    EXPECT_TRUE(ReadAll(gamePath) == keptGame);

    // The kept archive, named on the command line, expands and runs.
    NextLaunch({"-game", archivePath});
    size_t ran = h.Labels().size();
    {
        Mac_RunnerAppDelegate app;
        app.applicationDidFinishLaunching();
        RunUntil(app, [&] { return h.Labels().size() > ran; });
        EXPECT_GT(h.Labels().size(), ran) << h.Console();
        EXPECT_EQ(States(app).front(), 3);
        app.terminate();
    }
    EXPECT_TRUE(ReadAll(archivePath) == keptArchive) << "an archive named on the command line stays where it is";
}

// The bounds of a download to a file are the defaults, each at its edge: a
// length of 512 MiB is taken and one byte more fails as it is announced,
// without a byte of it written; a download may take 600 s on the client's
// clock and not a millisecond more.
TEST(DownloadBounds, TheDefaultsAreFiveHundredTwelveMebibytesAndTenMinutes)
{
    Mac_HttpSetLimits(Mac_HttpLimits{});
    HttpTestServer server;
    struct Outcome {
        bool called = false, ok = false;
        std::string error;
    };
    auto done = [](void* user, bool ok, const char* error) {
        Outcome* o = static_cast<Outcome*>(user);
        o->called = true;
        o->ok = ok;
        o->error = error ? error : "";
    };
    char folder[] = "/tmp/download_bounds_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/file.bin";
    const long long cap = 512ll << 20;

    HttpTestServer::Answer over;
    over.body = "x";
    over.claimedLength = cap + 1;
    over.holdAfter = 1;
    server.Route("/over", over);
    Outcome refused;
    Mac_HttpDownload(server.Url("/over").c_str(), path.c_str(), done, &refused);
    ASSERT_TRUE(RunnerTest::WaitUntil([&] { return refused.called; }, [] { Mac_HttpPoll(); }));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "the download is larger than 512 MiB (536870912 bytes), the most a download may write");
    EXPECT_EQ(ReadAll(path), "<absent>");

    static int64_t s_now = 0;
    s_now = 5000;
    Mac_HttpSetClock([] { return s_now; });
    HttpTestServer::Answer edge = over;
    edge.claimedLength = cap;
    server.Route("/edge", edge);
    Outcome slow;
    Mac_HttpDownload(server.Url("/edge").c_str(), path.c_str(), done, &slow);
    // Its file made for its first byte: the claim was taken.
    ASSERT_TRUE(RunnerTest::WaitUntil([&] { return ReadAll(path) != "<absent>" || slow.called; },
                                      [] { Mac_HttpPoll(); }));
    EXPECT_FALSE(slow.called) << slow.error;
    s_now = 5000 + 600000;
    Mac_HttpPoll();
    EXPECT_FALSE(slow.called) << "a download may take 600 s: " << slow.error;
    s_now = 5000 + 600001;
    Mac_HttpPoll();
    Mac_HttpSetClock(nullptr);
    EXPECT_TRUE(slow.called) << "and not a millisecond more";
    EXPECT_FALSE(slow.ok);
    EXPECT_EQ(slow.error, "timed out after 600000 ms, the most a download may take");
    server.Release();
    Mac_HttpCancelAll();
    EXPECT_EQ(ReadAll(path), "<absent>") << "a failed download leaves no file";
    rmdir(folder);
}

}  // namespace
