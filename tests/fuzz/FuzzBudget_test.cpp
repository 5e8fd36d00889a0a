// The budget's measure and check (targets/FuzzBudget.h) and its table
// (Files/State/Reader_Budget.h): the heap is counted whoever asks for it (a
// library's blocks, another thread's), its peak is kept when blocks are
// freed again, the harness's own work in a pause is not counted, a span is
// checked against its own row, an input past its row is a finding that
// names the row, the input's size and what it took, the corpus replay fails
// with that finding, and README.md lists the same table.

#include <gtest/gtest.h>
#include <time.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/State/Reader_Budget.h"
#include "support/RunnerTestUtil.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/fuzz_replay.h"
#include "tests/fuzz/targets/FuzzBudget.h"

namespace {

constexpr int64_t kMiB = 1 << 20;

// Writes to every page, so that the block cannot be left out by the
// compiler or the allocator.
void Touch(void* block, size_t size) { memset(block, 1, size); }

template <class F>
Fuzz::Cost Measured(size_t input, F f)
{
    Fuzz::Budget_Begin(input);
    f();
    return Fuzz::Budget_End();
}

double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs on the processor for `seconds` of the process's time.
void Spin(double seconds)
{
    const double until = ProcessSeconds() + seconds;
    volatile uint64_t n = 0;
    while (ProcessSeconds() < until) n = n + 1;
}

TEST(FuzzBudget, CountsTheHeapWhoeverAsksForIt)
{
    ASSERT_TRUE(Fuzz::Budget_CountsHeap());
    struct Case {
        const char* what;
        std::function<void()> take;  // takes about 8 MiB at once, and gives it back
    };
    const Case cases[] = {
        {"malloc", [] {
             void* p = malloc(8 * kMiB);
             Touch(p, 8 * kMiB);
             free(p);
         }},
        {"calloc", [] {
             void* p = calloc(8, kMiB);
             Touch(p, 8 * kMiB);
             free(p);
         }},
        {"realloc growing a block", [] {
             void* p = malloc(kMiB);
             for (size_t n = 2; n <= 8; ++n) p = realloc(p, n * kMiB);
             Touch(p, 8 * kMiB);
             free(p);
         }},
        {"posix_memalign", [] {
             void* p = nullptr;
             ASSERT_EQ(posix_memalign(&p, 4096, 8 * kMiB), 0);
             Touch(p, 8 * kMiB);
             free(p);
         }},
        {"new[]", [] {
             std::vector<uint8_t> v(8 * kMiB, 1);
             ASSERT_EQ(v[12345], 1);
         }},
        {"another thread", [] {
             std::thread t([] {
                 std::vector<uint8_t> v(8 * kMiB, 1);
                 ASSERT_EQ(v[777], 1);
             });
             t.join();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Fuzz::Cost cost = Measured(0, c.take);
        EXPECT_GE(cost.peakBytes, 8 * kMiB);
        EXPECT_LT(cost.peakBytes, 26 * kMiB);
        EXPECT_GE(cost.allocations, 1u);
    }
    // A library's blocks of its own: deflate's window and hash chains, about
    // 256 KiB, with the input and output made before the measure.
    std::vector<uint8_t> in(kMiB), out(compressBound(uLong(in.size())));
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 2654435761u >> 24);
    uLongf n = uLongf(out.size());
    const Fuzz::Cost zlib = Measured(0, [&] { ASSERT_EQ(compress2(out.data(), &n, in.data(), uLong(in.size()), 9), Z_OK); });
    EXPECT_GE(zlib.peakBytes, 200 * 1024);
    EXPECT_LT(zlib.peakBytes, kMiB);
}

TEST(FuzzBudget, KeepsThePeakAndCountsWhatStays)
{
    void* kept = nullptr;
    const Fuzz::Cost cost = Measured(100, [&] {
        void* big = malloc(16 * kMiB);
        Touch(big, 16 * kMiB);
        free(big);
        kept = malloc(2 * kMiB);
        Touch(kept, 2 * kMiB);
    });
    EXPECT_GE(cost.peakBytes, 16 * kMiB);
    EXPECT_LT(cost.peakBytes, 17 * kMiB);
    EXPECT_EQ(cost.inputBytes, 100u);
    // What the input left counts in its measure, not in the next one's.
    const Fuzz::Cost next = Measured(0, [&] { free(kept); });
    EXPECT_LT(next.peakBytes, 64 * 1024);
}

TEST(FuzzBudget, CountsProcessorTimeOfTheCall)
{
    const Fuzz::Cost cost = Measured(0, [] { Spin(0.05); });
    EXPECT_GE(cost.seconds, 0.05);
    // The measure does not run on when it has ended.
    Spin(0.05);
    const Fuzz::Cost quiet = Measured(0, [] {});
    EXPECT_LT(quiet.seconds, 0.05);
}

TEST(FuzzBudget, APauseCountsNeitherItsTimeNorItsHeap)
{
    void* kept = nullptr;
    const Fuzz::Cost cost = Measured(0, [&] {
        void* before = malloc(kMiB);
        Touch(before, kMiB);
        {
            Fuzz::BudgetPause harness;
            void* big = malloc(32 * kMiB);
            Touch(big, 32 * kMiB);
            free(big);
            kept = malloc(8 * kMiB);  // left by the pause: not the reader's
            Touch(kept, 8 * kMiB);
            Spin(0.1);
        }
        void* after = malloc(4 * kMiB);
        Touch(after, 4 * kMiB);
        free(after);
        free(before);
    });
    free(kept);
    // 1 MiB before the pause, 5 MiB after it at most.
    EXPECT_GE(cost.peakBytes, 5 * kMiB);
    EXPECT_LT(cost.peakBytes, 6 * kMiB);
    EXPECT_LT(cost.seconds, 0.1);
}

TEST(FuzzBudget, ASpanIsCheckedAgainstItsOwnRowAndCountsInTheWhole)
{
    const CReaderBudget* buffer = ReaderBudget_Find("buffer");
    ASSERT_NE(buffer, nullptr);
    struct Case {
        const char* what;
        int64_t inSpan;  // MiB taken inside the span on an input of 2 MiB
        bool finding;
    };
    // The span's row ("buffer_load") allows 1 MiB + 1.25 times the input.
    const Case cases[] = {{"within the span's row", 3, false}, {"past the span's row", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Fuzz::Cost cost = Measured(2 * kMiB, [&] {
            // A peak of the input's before the span stays its peak.
            void* before = malloc(8 * kMiB);
            Touch(before, 8 * kMiB);
            free(before);
            void* outside = malloc(kMiB);
            Touch(outside, kMiB);
            {
                Fuzz::BudgetSpan span("buffer_load", 2 * kMiB);
                void* inside = malloc(size_t(c.inSpan * kMiB));
                Touch(inside, size_t(c.inSpan * kMiB));
                free(inside);
            }
            free(outside);
        });
        // The whole input's peak is the one before the span.
        EXPECT_GE(cost.peakBytes, 8 * kMiB);
        EXPECT_LT(cost.peakBytes, 9 * kMiB);
        const std::string findings = Fuzz::Budget_Findings(*buffer, cost);
        if (!c.finding) {
            EXPECT_EQ(findings, "");
            continue;
        }
        EXPECT_NE(findings.find("to the reader \"buffer_load\" took 5.0 MiB of heap at its peak, past its row's 3.5 MiB"),
                  std::string::npos)
            << findings;
    }
}

TEST(FuzzBudget, AFindingNamesTheRowTheInputAndTheCost)
{
    const CReaderBudget row = {"test_reader", "a test", 4 * kMiB, 2, 1, 0.5, 1.0, 0.5, "decoded pixels", 16 * kMiB, 0};
    struct Case {
        const char* what;
        Fuzz::Cost cost;
        const char* finding;  // empty: within the row
    };
    auto cost = [](uint64_t in, uint64_t out, int64_t peak, double seconds) {
        Fuzz::Cost c;
        c.inputBytes = in;
        c.outputBytes = out;
        c.peakBytes = peak;
        c.seconds = seconds;
        return c;
    };
    const Case cases[] = {
        {"within both", cost(kMiB, 0, 6 * kMiB, 1.4), ""},
        {"the output allows more", cost(kMiB, 4 * kMiB, 10 * kMiB, 3.4), ""},
        {"past the heap",
         cost(kMiB, 0, 7 * kMiB, 0.1),
         "the input of 1048576 bytes (0 bytes of decoded pixels) to the reader \"test_reader\" took 7.0 MiB of "
         "heap at its peak, past its row's 6.0 MiB (4 MiB + 2 x input + 1 x output)"},
        {"past the time",
         cost(kMiB, 2 * kMiB, 0, 2.6),
         "the input of 1048576 bytes (2097152 bytes of decoded pixels) to the reader \"test_reader\" took 2.600 s "
         "of processor time, past its row's 2.500 s (0.5 s + 1 s per MiB of input + 0.5 s per MiB of output)"},
        {"past both",
         cost(0, 0, 5 * kMiB, 0.6),
         "the input of 0 bytes (0 bytes of decoded pixels) to the reader \"test_reader\" took 5.0 MiB of heap at "
         "its peak, past its row's 4.0 MiB (4 MiB + 2 x input + 1 x output), and 0.600 s of processor time, past "
         "its row's 0.500 s (0.5 s + 1 s per MiB of input + 0.5 s per MiB of output)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Fuzz::Budget_Check(row, c.cost), c.finding);
    }
}

// A target that takes as many MiB of heap as its first byte says.
int Taking(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const size_t n = size_t(data[0]) * size_t(kMiB);
    void* block = malloc(n);
    Touch(block, n);
    free(block);
    return 0;
}

TEST(FuzzBudget, TheReplayFailsWithTheFindingOfTheInputPastItsRow)
{
    const CReaderBudget row = {"test_reader", "a test", 4 * kMiB, 64, 0, 10, 0, 0, nullptr, 0, 0};
    RunnerTest::TempArea area;
    const std::vector<std::string> files = {area.Write("corpus/1-small", std::string(1, '\2')),
                                            area.Write("corpus/2-large", std::string(1, '\6')),
                                            area.Write("corpus/3-never", std::string(1, '\1'))};
    const std::string failure = FuzzReplay::Run(files, Taking, FuzzReplay::kInputBound, nullptr, &row);
    EXPECT_NE(failure.find("the replay found a cost past the budget at the input " + area.root + "/corpus/2-large: "
                           "the input of 1 bytes to the reader \"test_reader\" took 6.0 MiB of heap at its peak, "
                           "past its row's 4.0 MiB (4 MiB + 64 x input)"),
              std::string::npos)
        << failure;
    // Within the row the replay passes.
    EXPECT_EQ(FuzzReplay::Run({files[0], files[2]}, Taking, FuzzReplay::kInputBound, nullptr, &row), "");
}

// A target that runs on the processor for as many seconds as its first byte
// says.
int Running(const uint8_t* data, size_t size)
{
    if (size > 0) Spin(double(data[0]));
    return 0;
}

TEST(FuzzBudget, AnInputPastTheMostItsRowAllowsIsAFindingWhileItRuns)
{
    // At most 0.1 s, and 0.1 s more for every MiB of output up to 2 MiB.
    const CReaderBudget row = {"test_reader", "a test", 4 * kMiB, 1, 0, 0.1, 0, 0.1, "bytes", 2 * kMiB, 0};
    EXPECT_DOUBLE_EQ(ReaderBudget_SecondsAtMost(row, 1000), 0.3);
    RunnerTest::TempArea area;
    const std::vector<std::string> files = {area.Write("corpus/1-long", std::string(1, '\x14'))};
    // The replay's own bound is far beyond the watch's 0.3 s (and far below
    // the input's 20 s).
    const std::string failure = FuzzReplay::Run(files, Running, std::chrono::milliseconds(10000), nullptr, &row);
    EXPECT_NE(failure.find("the replay found a cost past the budget at the input " + area.root + "/corpus/1-long: "
                           "the input of 1 bytes to the reader \"test_reader\" took more than 0.300 s of processor "
                           "time and is still running"),
              std::string::npos)
        << failure;
}

// The table has a row for every fuzz target and the LAN packets, and its
// other rows are spans that a target measures.
TEST(ReaderBudgetTable, HasARowForEveryReader)
{
    std::set<std::string> readers = {"lan_packets", "buffer_load"};
#define FUZZ_READER_NAME(fn, dir) readers.insert(#dir);
    FUZZ_TARGETS(FUZZ_READER_NAME)
#undef FUZZ_READER_NAME
    std::set<std::string> rows;
    for (const CReaderBudget& row : g_ReaderBudgets) {
        EXPECT_TRUE(rows.insert(row.reader).second) << "two rows of " << row.reader;
        EXPECT_GT(row.memoryFloor, 0) << row.reader;
        EXPECT_GT(row.secondsFloor, 0) << row.reader;
        EXPECT_EQ(row.output != nullptr, row.memoryPerOutputByte > 0 || row.secondsPerOutputMiB > 0) << row.reader;
    }
    EXPECT_EQ(rows, readers);
}

// README.md's table, row by row as the header states it.
TEST(ReaderBudgetTable, TheReadmeListsTheSameRows)
{
    std::ifstream in(README_PATH);
    ASSERT_TRUE(in) << README_PATH;
    std::vector<std::string> listed;
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (line.rfind("| reader |", 0) == 0) inTable = true;
        else if (inTable && line.rfind("| `", 0) == 0) listed.push_back(line);
        else if (inTable && line.rfind("|", 0) != 0) break;
    }
    std::vector<std::string> stated;
    for (const CReaderBudget& row : g_ReaderBudgets)
        stated.push_back(std::string("| `") + row.reader + "` | " + row.what + " | " + ReaderBudget_MemoryText(row) +
                         " | " + ReaderBudget_SecondsText(row) + " | " + ReaderBudget_OutputText(row) + " |");
    std::ostringstream expected;
    for (const std::string& s : stated) expected << s << "\n";
    EXPECT_EQ(listed, stated) << "README.md's budget table should read:\n" << expected.str();
}

}  // namespace
