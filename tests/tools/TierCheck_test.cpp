// The include check (tiercheck) on small trees of its own: what passes, what
// fails and what it says.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "support/RunnerTestUtil.h"

namespace {

using RunnerTest::TempArea;

// Three tiers: Platform at the bottom, Files/Low above it, Files/High on top.
const char* kDoc =
    "# Layout\n"
    "\n"
    "## Tiers\n"
    "Lowest first:\n"
    "\n"
    "- **ground** `Platform`: the bottom.\n"
    "- **low** `Files/Low` `Files/Low/Sub`: the middle.\n"
    "- **high** `Files/High`: the top.\n"
    "\n"
    "## Other\n"
    "- **ignored** `Files/Ignored`: outside the section.\n";

// status is the tool's own exit code, or -1 when it could not be started or did not exit normally.
// No test expects -1, so either case fails the status check. output holds standard output and
// standard error together.
struct CheckRun {
    int status;
    std::string output;
};

// Runs tiercheck on the area's root with the arguments; its exit status and
// everything it wrote.
CheckRun RunCheck(const TempArea& area, const std::string& args)
{
    // The shell splits this line. The quotes keep the tool's path and the root whole if they
    // contain spaces, while args stays unquoted so that it can hold several options or none. 2>&1
    // sends error messages into the same pipe, since popen reads standard output only.
    std::string cmd = "'" + std::string(TIERCHECK_PATH) + "' '" + area.root + "' " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::string out;
    char chunk[512];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    // Called only after fread has reached the end of the output. Closing earlier could cut off a
    // tool that is still writing. The result is a wait status, not an exit code, so the next line
    // has to unpack it.
    int status = pclose(pipe);
    // A run ended by a signal has no exit code. It becomes -1, so a crash cannot pass for the 1 or
    // 2 that a failing tree is expected to give.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A tree whose only includes point down or stay inside an area.
void WriteCleanTree(const TempArea& area)
{
    area.Write("docs/architecture.md", kDoc);
    area.Write("Platform/Memory.h", "#pragma once\n");
    area.Write("Files/Low/Low.h", "#pragma once\n#include \"Platform/Memory.h\"\n");
    // <vector> names nothing in the tree, so an ordinary library include has to go through without
    // a complaint.
    area.Write("Files/Low/Low.cpp", "#include \"Files/Low/Low.h\"\n#include <vector>\n");
    // Files/Low/Sub is an area of its own on the same tier as Files/Low, so this include crosses
    // areas without pointing up.
    area.Write("Files/Low/Sub/Sub.cpp", "#include \"Files/Low/Low.h\"\n");
    // The top tier includes the tier directly below and also the one below that: an include may
    // skip tiers on its way down.
    area.Write("Files/High/High.cpp", "#include \"Files/Low/Low.h\"\n#include \"Platform/Memory.h\"\n");
    // A list with nothing but a comment holds no entries, so no stale entry can be reported for
    // the clean tree.
    area.Write("tools/tiers/allowed.txt", "# nothing points up\n");
}

}  // namespace

TEST(TierCheck, ATreeWhoseIncludesPointDownPasses)
{
    TempArea area;
    WriteCleanTree(area);
    CheckRun run = RunCheck(area, "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("0 upward includes"), std::string::npos) << run.output;
}

// Each case adds or rewrites files of the clean tree; the check then fails
// (status 1) with a message naming the place.
TEST(TierCheck, FaultsFailWithTheirPlace)
{
    // One changed tree and the result expected of it. files maps a path to the file's whole text,
    // so a path has one text per case. message is searched for as a substring and may stop partway
    // through a line of output.
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        // 0 for a tree that passes, 1 for a fault in the includes, areas or allow-list, 2 when the
        // document gives no usable tiers.
        int status;
        const char* message;
    };
    // Line numbers in the messages count blank lines: the first case has an include, an empty line
    // and the upward include, hence "Low.cpp:3". The allow-list excuses an upward include but not
    // one of game/. A main.cpp may include game/ but still not tests/.
    const Case cases[] = {
        {"an include of a higher tier",
         {{"Files/Low/Low.cpp", "#include \"Files/Low/Low.h\"\n\n#include \"Files/High/High.h\"\n"},
          {"Files/High/High.h", "#pragma once\n"}},
         1,
         "Files/Low/Low.cpp:3: includes Files/High/High.h, which is on the higher tier high (this file is on low)"},
        {"an include of a higher tier with spaces after the hash",
         {{"Platform/Memory.cpp", "#  include   \"Files/Low/Low.h\"\n"}},
         1,
         "Platform/Memory.cpp:1: includes Files/Low/Low.h"},
        {"a name beside the includer",
         {{"Platform/Memory.cpp", "#include \"Memory.h\"\n#include \"../Files/Low/Low.h\"\n"}},
         1,
         "Platform/Memory.cpp:2: includes Files/Low/Low.h"},
        {"an allow-list entry that no longer points up",
         {{"tools/tiers/allowed.txt", "Files/Low/Low.cpp Files/High/High.h  # gone\n"}},
         1,
         "allowed.txt:1: \"Files/Low/Low.cpp Files/High/High.h\" is no longer an upward include"},
        {"an area on no tier",
         {{"Files/Stray/Stray.cpp", "#include \"Platform/Memory.h\"\n"}},
         1,
         "the area Files/Stray is on no tier"},
        {"an area named outside the tiers section",
         {{"Files/Ignored/Ignored.cpp", "\n"}},
         1,
         "the area Files/Ignored is on no tier"},
        {"an allowed include of a higher tier",
         {{"Files/Low/Low.cpp", "#include \"Files/High/High.h\"\n"},
          {"Files/High/High.h", "#pragma once\n"},
          {"tools/tiers/allowed.txt", "Files/Low/Low.cpp Files/High/High.h\n"}},
         0,
         "1 upward includes, all on the allow-list"},
        {"a commented-out include",
         {{"Files/Low/Low.cpp", "// #include \"Files/High/High.h\"\n"}, {"Files/High/High.h", "#pragma once\n"}},
         0,
         ""},
        {"an include of the game",
         {{"Files/High/High.cpp", "#include \"Files/Low/Low.h\"\n#include \"game/support/Game.h\"\n"},
          {"game/support/Game.h", "#pragma once\n"}},
         1,
         "Files/High/High.cpp:2: includes game/support/Game.h, which is not part of the runner (game/ is built on "
         "the runner, never under it)"},
        {"an angled include of the tests' harness, even where no such file is",
         {{"Platform/Memory.cpp", "#include <tests/support/Wait.h>\n"}},
         1,
         "Platform/Memory.cpp:1: includes tests/support/Wait.h, which is not part of the runner (tests/"},
        {"an include of a tool by a path from beside the includer",
         {{"Files/Low/Sub/Sub.cpp", "#include \"Files/Low/Low.h\"\n#include \"../../../tools/gamedata/Writer.h\"\n"},
          {"tools/gamedata/Writer.h", "#pragma once\n"}},
         1,
         "Files/Low/Sub/Sub.cpp:2: includes tools/gamedata/Writer.h, which is not part of the runner (tools/"},
        {"an include of the game that the allow-list names",
         {{"Files/Low/Low.cpp", "#include \"game/Game.h\"\n"},
          {"game/Game.h", "#pragma once\n"},
          {"tools/tiers/allowed.txt", "Files/Low/Low.cpp game/Game.h\n"}},
         1,
         "Files/Low/Low.cpp:1: includes game/Game.h, which is not part of the runner"},
        {"a program's entry that hands over the game",
         {{"Files/High/main.cpp", "#include \"Files/High/High.h\"\n#include \"game/support/Link.h\"\n"},
          {"Files/High/High.h", "#pragma once\n"},
          {"game/support/Link.h", "#pragma once\n"}},
         0,
         "0 upward includes"},
        {"a program's entry that includes the tests' harness",
         {{"Files/High/main.cpp", "#include \"tests/support/Wait.h\"\n"}, {"tests/support/Wait.h", "#pragma once\n"}},
         1,
         "Files/High/main.cpp:1: includes tests/support/Wait.h, which is not part of the runner"},
        {"a document without tiers",
         {{"docs/architecture.md", "# Layout\n\n## Tiers\nnone yet\n"}},
         2,
         "no tier lines"},
        {"an area on two tiers",
         {{"docs/architecture.md", "## Tiers\n- **a** `Platform`: one.\n- **b** `Platform`: two.\n"}},
         2,
         "Platform is on two tiers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new area for each case keeps files added by one case out of the next.
        TempArea area;
        WriteCleanTree(area);
        // Has to follow WriteCleanTree, or the clean texts would replace the case's own versions
        // of the same paths.
        for (const auto& [path, text] : c.files) area.Write(path, text);
        CheckRun run = RunCheck(area, "");
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

TEST(TierCheck, ListPrintsTheUpwardIncludesAsAnAllowListThatPasses)
{
    TempArea area;
    WriteCleanTree(area);
    area.Write("Files/High/High.h", "#pragma once\n");
    // The same include twice, to show that the list holds a pair once however often it occurs.
    area.Write("Files/Low/Low.cpp", "#include \"Files/High/High.h\"\n#include \"Files/High/High.h\"\n");
    // Files/Low/Sub/../Low.h reduces to Files/Low/Low.h, the form the list must print.
    area.Write("Platform/Memory.cpp", "#include \"Files/Low/Sub/../Low.h\"\n");
    CheckRun list = RunCheck(area, "--list");
    // Listing succeeds even though the tree has upward includes. The checks below need the list,
    // so the test stops here if it fails.
    ASSERT_EQ(list.status, 0) << list.output;
    // One entry per pair, the path made plain.
    EXPECT_NE(list.output.find("\nFiles/Low/Low.cpp Files/High/High.h\n"), std::string::npos) << list.output;
    // Two equal entries in a row would contain this text: the end of the first, a newline, then
    // the whole second.
    EXPECT_EQ(list.output.find("Files/High/High.h\nFiles/Low/Low.cpp Files/High/High.h"), std::string::npos);
    EXPECT_NE(list.output.find("\nPlatform/Memory.cpp Files/Low/Low.h\n"), std::string::npos) << list.output;
    // Without the list the same tree fails, so the pass below is due to the list alone.
    EXPECT_EQ(RunCheck(area, "").status, 1);
    // The output is used unedited, so every line that --list prints has to be readable as part of
    // an allow-list.
    area.Write("tools/tiers/allowed.txt", list.output);
    CheckRun run = RunCheck(area, "");
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(TierCheck, StatsCountTheCircleOfAreas)
{
    TempArea area;
    WriteCleanTree(area);
    CheckRun clean = RunCheck(area, "--stats");
    ASSERT_EQ(clean.status, 0) << clean.output;
    // The four are Platform, Files/Low, Files/Low/Sub and Files/High.
    EXPECT_NE(clean.output.find("areas 4\n"), std::string::npos) << clean.output;
    EXPECT_NE(clean.output.find("circles of areas (strongly connected components): none"), std::string::npos)
        << clean.output;
    // Low and High include each other: one circle of two areas, closed by
    // the two files that carry those includes.
    area.Write("Files/High/High.h", "#pragma once\n");
    // The other half of the circle is already there: High.cpp of the clean tree includes
    // Files/Low/Low.h. Files/Low/Sub also includes Low.h, but nothing includes Sub, so it stays
    // outside the circle.
    area.Write("Files/Low/Low.cpp", "#include \"Files/High/High.h\"\n");
    CheckRun circle = RunCheck(area, "--stats");
    // The upward include is not on the allow-list, yet --stats reports it and still exits with 0.
    ASSERT_EQ(circle.status, 0) << circle.output;
    // Only Low.cpp counts here, as the include from High.cpp points down.
    EXPECT_NE(circle.output.find("upward includes 1 (in 1 files)"), std::string::npos) << circle.output;
    EXPECT_NE(circle.output.find("strongly connected components): 2 areas"), std::string::npos) << circle.output;
    // These are Low.cpp and High.cpp. High.h includes nothing and so closes nothing.
    EXPECT_NE(circle.output.find("files closing a circle 2\n"), std::string::npos) << circle.output;
    EXPECT_NE(circle.output.find("circle: Files/High Files/Low\n"), std::string::npos) << circle.output;
}
