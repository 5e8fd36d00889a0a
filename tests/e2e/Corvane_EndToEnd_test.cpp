// The shipped game played as a user plays it: the built Corvane on its built
// assets/game.ios, SDL's offscreen video, dummy audio, a fresh save area, and
// input played back from files that mkplayback writes from the readable
// scripts in tests/e2e/scripts.  What each run leaves stays under the build
// tree in e2e-output/<test>/ (logs, save area, the game's screenshots).

#include "support/XServer.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace E2E;

// The whole match's X screen: the game's window and its drawing area take
// its size.  The game shows its screens at scale 1, so on a screen this
// small it shows the middle of each (the screenshots too).
constexpr const char* kMatchScreen = "640x360x24";

// First start to QUIT on one machine: the intro, the main menu, an option
// changed, the controls and the credits, two keyboard players in the lobby,
// the tutorial world through the warning, rounds played by input alone until
// player 2 has the winning 16 points, the tally after each, the victory
// room, the menu again and QUIT: the process ends by itself with status 0.
TEST(CorvaneEndToEnd, AWholeMatchFromTheFirstStartToQuit)
{
    const fs::path folder = OutputFolder("whole_match");
    const fs::path input = folder / "whole_match.playback";
    ASSERT_TRUE(MakePlayback("whole_match.txt", input));
    // About 10500 steps (sixteen rounds are the winning score): three minutes
    // at the game's 60 a second, so the frames run as fast as the machine
    // goes (-playbackspeed 0) while the game's own clock still moves one
    // frame's time a frame.  The bound stays under the test's timeout
    // (tests.cmake).
    // The match is shown on an X screen of its own, a small one, where the
    // game takes the whole screen as it does on any display: every pixel of
    // every frame is drawn by a software rasteriser here, and on SDL's
    // offscreen display (always 1024 x 768) the game draws two and a half
    // times as many.  Without Xvfb the offscreen display is used and the
    // match takes longer.
    std::map<std::string, std::string> env = UserEnvironment(folder);
    XTest::Xvfb screen;
    if (XTest::XvfbInstalled() && screen.Start(kMatchScreen)) {
        env["SDL_VIDEODRIVER"] = "x11";
        env["DISPLAY"] = screen.display;
    }
    RecordProperty("display", env["DISPLAY"].empty() ? "offscreen" : kMatchScreen);
    // The run's start time of day, the one thing outside its input that
    // decides how it goes (it seeds the floor tiles), is its own unless
    // E2E_PLAYBACK_START gives one to play a run again.
    std::vector<std::string> args = {"-playback", input.string(), "-playbackspeed", "0"};
    const char* pinned = getenv("E2E_PLAYBACK_START");
    if (pinned && *pinned) args.insert(args.end(), {"-playbackstart", pinned});
    const GameRun run = RunCorvane(folder, args, env, 850);
    const int64_t start = PlaybackStartTime(run.out);
    // Kept beside what the run left, with the ways to play it again; and
    // said with every failure below.
    std::ostringstream replay;
    {
        replay << "playback start time " << start << "; to play this run again: E2E_PLAYBACK_START=" << start
               << " ctest -R '^CorvaneEndToEnd\\.AWholeMatch' in the build folder; or by hand, with a fresh save"
               << " area and an X screen of " << kMatchScreen << ": " << MKPLAYBACK_PATH << " " << E2E_SCRIPTS_DIR
               << "/whole_match.txt -o /tmp/replay.playback && rm -rf /tmp/replay && SDL_VIDEODRIVER=x11 DISPLAY=:N"
               << " SDL_AUDIODRIVER=dummy XDG_DATA_HOME=/tmp/replay " << CorvanePath()
               << " -playback /tmp/replay.playback -playbackspeed 0 -playbackstart " << start;
        std::ofstream(folder / "playback-start.txt") << start << '\n' << replay.str() << '\n';
        RecordProperty("playback_start", std::to_string(start));
    }
    SCOPED_TRACE(replay.str());
    EXPECT_GT(start, 0) << "the run says its start time:\n" << run.out;
    if (!pinned || !*pinned) {
        EXPECT_NEAR(double(start) / 1e6, double(time(nullptr)), 3600.0) << "a run's own start is the time of day";
    }
    ASSERT_TRUE(run.status.has_value()) << "the game did not end by itself within " << run.seconds << " s\n"
                                        << run.err;
    EXPECT_EQ(*run.status, 0) << run.err;
    RecordProperty("seconds", std::to_string(run.seconds));

    // The rooms, in order: the start-up room is entered, not changed to; the
    // arena is entered anew for each of the 16 rounds.
    std::vector<std::string> rooms = {"INTRO", "MENU",   "OPTIONS", "MENU",   "CONTROLS", "MENU",
                                      "CREDITS", "MENU", "LEVELS",  "WARNING"};
    rooms.insert(rooms.end(), 16, "GAME");
    rooms.insert(rooms.end(), {"WIN", "MENU"});
    EXPECT_EQ(RoomsEntered(folder / "memory.log"), rooms);

    // The option changed on the OPTIONS screen was saved.
    const fs::path save = folder / "data" / "corvane";
    const auto graphics = IniSection(save / "settings.ini", "Graphics");
    EXPECT_EQ(graphics.count("Vsync") ? graphics.at("Vsync") : "(missing)", "0");
    EXPECT_EQ(graphics.count("FullScreen") ? graphics.at("FullScreen") : "(missing)", "1") << "left as it was";
    // The tutorial world (progress section L0): played once, 16 eliminations.
    const auto tutorial = IniSection(save / "progress.ini", "L0");
    EXPECT_EQ(tutorial.count("0") ? tutorial.at("0") : "(missing)", "1") << "times the world was played";
    EXPECT_EQ(tutorial.count("1") ? tutorial.at("1") : "(missing)", "16") << "eliminations";

    EXPECT_EQ(ErrorLines(run.out + run.err), std::vector<std::string>{});

    // The game's own screenshots (F12) of the lobby, the arena, the tally and
    // the victory room, kept under their names for the project's pages.  The
    // game takes them in its draw-end event, from its drawing area before
    // the GUI layer goes on: the tally's panels and the victory room's
    // captions, drawn there, are not in them.
    const std::vector<fs::path> shots = Screenshots(save);
    ASSERT_EQ(shots.size(), 4u);
    const char* const names[] = {"lobby.png", "arena.png", "tally.png", "victory.png"};
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_GT(fs::file_size(shots[i]), 1000u) << shots[i];
        fs::copy_file(shots[i], folder / names[i], fs::copy_options::overwrite_existing);
    }
}

// A playback run on the frame clock given the start time of day of another
// (-playbackstart) plays again as that one did: the same rooms, the same
// frames from the destination warning into the first round, and the same
// screenshot of the arena, whose floor tiles are laid at random from the
// time of day, under the same name (the date and time).  Another start lays
// other tiles.  (Before the warning the frames of the menus may differ: the
// start-up room waits for the sound groups, which load on another thread,
// and a busy machine takes a step longer for it now and then.)
TEST(CorvaneEndToEnd, APlaybackGivenAStartTimePlaysTheSameAgain)
{
    const fs::path folder = OutputFolder("replay");
    const fs::path input = folder / "first_round.playback";
    ASSERT_TRUE(MakePlayback("first_round.txt", input));
    // The frames compared: from the warning to the step before Escape
    // pauses the round.
    const std::vector<int64_t> escapes = ScriptFramesPressing("first_round.txt", "escape");
    ASSERT_FALSE(escapes.empty());
    const int64_t pause = escapes.back();
    XTest::Xvfb screen;
    const bool x = XTest::XvfbInstalled() && screen.Start(kMatchScreen);
    struct Run {
        std::vector<std::string> rooms;
        std::vector<std::pair<std::string, std::string>> shots;  // name, bytes
        std::vector<std::string> frames;                          // without their times
    };
    const int64_t first = 1700000000000000, other = first + 7 * 3600 * int64_t(1000000) + 123457;
    std::map<std::string, Run> runs;
    for (const auto& [name, start] : {std::pair<std::string, int64_t>{"first", first}, {"again", first}, {"other", other}}) {
        SCOPED_TRACE(name);
        const fs::path sub = folder / name;
        fs::create_directories(sub);
        auto env = UserEnvironment(sub);
        env["CORVANE_FRAME_LOG"] = (sub / "frames.log").string();
        if (x) {
            env["SDL_VIDEODRIVER"] = "x11";
            env["DISPLAY"] = screen.display;
        }
        const GameRun run = RunCorvane(
            sub, {"-playback", input.string(), "-playbackspeed", "0", "-playbackstart", std::to_string(start)}, env, 300);
        ASSERT_TRUE(run.status.has_value()) << "the game did not end by itself within " << run.seconds << " s";
        ASSERT_EQ(*run.status, 0) << run.err;
        EXPECT_EQ(PlaybackStartTime(run.out), start) << run.out;
        Run& r = runs[name];
        r.rooms = RoomsEntered(sub / "memory.log");
        for (const fs::path& shot : Screenshots(sub / "data" / "corvane"))
            r.shots.emplace_back(shot.filename().string(), ReadText(shot));
        bool from = false;
        for (const Frame& f : ReadFrameLog(sub / "frames.log")) {
            from = from || f.room == "WARNING";
            if (!from || f.step >= pause) continue;
            std::ostringstream line;
            line << f.step << ' ' << f.roomChanges << ' ' << f.room;
            for (int m : f.means) line << ' ' << m;
            r.frames.push_back(line.str());
        }
    }
    const std::vector<std::string> rooms = {"INTRO", "MENU", "LEVELS", "WARNING", "GAME"};
    EXPECT_EQ(runs["first"].rooms, rooms);
    ASSERT_EQ(runs["first"].shots.size(), 2u) << "the lobby and the arena";
    EXPECT_GT(runs["first"].frames.size(), 250u) << "the warning and the first round";
    EXPECT_EQ(runs["again"].rooms, rooms);
    ASSERT_EQ(runs["again"].shots.size(), 2u);
    EXPECT_EQ(runs["again"].shots[0].first, runs["first"].shots[0].first) << "the same date and time";
    EXPECT_EQ(runs["again"].shots[1].first, runs["first"].shots[1].first);
    EXPECT_TRUE(runs["again"].shots[1].second == runs["first"].shots[1].second) << "the same arena";
    EXPECT_TRUE(runs["again"].frames == runs["first"].frames) << "the same frames from the warning on";
    ASSERT_EQ(runs["other"].shots.size(), 2u);
    EXPECT_NE(runs["other"].shots[1].first, runs["first"].shots[1].first) << "another time of day, another name";
    EXPECT_NE(runs["other"].shots[1].second, runs["first"].shots[1].second) << "other floor tiles";
    EXPECT_FALSE(runs["other"].frames == runs["first"].frames);
}

// -h and --help print how to run the game and start nothing.
TEST(CorvaneCommandLine, HelpPrintsTheUsageAndStartsNoGame)
{
    const fs::path folder = OutputFolder("help");
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const GameRun run = RunCorvane(folder, {flag}, UserEnvironment(folder), 30, flag);
        ASSERT_TRUE(run.status.has_value());
        EXPECT_EQ(*run.status, 0);
        EXPECT_EQ(run.out.rfind("usage: Corvane", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("-playback FILE"), std::string::npos);
        EXPECT_EQ(run.out.find("RunnerLoadGame"), std::string::npos) << "no game was loaded";
        EXPECT_FALSE(fs::exists(folder / "data" / "corvane")) << "nothing was written";
    }
}

// With no display to open a window on, the user is told so and the process
// fails, instead of a game running on where nobody sees it.
void ExpectNoWindow(const char* name, const char* driver)
{
    const fs::path folder = OutputFolder(std::string("no_display_") + name);
    auto env = UserEnvironment(folder);
    env["SDL_VIDEODRIVER"] = driver;
    env["XDG_RUNTIME_DIR"] = "";
    const GameRun run = RunCorvane(folder, {}, env, 60, name);
    ASSERT_TRUE(run.status.has_value()) << "the game ran on without a window:\n" << run.out;
    EXPECT_EQ(*run.status, 1);
    EXPECT_NE(run.err.find("Corvane: no window can be opened"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("-headless"), std::string::npos) << "the way out is named";
    EXPECT_EQ(run.out.find("RunnerLoadGame"), std::string::npos) << "no game was loaded";
}

// The X11 driver asked for with no X display.
TEST(CorvaneCommandLine, WithoutADisplayTheGameSaysSoAndFails) { ExpectNoWindow("x11", "x11"); }

// No driver asked for at all: the window system falls back to its offscreen
// driver, which is no display either.
TEST(CorvaneCommandLine, WithoutADisplayOrADriverAskedForTheGameSaysSoAndFails)
{
    if (fs::exists("/dev/dri"))
        GTEST_SKIP() << "this machine has a DRM device (/dev/dri), on which the window system could show the window "
                        "on the console itself: with no driver asked for, a window may open here";
    ExpectNoWindow("fallback", "");
}

// -headless runs the game beside the executable as a normal start does (and
// ends with status 0 once a room's creation code has run: the menu's, here
// reached at once by Escape on the intro's first step).
TEST(CorvaneCommandLine, HeadlessRunsTheGameBesideTheExecutable)
{
    const fs::path folder = OutputFolder("headless");
    const fs::path input = folder / "skip_intro.playback";
    ASSERT_TRUE(MakePlayback("skip_intro.txt", input));
    const GameRun run = RunCorvane(folder, {"-headless", "-playback", input.string(), "-playbackspeed", "0"},
                                   UserEnvironment(folder), 120);
    ASSERT_TRUE(run.status.has_value()) << run.out;
    EXPECT_EQ(*run.status, 0) << run.err;
    const std::string bundleGame = (fs::path(CorvanePath()).parent_path() / "assets" / "game.ios").string();
    EXPECT_NE(run.out.find("RunnerLoadGame() - " + bundleGame + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("no game data file"), std::string::npos) << run.err;
    EXPECT_EQ(RoomsEntered(folder / "memory.log"), (std::vector<std::string>{"INTRO", "MENU"}));
}

// A game that cannot be loaded is reported on the standard error, under the
// path the user gave, and the process fails.
TEST(CorvaneCommandLine, AGameThatCannotBeLoadedIsReportedOnStandardError)
{
    const fs::path folder = OutputFolder("bad_game");
    const std::string missing = (folder / "no" / "such" / "game.ios").string();
    // A copy of the game cut short.
    const fs::path bundleGame = fs::path(CorvanePath()).parent_path() / "assets" / "game.ios";
    const fs::path cut = folder / "cut" / "game.ios";
    fs::create_directories(cut.parent_path());
    {
        const std::string bytes = ReadText(bundleGame);
        ASSERT_GT(bytes.size(), 4096u);
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    struct Case {
        std::string path, message;
    };
    for (const Case& c : {Case{missing, "Unable to find game!!: " + missing + "\n"},
                          Case{cut.string(), "The game data file is damaged"}}) {
        SCOPED_TRACE(c.path);
        const GameRun run = RunCorvane(folder, {"-game", c.path}, UserEnvironment(folder), 60, "load");
        ASSERT_TRUE(run.status.has_value()) << run.out;
        EXPECT_EQ(*run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Unable to find game!!: " + (folder / "data").string()), std::string::npos)
            << "the save-area fallback is not what the user asked for";
    }
}

}  // namespace
