// The built game on an X screen of its own, stopped by a signal while its
// error box is up: a game file that is not there brings up the box
// "Unable to find game!!", which nobody answers; SIGTERM (a service manager,
// `timeout`) or SIGINT (Ctrl-C) must still end the game, the box closed, as
// an orderly end (status 1: the game could not be started), whether the
// signal reaches the game alone or its whole process group.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "e2e_support.h"
#include "support/Wait.h"
#include "support/XServer.h"

namespace {

using namespace E2E;

// Whether the message box is shown over the game's window.
bool BoxWindowShown(const std::string& display) { return XTest::Client(display).BoxShown(); }

// The processes the game has started (the message box draws in one).
std::string Children(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::string list;
    std::getline(in, list);
    return list;
}

TEST(CorvaneSignals, AQuitSignalClosesTheErrorBoxAndEndsTheGame)
{
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";
    XTest::Xvfb screen;
    ASSERT_TRUE(screen.Start("1280x800x24")) << screen.why();
    std::string words;
    ASSERT_TRUE(DisplayReachable(screen.display, &words)) << words;

    struct Case {
        int sig;
        bool group;  // to the whole process group (a terminal's Ctrl-C, `timeout`)
        const char* name;
    };
    for (const Case& c : {Case{SIGTERM, false, "sigterm"}, Case{SIGINT, false, "sigint"},
                          Case{SIGTERM, true, "sigterm-group"}, Case{SIGINT, true, "sigint-group"}}) {
        SCOPED_TRACE(c.name);
        const fs::path folder = OutputFolder(std::string("signals-") + c.name);
        const std::map<std::string, std::string> env = {{"DISPLAY", screen.display},
                                                        {"SDL_VIDEODRIVER", "x11"},
                                                        {"SDL_AUDIODRIVER", "dummy"},
                                                        {"WAYLAND_DISPLAY", ""},
                                                        {"XDG_DATA_HOME", (folder / "data").string()}};
        const fs::path out = folder / "run.out.txt", err = folder / "run.err.txt";
        Process game({CorvanePath(), "-game", "/no/such.ios"}, env, out, err);
        ASSERT_TRUE(game.Started());

        // The box is up: its helper process runs and its window shows over
        // the game's (a loaded machine takes a while to get there).
        bool ended = false;
        const bool up = RunnerTest::WaitUntil(
            [&] {
                ended = game.Poll().has_value();
                return ended || (!Children(game.Pid()).empty() && BoxWindowShown(screen.display));
            },
            std::chrono::milliseconds(180000));
        ASSERT_TRUE(up && !ended) << "the error box never came up\n" << ReadText(out) << ReadText(err);

        const auto start = std::chrono::steady_clock::now();
        kill(c.group ? -game.Pid() : game.Pid(), c.sig);
        const std::optional<int> status = game.Wait(30);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(status.has_value()) << "the game still ran 30 s after the signal";
        EXPECT_EQ(*status, 1) << "an orderly end (the game could not be started), not the signal's";
        EXPECT_FALSE(BoxWindowShown(screen.display)) << "the box closed";
        EXPECT_NE(ReadText(out).find("Unable to find game!!: /no/such.ios"), std::string::npos);
        RecordProperty(std::string(c.name) + "_seconds", std::to_string(seconds));
    }
}

}  // namespace
