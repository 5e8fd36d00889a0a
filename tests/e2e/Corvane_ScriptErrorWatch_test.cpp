// The end-to-end tests' watch for script errors: a copy of the game whose
// console shows "ERROR in" or "FATAL ERROR in" fails the test at once with
// the report.  Planted on the console of a stand-in for the game (a shell
// script run where the game would run, E2E_CORVANE), the lines must be
// found by ScriptErrors, stop a run of RunCorvane before the stand-in ends
// by itself, and make a LAN pair's Trouble name the copy that showed them.

#include <gtest/gtest-spi.h>
#include <sys/stat.h>

#include "support/Wait.h"
#include "support/XServer.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace E2E;

// A script error as the runner's console shows it: the report between two
// rules of #s, then the calls that led there.
const std::string kRule = std::string(79, '#') + "\n";
const std::string kReport = kRule +
                            "ERROR in\naction number 1\nof  Step Event0\nfor object obj_planted:\n\n\n"
                            "Variable obj_planted.hp(100012, -2147483648) not set before reading it.\n" +
                            " at qvl_Object_obj_planted_Step_0 (line 3) - hp -= 1;\n" + kRule +
                            std::string(79, '-') + "\ncalled from - qvl_Object_obj_planted_Step_0 (line 3)\n";
const std::string kFatal = kRule + "FATAL ERROR in\naction number 2\nof Create Event\nfor object obj_planted:\n\n\n"
                                   "Push :: Execution Error - Variable Index out of range\n" +
                           kRule;

// What ScriptErrors keeps of a report: its first line and the lines after
// it up to the rule, indented, without the empty ones.
const std::string kReportFound =
    "ERROR in\n    action number 1\n    of  Step Event0\n    for object obj_planted:\n"
    "    Variable obj_planted.hp(100012, -2147483648) not set before reading it.\n"
    "     at qvl_Object_obj_planted_Step_0 (line 3) - hp -= 1;\n";
const std::string kFatalFound =
    "FATAL ERROR in\n    action number 2\n    of Create Event\n    for object obj_planted:\n"
    "    Push :: Execution Error - Variable Index out of range\n";

TEST(CorvaneScriptErrorWatch, ScriptErrorsFindsEachReportOnceAndNothingElse)
{
    std::string crlf;
    for (char c : kReport) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string unruled = "ERROR in\n";
    for (int i = 1; i <= 12; ++i) unruled += "line " + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::string console, found;
    };
    const Case cases[] = {
        {"a report", "Playback start time: 12\n" + kReport + "the game goes on\n", kReportFound},
        {"a fatal report", kFatal, kFatalFound},
        {"a report shown twice (the error box's and the log's)", kReport + kReport, kReportFound},
        {"two reports", kReport + "between\n" + kFatal, kReportFound + kFatalFound},
        {"a report with Windows line ends", crlf, kReportFound},
        {"a compilation error", "COMPILATION ERROR in code entry 7\n" + kRule, "COMPILATION ERROR in code entry 7\n"},
        {"a report without its closing rule: eight lines of it",
         unruled, "ERROR in\n    line 1\n    line 2\n    line 3\n    line 4\n    line 5\n    line 6\n    line 7\n"
                   "    line 8\n"},
        {"no script error", "ERROR!!! :: the sound device is busy\nError on load\nan error in the data\n", ""},
        {"an empty console", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptErrors(c.console), c.found) << c.name;
}

// A stand-in for the game: it writes what say.out and say.err hold (beside
// E2E_FAKE_SAY, or in its working folder) on its standard output and error,
// and ends by itself with status 0 after the seconds in say.seconds: a
// watch that ends it first has stopped it.  Where a script error is said,
// the stand-ins stay kStandInSeconds; elsewhere a second.
constexpr int kStandInSeconds = 20;

class StandIn {
public:
    explicit StandIn(const fs::path& folder) : m_path(folder / "stand-in.sh")
    {
        std::ofstream(m_path) << "#!/bin/sh\nsay=${E2E_FAKE_SAY:-say}\n"
                                 "[ -f \"$say.out\" ] && cat \"$say.out\"\n"
                                 "[ -f \"$say.err\" ] && cat \"$say.err\" >&2\n"
                                 "sleep \"$(cat \"$say.seconds\")\"\nexit 0\n";
        chmod(m_path.c_str(), 0755);
        const char* before = getenv("E2E_CORVANE");
        if (before) m_before = before;
        setenv("E2E_CORVANE", m_path.c_str(), 1);
    }
    ~StandIn()
    {
        if (m_before)
            setenv("E2E_CORVANE", m_before->c_str(), 1);
        else
            unsetenv("E2E_CORVANE");
    }
    static void Say(const fs::path& where, const std::string& out, const std::string& err, int seconds)
    {
        std::ofstream(where.string() + ".out", std::ios::binary) << out;
        std::ofstream(where.string() + ".err", std::ios::binary) << err;
        std::ofstream(where.string() + ".seconds") << seconds << "\n";
    }

private:
    fs::path m_path;
    std::optional<std::string> m_before;
};

// RunCorvane on the stand-in: the failures it reported, one text each.
std::vector<std::string> RunFailures(const fs::path& folder, const std::string& out, const std::string& err,
                                     GameRun* run)
{
    StandIn::Say(folder / "say", out, err, ScriptErrors(out + err).empty() ? 1 : kStandInSeconds);
    std::map<std::string, std::string> env = UserEnvironment(folder);
    env["E2E_FAKE_SAY"] = (folder / "say").string();
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        *run = RunCorvane(folder, {}, env, 3 * kStandInSeconds);
    }
    std::vector<std::string> failures;
    for (int i = 0; i < results.size(); ++i) failures.push_back(results.GetTestPartResult(i).message());
    return failures;
}

TEST(CorvaneScriptErrorWatch, ARunIsStoppedAtItsFirstScriptErrorAndFailsWithTheReport)
{
    const fs::path folder = OutputFolder("script-error-watch");
    StandIn standIn(folder);
    struct Case {
        const char* name;
        std::string out, err, found;  // found: none when the run is to pass and end by itself
    };
    const Case cases[] = {
        {"a report on the standard output", "Playback start time: 12\n" + kReport, "", kReportFound},
        {"a fatal report on the standard error", "", kFatal, kFatalFound},
        {"a console without a script error", "ERROR!!! :: the sound device is busy\n", "all well\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun run;
        const std::vector<std::string> failures = RunFailures(folder, c.out, c.err, &run);
        if (c.found.empty()) {
            EXPECT_EQ(failures, std::vector<std::string>{});
            EXPECT_EQ(run.status, 0) << "the stand-in ends by itself";
            continue;
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find("a script error on the game's console"), std::string::npos) << failures[0];
        EXPECT_NE(failures[0].find(c.found), std::string::npos) << failures[0];
        EXPECT_FALSE(run.status.has_value())
            << "the run was not stopped at the script error: the stand-in ended by itself after " << run.seconds
            << " s";
    }
}

// The LAN pair's copies run the stand-in in their namespace, each from its
// folder; the first trouble the pair reports while the test waits on it.
TEST(CorvaneScriptErrorWatch, ALanPairNamesTheCopyWhoseConsoleShowsAScriptError)
{
    std::string why;
    if (!LoopbackNamespaceAvailable(&why)) GTEST_SKIP() << "no loopback-only network namespace can be made: " << why;
    if (!XTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (tools/install-deps installs it)";
    const fs::path folder = OutputFolder("script-error-watch-lan");
    StandIn standIn(folder);
    XTest::Xvfb hostScreen, joinedScreen;
    ASSERT_TRUE(hostScreen.Start("64x64x24")) << hostScreen.why();
    ASSERT_TRUE(joinedScreen.Start("64x64x24")) << joinedScreen.why();
    struct Case {
        const char* name;
        std::string hostOut, hostErr, joinedOut, joinedErr;
        std::string trouble, report;  // a part of the trouble and the report it must quote
    };
    const Case cases[] = {
        {"the host's report", kReport, "", "", "", "the host's console shows a script error", kReportFound},
        {"the joined copy's fatal report", "", "", "", kFatal, "the joined copy's console shows a script error",
         kFatalFound},
        {"no script error", "all well\n", "", "", "all well\n", "ended (status 0)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pair = folder / (std::string("case-") + std::to_string(&c - cases));
        const LanCopy host{pair / "host", hostScreen.display, hostScreen.token()},
            joined{pair / "joined", joinedScreen.display, joinedScreen.token()};
        for (const LanCopy* copy : {&host, &joined}) fs::create_directories(copy->folder / "data");
        const int seconds = c.report.empty() ? 1 : kStandInSeconds;
        StandIn::Say(host.folder / "say", c.hostOut, c.hostErr, seconds);
        StandIn::Say(joined.folder / "say", c.joinedOut, c.joinedErr, seconds);
        LanPair run(pair, host, joined, 8, "5", 4);
        ASSERT_TRUE(run.Started());
        std::string trouble;
        const bool troubled = RunnerTest::WaitUntil(
            [&] {
                trouble = run.Trouble();
                if (trouble.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return !trouble.empty();
            },
            std::chrono::milliseconds(6000 * kStandInSeconds));
        run.Stop();
        ASSERT_TRUE(troubled) << "the pair reported nothing, though the stand-ins end after " << kStandInSeconds
                              << " s at most";
        EXPECT_NE(trouble.find(c.trouble), std::string::npos) << trouble;
        EXPECT_NE(trouble.find(c.report), std::string::npos) << trouble;
    }
}

}  // namespace
