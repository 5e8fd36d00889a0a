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
    const GameRun run = RunCorvane(folder, {"-playback", input.string(), "-playbackspeed", "0"}, env, 850);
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
TEST(CorvaneCommandLine, WithoutADisplayTheGameSaysSoAndFails)
{
    const fs::path folder = OutputFolder("no_display");
    struct Case {
        const char* name;
        const char* driver;
    };
    // The X11 driver asked for with no X display; no driver asked for at all
    // (the window system falls back to its offscreen driver).
    for (const Case& c : {Case{"x11", "x11"}, Case{"fallback", ""}}) {
        SCOPED_TRACE(c.name);
        if (!*c.driver && fs::exists("/dev/dri")) {
            // A DRM device could show the window on the console itself.
            continue;
        }
        auto env = UserEnvironment(folder);
        env["SDL_VIDEODRIVER"] = c.driver;
        env["XDG_RUNTIME_DIR"] = "";
        const GameRun run = RunCorvane(folder, {}, env, 60, c.name);
        ASSERT_TRUE(run.status.has_value()) << "the game ran on without a window:\n" << run.out;
        EXPECT_EQ(*run.status, 1);
        EXPECT_NE(run.err.find("Corvane: no window can be opened"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("-headless"), std::string::npos) << "the way out is named";
        EXPECT_EQ(run.out.find("RunnerLoadGame"), std::string::npos) << "no game was loaded";
    }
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
