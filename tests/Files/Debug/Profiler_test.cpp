/*
 * Tests the profiler against a fake clock that the fixture puts in through Clock_SetTestSource, so
 * every measured time is exact. Samples nest into a call tree: a node per call path keeps calls
 * and time, and each finished frame adds three header words (frame time, step time, node count)
 * plus three words per node to the capture record. The debugger's block sends totals, the tree and
 * those words, and then starts afresh. The text dump merges call paths by name, sorts them by time
 * and is written at an interval or at shutdown. The zone and platform name tables are checked at
 * the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Files/Debug/Debug_Profiler.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Support/Support_Various.h"
#include "debug_test_support.h"
#include "Files/State/Shell.h"
#include "support/RunnerTestUtil.h"

using DebugTest::Reader;

namespace {

// A clock the test moves; every read also moves it by `perRead`.
int64_t g_clock = 0;
int64_t g_perRead = 0;
// Hands out the current time and then moves the clock on by g_perRead, so a nonzero g_perRead
// gives each clock read a cost the profiler has to leave out.
int64_t ClockNow()
{
    int64_t t = g_clock;
    g_clock += g_perRead;
    return t;
}
// Passed to the profiler next to ClockNow, so that an advance made through the profiler moves the
// same clock.
void ClockAdvance(int64_t n) { g_clock += n; }

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from the same clock value, with clock reads that cost nothing.
        g_clock = 1000000;
        g_perRead = 0;
        Clock_SetTestSource(ClockNow, ClockAdvance);
        // Profiler_Active is a global, so clearing it keeps one test's state out of the next.
        Profiler_Active = false;
    }
    void TearDown() override
    {
        p.Free();
        Profiler_Active = false;
        // The profiler is freed before the real clock source comes back.
        Clock_SetTestSource(nullptr, nullptr);
    }
    // Capture mode with profiling switched on, as the debugger does it.
    void StartCapture()
    {
        // With no dump file and no interval, Init leaves profiling off (see the disabled test), so
        // capture also needs SetEnabled.
        p.Init(nullptr, 0);
        p.SetEnabled(true);
    }
    // Moves the clock only between begin and end, so with free reads the sample's node gains
    // exactly `micros`.
    void Sample(int kind, int id, int64_t micros)
    {
        p.BeginSample(kind, id);
        g_clock += micros;
        p.EndSample();
    }
    CProfiler p;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

// A header line of the dump: the label padded to 30 characters, then the value.
std::string Field(const char* label, const char* value)
{
    char line[128];
    // %-30s left-aligns the label in 30 columns, matching the dump's header lines.
    snprintf(line, sizeof line, "%-30s %s", label, value);
    return line;
}

std::string TempDir()
{
    // mkdtemp fills in the XXXXXX in place, so the pattern has to be a writable array; if it fails
    // the tests fall back to /tmp itself.
    char pattern[] = "/tmp/profiler_test_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

}  // namespace

// --- Frame records ------------------------------------------------------------------------------

TEST_F(ProfilerTest, AFrameWithoutSamplesRecordsItsDurationLastStepAndOneNode)
{
    StartCapture();
    p.FrameStart();
    EXPECT_TRUE(Profiler_Active);
    g_clock += 700;
    p.FrameEnd();
    // A frame whose tree holds only the root writes just its three header words and no node words.
    EXPECT_EQ(p.CaptureWords(), (std::vector<uint32_t>{700, 0, 1}));

    // A frame with a step: the step's node words follow (root, then zone 21).
    p.FrameStart();
    g_clock += 10;
    p.BeginStepSample();
    g_clock += 300;
    p.EndStepSample();
    g_clock += 5;
    p.FrameEnd();
    EXPECT_EQ(p.CaptureWords(),
              (std::vector<uint32_t>{700, 0, 1, 315, 300, 2, 0, 0, 0xFFFF0001u, 600021, 300, 0xFFFFFFFFu}));
    EXPECT_EQ(p.FrameCount(), 2);
    // 700 + 315 over the two frames.
    EXPECT_EQ(p.FrameTotal(), 1015u);
    EXPECT_EQ(p.StepTotal(), 300u);
    EXPECT_EQ(p.WallTotal(), 700u) << "from the first frame start to the second";
}

TEST_F(ProfilerTest, LinksArePackedWithTheSiblingAboveTheChild)
{
    StartCapture();
    p.FrameStart();
    // Root -> A(1) -> {X(2), Y(3)}: X has next sibling 3 and no child.
    p.BeginSample(PROFILE_KIND_ENGINE, 4);
    Sample(PROFILE_KIND_BUILTIN, 7, 1);
    Sample(PROFILE_KIND_BUILTIN, 8, 1);
    p.EndSample();
    p.FrameEnd();
    const std::vector<uint32_t>& w = p.CaptureWords();
    // 3 header words plus 3 words for each of the 4 nodes, the root included.
    ASSERT_EQ(w.size(), 3u + 4 * 3);
    EXPECT_EQ(w[2], 4u);
    EXPECT_EQ(w[3 + 0 * 3 + 2], 0xFFFF0001u) << "root: no sibling, child 1";
    EXPECT_EQ(w[3 + 1 * 3 + 2], 0xFFFF0002u) << "A: no sibling, child 2";
    // The sibling index sits in the high 16 bits and the child in the low 16, with 0xFFFF meaning
    // none.
    EXPECT_EQ(w[3 + 2 * 3 + 2], 0x0003FFFFu) << "X: sibling 3, no child";
    EXPECT_EQ(w[3 + 3 * 3 + 2], 0xFFFFFFFFu);
    EXPECT_EQ(w[3 + 1 * 3], 600004u) << "zone 4 goes out as 4 + 6 x 100000";
    // Built-in kind ids go out unchanged, so the built-in kind adds nothing (the code kind adds
    // 100000 in the capture test).
    EXPECT_EQ(w[3 + 2 * 3], 7u);
}

TEST_F(ProfilerTest, ACallPathIsOneNodeAndTheSameZoneElsewhereAnother)
{
    StartCapture();
    p.FrameStart();
    Sample(PROFILE_KIND_ENGINE, PROFILE_ZONE_HANDLE_STEP, 10);
    Sample(PROFILE_KIND_ENGINE, PROFILE_ZONE_HANDLE_STEP, 20);
    ASSERT_EQ(p.Nodes().size(), 2u);
    // A second sample on the same path under the same parent merges into node 1: 10 + 20 gives 30
    // over 2 calls.
    EXPECT_EQ(p.Nodes()[1].calls, 2u);
    EXPECT_EQ(p.Nodes()[1].time, 30u);

    p.BeginSample(PROFILE_KIND_ENGINE, PROFILE_ZONE_DRAW_ROOM);
    Sample(PROFILE_KIND_ENGINE, PROFILE_ZONE_HANDLE_STEP, 5);
    p.EndSample();
    ASSERT_EQ(p.Nodes().size(), 4u) << "zone 4 under zone 12 is a node of its own";
    // The node key is kind << 28 | id; the engine kind is 6, as in the 600004 word above.
    EXPECT_EQ(p.Nodes()[3].key, (6u << 28) | 4u);
    EXPECT_EQ(p.Nodes()[3].calls, 1u);
    // Once every begin has its end, the current node is back at the root and the open-sample stack
    // is empty.
    EXPECT_EQ(p.CurrentNode(), 0);
    EXPECT_EQ(p.OpenSamples(), 0u);
    p.FrameEnd();
}

TEST_F(ProfilerTest, BookkeepingTimeIsLeftOutOfSamplesAndFrames)
{
    StartCapture();
    g_perRead = 100;  // every clock read costs 100 microseconds
    p.FrameStart();
    p.BeginSample(PROFILE_KIND_ENGINE, 1);
    p.BeginSample(PROFILE_KIND_ENGINE, 2);
    p.EndSample();
    p.EndSample();
    p.FrameEnd();
    g_perRead = 0;
    ASSERT_EQ(p.Nodes().size(), 3u);
    // Each BeginSample costs one read-to-read interval of bookkeeping; the
    // outer sample does not count the inner one's.
    EXPECT_EQ(p.Nodes()[2].time, 100u);
    EXPECT_EQ(p.Nodes()[1].time, 300u);
    // Without the cost of the clock reads, the frame would have measured 700.
    EXPECT_EQ(p.FrameTotal(), 500u) << "700 microseconds less 200 of bookkeeping";
    p.FrameStart();
    // Read after the next FrameStart, and it reports the 200 microseconds left out of the frame
    // just ended.
    EXPECT_EQ(p.LastFrameOverhead(), 200u) << "published for the frame pacing";
}

TEST_F(ProfilerTest, NothingIsProfiledWhileDisabledOrPausedAndAPauseIsNotWallTime)
{
    p.Init(nullptr, 0);
    p.FrameStart();
    EXPECT_FALSE(Profiler_Active) << "capture mode waits for the debugger to switch it on";
    p.FrameEnd();
    // Frames while disabled are not counted.
    EXPECT_EQ(p.FrameCount(), 0);

    p.SetEnabled(true);
    p.FrameStart();
    g_clock += 100;
    p.FrameEnd();
    p.SetPaused(true);
    EXPECT_FALSE(Profiler_Active);
    // These 5000 microseconds pass while paused and must not reach the wall total.
    g_clock += 5000;
    p.FrameStart();
    EXPECT_FALSE(Profiler_Active);
    p.FrameEnd();
    p.SetPaused(false);
    p.FrameStart();
    g_clock += 100;
    p.FrameEnd();
    EXPECT_EQ(p.FrameCount(), 2);
    // Wall time only accrues between consecutive profiled frames: the first frame has none before
    // it, and the pause breaks the chain before the last one.
    EXPECT_EQ(p.WallTotal(), 0u) << "the frame after a pause starts the wall clock again";

    p.FrameStart();
    // Switching off in the middle of a frame drops that frame, so the count stays at 2.
    p.SetEnabled(false);
    EXPECT_FALSE(Profiler_Active);
    p.FrameEnd();
    EXPECT_EQ(p.FrameCount(), 2);
}

TEST_F(ProfilerTest, AnUnbalancedEndSampleCountsNothing)
{
    StartCapture();
    p.FrameStart();
    // With no sample open, EndSample neither leaves the root nor counts a call on it.
    p.EndSample();
    EXPECT_EQ(p.Nodes().size(), 1u);
    EXPECT_EQ(p.Nodes()[0].calls, 0u);
    p.FrameEnd();
}

TEST_F(ProfilerTest, ACaptureRecordLargerThanOneDoublingStillFitsWhole)
{
    StartCapture();
    p.FrameStart();
    // 300 code entries with 99 built-ins under each: 30,000 nodes, 90,006
    // words, more than twice the first 32,768.
    constexpr int kNodes = 30000;
    for (int c = 0; c < 300; ++c) {
        p.BeginSample(PROFILE_KIND_CODE, c);
        // 300 code nodes plus 300 × 99 built-in nodes makes 30,000, and with the root 30,001
        // nodes, or 3 + 3 × 30,001 words.
        for (int b = 0; b < 99; ++b) Sample(PROFILE_KIND_BUILTIN, b, 1);
        p.EndSample();
    }
    p.FrameEnd();
    const std::vector<uint32_t>& w = p.CaptureWords();
    ASSERT_EQ(w.size(), 3u + 3u * (kNodes + 1));
    EXPECT_EQ(w[2], uint32_t(kNodes + 1));
    // The last node is built-in 98 (kind 0, so the word is 98) with 1 microsecond.
    EXPECT_EQ(w[w.size() - 3], 98u) << "the last node's id";
    EXPECT_EQ(w[w.size() - 2], 1u);
}

// --- The debugger's block -----------------------------------------------------------------------

TEST_F(ProfilerTest, WriteCaptureWithoutAProfiledFrameWritesOnlyZeroAndResetsNothing)
{
    StartCapture();
    auto reply = DebugTest::ReplyBuffer();
    // With no frame finished, the block is a single 32-bit zero, 4 bytes.
    p.WriteCapture(reply.get());
    EXPECT_EQ(reply->m_Position, 4);
    EXPECT_EQ(Reader::Of(*reply).S32(), 0);

    p.FrameStart();
    Sample(PROFILE_KIND_CODE, 3, 40);
    reply->Seek(0, 0);
    // The frame is still open, so it has not been finished and the block is still just the zero.
    p.WriteCapture(reply.get());  // inside the frame: nothing yet
    EXPECT_EQ(reply->m_Position, 4);
    p.FrameEnd();
    // A block with nothing to send clears neither the tree nor the frame count.
    EXPECT_EQ(p.Nodes().size(), 2u) << "the tree was kept";
    EXPECT_EQ(p.FrameCount(), 1);
}

TEST_F(ProfilerTest, WriteCaptureSendsTotalsTreeAndRecordsThenStartsAfresh)
{
    StartCapture();
    p.FrameStart();
    g_clock += 50;
    p.BeginStepSample();
    Sample(PROFILE_KIND_CODE, 9, 250);
    p.EndStepSample();
    p.FrameEnd();

    auto reply = DebugTest::ReplyBuffer();
    p.WriteCapture(reply.get());
    Reader r = Reader::Of(*reply);
    // Here the leading count is 1, where it was 0 with no finished frame.
    EXPECT_EQ(r.S32(), 1);
    // 50 + 250 = 300 microseconds, or 0.3 ms; the step total is 250 and the wall total is 0 with
    // one frame.
    EXPECT_FLOAT_EQ(r.F32(), 0.3f);   // frame total in ms
    EXPECT_FLOAT_EQ(r.F32(), 0.25f);  // step total
    EXPECT_FLOAT_EQ(r.F32(), 0.0f);   // wall total
    ASSERT_EQ(r.S32(), 3);
    // root, zone 21, code 9: id, calls, time, first child, next sibling
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0u);
    // In this block the links are separate signed words with -1 for none, unlike the packed halves
    // of the capture words.
    EXPECT_EQ(r.S32(), 1);
    EXPECT_EQ(r.S32(), -1);
    EXPECT_EQ(r.U32(), 600021u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 250u);
    EXPECT_EQ(r.S32(), 2);
    EXPECT_EQ(r.S32(), -1);
    // The code kind adds 100000 to the id, so code 9 goes out as 100009.
    EXPECT_EQ(r.U32(), 100009u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 250u);
    EXPECT_EQ(r.S32(), -1);
    EXPECT_EQ(r.S32(), -1);
    EXPECT_EQ(r.U32(), 1u) << "capture words follow";
    const size_t words = r.Left() / 4;
    EXPECT_EQ(words, 3u + 3 * 3);
    // The capture words hold this one frame: 300, 250 and 3 nodes, then the node words.
    EXPECT_EQ(r.U32(), 300u);
    EXPECT_EQ(r.U32(), 250u);
    EXPECT_EQ(r.U32(), 3u);

    // Sending resets the frame count, the tree back to a root only and the capture words, so a
    // second send has nothing to report.
    EXPECT_EQ(p.FrameCount(), 0);
    EXPECT_EQ(p.Nodes().size(), 1u);
    EXPECT_TRUE(p.CaptureWords().empty());
    reply->Seek(0, 0);
    p.WriteCapture(reply.get());
    EXPECT_EQ(reply->m_Position, 4) << "nothing new since";
}

// --- The dump ------------------------------------------------------------------------------------

TEST_F(ProfilerTest, TheDumpMergesCallPathsSortsByTimeAndNamesEveryKind)
{
    RunnerTest::ConsoleCapture console;
    const std::string dir = TempDir();
    const std::string path = dir + "/prof.txt";
    char* savedGamePath = GamePath;
    // A fixed game path makes the dump's first line predictable; the global is put back after the
    // dump.
    GamePath = const_cast<char*>("/games/test.ios");
    // Gives code entry 0 a name, which the dump then prints for the code sample with id 0.
    DebugTest::BytecodeEntry code(0, "gml_Script_scr_move", {0, 0, 0, 0});

    p.Init(path.c_str(), 0);
    EXPECT_TRUE(p.Enabled()) << "a dump file switches profiling on";
    for (int frame = 0; frame < 2; ++frame) {
        p.FrameStart();
        p.BeginStepSample();
        Sample(PROFILE_KIND_ENGINE, PROFILE_ZONE_HANDLE_STEP, 100);
        p.BeginSample(PROFILE_KIND_ENGINE, PROFILE_ZONE_DRAW_ROOM);
        Sample(PROFILE_KIND_ENGINE, PROFILE_ZONE_HANDLE_STEP, 300);
        p.EndSample();
        Sample(PROFILE_KIND_CODE, 0, 50);
        // Kind 5 has no name table, so its line is named <?>.
        Sample(5, 1, 10);
        p.EndStepSample();
        p.FrameEnd();
    }
    p.Dump();
    GamePath = savedGamePath;

    EXPECT_NE(console.Text().find("Dumping profile data to " + path + "\n"), std::string::npos);
    std::vector<std::string> lines = Lines(ReadFile(path));
    ASSERT_GE(lines.size(), 12u);
    // The game path, then in brackets the platform name, which is MacOSX for platform 1.
    EXPECT_EQ(lines[0], "/games/test.ios (MacOSX)");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], Field("Frame Count:", "2"));
    EXPECT_EQ(lines[3], Field("Frame total ms:", "0"));
    // Each frame's step covers 100 + 300 + 50 + 10 = 460 microseconds; over 2 frames that averages
    // 0.46 ms.
    EXPECT_EQ(lines[4], Field("Average frame time(ms):", "0.46"));
    EXPECT_EQ(lines[5], Field("Average step time(ms):", "0.46"));
    EXPECT_EQ(lines[6], "");
    char header[128];
    snprintf(header, sizeof header, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    EXPECT_EQ(lines[7], header);
    auto row = [](const char* name, double perFrame, double perCall, double calls) {
        char line[256];
        snprintf(line, sizeof line, "%-50s %-12.3f %-12.3f %.3f", name, perFrame, perCall, calls);
        return std::string(line);
    };
    // Largest time first; the two HandleStep paths are one line.
    EXPECT_EQ(lines[8], row("[DoAStep]", 0.46, 0.46, 1));
    // Both HandleStep paths together give 4 calls of 800 microseconds over 2 frames: 0.4 ms per
    // frame, 0.2 ms per call and 2 calls per frame.
    EXPECT_EQ(lines[9], row("[HandleStep]", 0.4, 0.2, 2));
    // DrawRoom's time includes the 300 of the HandleStep nested inside it.
    EXPECT_EQ(lines[10], row("[DrawRoom]", 0.3, 0.3, 1));
    EXPECT_EQ(lines[11], row("gml_Script_scr_move", 0.05, 0.05, 1));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[12], row("<?>", 0.01, 0.01, 1)) << "a kind other than 0, 1 and 6";
}

TEST_F(ProfilerTest, ADumpBeforeAnyFrameHasZeroAveragesAndAnUnwritableOneIsReported)
{
    RunnerTest::ConsoleCapture console;
    const std::string path = TempDir() + "/empty.txt";
    p.Init(path.c_str(), 0);
    p.Dump();
    std::vector<std::string> lines = Lines(ReadFile(path));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], Field("Frame Count:", "0"));
    // With no frames the averages come out as 0.00, without dividing by a frame count of zero.
    EXPECT_EQ(lines[4], Field("Average frame time(ms):", "0.00"));
    EXPECT_EQ(lines[5], Field("Average step time(ms):", "0.00"));

    p.Init("/nonexistent-dir/for/sure/prof.txt", 0);
    console.Clear();
    p.Dump();
    // A file that cannot be opened is announced and then reported on the console; nothing else is
    // written.
    EXPECT_EQ(console.Text(),
              "Dumping profile data to /nonexistent-dir/for/sure/prof.txt\n...FAILED to open file\n");
}

TEST_F(ProfilerTest, AnIntervalDumpsPeriodicallyAndANameWithoutADirectoryGoesToTheSaveArea)
{
    RunnerTest::ConsoleCapture console;
    const std::string dir = TempDir();
    const std::string path = dir + "/periodic.txt";
    // Dumps every 2 seconds.
    p.Init(path.c_str(), 2);
    auto frame = [&](int64_t micros) {
        p.FrameStart();
        g_clock += micros;
        p.FrameEnd();
    };
    frame(1000);  // the first frame end starts the interval
    frame(1000000);
    frame(1000000);
    // The third frame end comes exactly 2,000,000 microseconds after the first, and that is not
    // yet enough.
    EXPECT_EQ(access(path.c_str(), F_OK), -1) << "2 seconds have not passed yet";
    frame(1000);
    // The fourth frame end pushes the elapsed time past 2 seconds, and the dump then covers all
    // four frames.
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    EXPECT_NE(ReadFile(path).find(Field("Frame Count:", "4")), std::string::npos);

    Mac_SetDirectories("/game/", (dir + "/save/").c_str());
    p.Init("plain.txt", 0);
    // A bare file name is placed in the save directory given to Mac_SetDirectories.
    EXPECT_STREQ(p.Path(), (dir + "/save/plain.txt").c_str());
    // Puts back the real directories for the tests that follow.
    Mac_ResetDirectories();
}

TEST(ProfilerDumpSwitch, AZeroIntervalWritesTheFileOnlyAtShutdown)
{
    const std::string path = TempDir() + "/run.txt";
    {
        RunTest::RunHarness h;
        int32_t step = h.Code("step");
        // Gives the room an object with a step event, so that every tick runs a step.
        int32_t obj = h.AddObject(gdw::Object("obj_p").On(gdw::kEvStep, 0, step));
        gdw::Room room("rm_p");
        room.instances.push_back({.x = 0, .y = 0, .object = obj, .id = 100001});
        h.AddRoom(room);
        // The command line switches on dump mode with a dump interval of 0.
        ASSERT_TRUE(h.Start({"-profiledump", path, "0"}));
        EXPECT_TRUE(g_pProfiler->DumpMode());
        h.Tick(5);
        // Five ticks in, while the harness is still alive, nothing has been written.
        EXPECT_EQ(access(path.c_str(), F_OK), -1);
    }
    // Once the harness has been destroyed at the end of its scope, the file exists and covers all
    // 5 frames.
    const std::string text = ReadFile(path);
    std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[2], Field("Frame Count:", "5"));
    EXPECT_NE(text.find("\n[DoAStep] "), std::string::npos);
    EXPECT_NE(text.find("\n[HandleStep] "), std::string::npos);
    EXPECT_NE(text.find("\n[RoomSpeedSync] "), std::string::npos) << "the frame wait";
}

TEST(ProfilerNames, ZonesAndPlatforms)
{
    EXPECT_STREQ(Profiler_ZoneLabel(0), "HandleCollision");
    EXPECT_STREQ(Profiler_ZoneLabel(21), "DoAStep");
    EXPECT_STREQ(Profiler_ZoneLabel(26), "End_Frame");
    // Zones 0 to 26 have labels, and 27 gives no label.
    EXPECT_EQ(Profiler_ZoneLabel(27), nullptr);
    EXPECT_STREQ(Profiler_PlatformName(1), "MacOSX");
    EXPECT_STREQ(Profiler_PlatformName(18), "Windows UWP");
    // Platform ids 19 and -1 both get "?".
    EXPECT_STREQ(Profiler_PlatformName(19), "?");
    EXPECT_STREQ(Profiler_PlatformName(-1), "?");
}
