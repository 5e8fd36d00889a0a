/*
 * Tests the support helpers: the clock (real sleeps, the frame wait, and a playback frame clock),
 * the fixed-rate and wall-clock game timer, turning hashes into line breaks, small byte, depth,
 * environment and string-record helpers, the CSV parser, and loading CSV files into grids.
 * Clock_Init starts each clock test. Clock_SetTestSource swaps the clock's time reading and its
 * sleep for lambdas, and passing nullptr for both restores them. Clock_UseFrameClock(-1.0) turns
 * the frame clock off again. The tests share global state, namely g_NewTextMode, g_Headless and
 * the clock's sources, so each test puts back what it changes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/IO/LoadSave.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"
#include "support/TestGame.h"

namespace {

TEST(Clock, SleepsAtLeastAsLongAsAsked)
{
    Clock_Init();
    int64_t t0 = Clock_Now();
    // Right after Clock_Init the reading is non-negative. The times below are differences between
    // readings, in microseconds (16666 is one frame at 60 per second).
    EXPECT_GE(t0, 0);
    // A zero or negative sleep must simply return. t1 is read after these calls, so they add
    // nothing to the timed check.
    Clock_Sleep(0);
    Clock_Sleep(-5);
    int64_t t1 = Clock_Now();
    Clock_Sleep(2000);
    EXPECT_GE(Clock_Now() - t1, 2000);
    int64_t t2 = Clock_Now();
    Clock_BusyWait(500);
    EXPECT_GE(Clock_Now() - t2, 500);
}

// The frame wait: sleeps to the margin before the time, then polls the
// clock; it never ends early, with any margin (a margin of the whole wait or
// more is a busy-wait), and a test clock is advanced by the whole wait once.
TEST(Clock, TheFrameWaitSleepsToItsMarginAndEndsNoEarlierThanAsked)
{
    Clock_Init();
    // Four margins: none, part of the wait, the whole 3000 µs wait (a pure busy-wait), and a
    // negative one. Each must still take at least 3000 µs.
    for (int64_t margin : {int64_t(0), int64_t(1000), int64_t(3000), int64_t(-4)}) {
        SCOPED_TRACE(margin);
        const int64_t t = Clock_Now();
        Clock_SleepThenBusyWait(3000, margin);
        EXPECT_GE(Clock_Now() - t, 3000);
    }
    const int64_t t = Clock_Now();
    Clock_SleepThenBusyWait(0, 1000);
    Clock_SleepThenBusyWait(-7, 1000);
    // Waits of zero or less return at once, whatever the margin.
    EXPECT_LT(Clock_Now() - t, 1000000) << "returns at once (bounded loosely: the machine may be loaded)";

    // It is static so that the capture-less lambdas below can reach it.
    static std::vector<int64_t> advanced;
    advanced.clear();
    // The test clock always reads 5, so polling could never see the time pass. The wait must
    // instead advance this clock once by the whole 16666, not by a sleep and then polled steps. A
    // zero wait advances nothing.
    Clock_SetTestSource([] { return int64_t(5); }, [](int64_t n) { advanced.push_back(n); });
    Clock_SleepThenBusyWait(16666, 1000);
    Clock_SleepThenBusyWait(0, 1000);
    Clock_SetTestSource(nullptr, nullptr);
    EXPECT_EQ(advanced, (std::vector<int64_t>{16666}));
}

// A playback run's frame clock: on the thread that turned it on, the time
// moves only in the frame wait and by exactly the wait's frame time, at any
// speed; the real part of the wait is the frame time divided by the speed,
// counted from the end of the previous wait (none at speed 0).  The game's
// time of day moves with it.  Sleeps and other threads keep the real clock.
TEST(Clock, TheFrameClockMovesOneFrameTimeAFrameOnItsOwnThreadOnly)
{
    static int64_t realNow;
    static std::vector<int64_t> realWaits;
    struct Case {
        double speed;
        int64_t work;  // real time each frame's work takes (and a sleep of 2 ms)
        std::vector<int64_t> waits;
    };
    // The real part is 16666 / speed minus the real time already spent since the last wait. At
    // speed 2 that is 8333 − (3000 + 2000) = 3333. At speed 4 it is 4166 − 8000 < 0, so there is
    // no wait. At speed 1 with no work it is 16666 − 2000 = 14666. At speed 0 there is never a
    // real wait.
    for (const Case& c : {Case{0.0, 5000, {}}, Case{2.0, 3000, {3333, 3333, 3333}},
                          Case{4.0, 6000, {}}, Case{1.0, 0, {14666, 14666, 14666}}}) {
        SCOPED_TRACE(c.speed);
        // Every case starts from the same real time, so start and the expected waits are known.
        realNow = 1000000;
        realWaits.clear();
        Clock_SetTestSource([] { return realNow; },
                            [](int64_t n) {
                                realNow += n;
                                realWaits.push_back(n);
                            });
        Clock_UseFrameClock(c.speed);
        EXPECT_TRUE(Clock_FrameClockOn());
        const int64_t start = Clock_Now();
        EXPECT_EQ(start, 1000000) << "it starts at the present time";
        for (int frame = 1; frame <= 3; ++frame) {
            realNow += c.work;
            // This goes through the test sleep, so it moves realNow by 2000 and records it, while
            // the frame time stands still.
            Clock_Sleep(2000);  // a sleep inside a step waits real time only
            EXPECT_EQ(Clock_Now(), start + (frame - 1) * 16666) << "only the frame wait moves it";
            Clock_SleepThenBusyWait(16666, 1000);
            EXPECT_EQ(Clock_Now(), start + frame * 16666);
        }
        // The sleeps of 2 ms were real waits; the rest are the frame waits'
        // real parts.
        std::vector<int64_t> frameWaits;
        // Filtering on 2000 works only because no expected frame wait equals 2000.
        for (int64_t w : realWaits)
            if (w != 2000) frameWaits.push_back(w);
        EXPECT_EQ(frameWaits, c.waits);
        // A negative speed turns the frame clock off.
        Clock_UseFrameClock(-1.0);
        EXPECT_FALSE(Clock_FrameClockOn());
        EXPECT_EQ(Clock_Now(), realNow) << "off again: the real clock";
        Clock_SetTestSource(nullptr, nullptr);
    }

    // On the steady clock: another thread's time passes while the frame
    // clock's thread sees none.
    Clock_Init();
    // At speed 0 the frame wait has no real part, so this thread's clock moves only when it is
    // told to.
    Clock_UseFrameClock(0.0);
    const int64_t frameTime = Clock_Now();
    const int64_t day = Clock_TimeOfDay();
    int64_t otherBefore = 0, otherAfter = 0;
    std::thread other([&] {
        otherBefore = Clock_Now();
        Clock_Sleep(3000);
        otherAfter = Clock_Now();
    });
    other.join();
    EXPECT_GE(otherAfter - otherBefore, 3000) << "real time on another thread";
    // Clock_RealNow still gives real time on the frame clock's thread.
    EXPECT_GE(Clock_RealNow() - frameTime, 3000);
    EXPECT_EQ(Clock_Now(), frameTime);
    EXPECT_EQ(Clock_TimeOfDay(), day) << "the game's time of day keeps step with the frames";
    Clock_SleepThenBusyWait(16666, 1000);
    EXPECT_EQ(Clock_Now(), frameTime + 16666);
    EXPECT_EQ(Clock_TimeOfDay(), day + 16666);
    Clock_UseFrameClock(-1.0);
    // Once the clock is off, both readings are real again, and the 3000 µs slept on the other
    // thread show up in them.
    EXPECT_GE(Clock_TimeOfDay(), day + 3000);
    EXPECT_GE(Clock_Now(), frameTime + 3000);
}

// Given a time of day to start at, the frame clock's time of day starts
// there and moves with the frames; without one it starts at the real time.
TEST(Clock, TheFrameClocksTimeOfDayStartsWhereItIsTold)
{
    Clock_Init();
    // The second argument is the starting time of day, in the same microseconds as the frame
    // waits.
    Clock_UseFrameClock(0.0, 1700000000000000);
    EXPECT_EQ(Clock_FrameClockStartTimeOfDay(), 1700000000000000);
    EXPECT_EQ(Clock_TimeOfDay(), 1700000000000000);
    Clock_SleepThenBusyWait(16666, 1000);
    Clock_SleepThenBusyWait(16666, 1000);
    EXPECT_EQ(Clock_TimeOfDay(), 1700000000000000 + 2 * 16666);
    Clock_UseFrameClock(0.0);
    // Without a start, the time of day is the real time. Converted to seconds, it must lie within
    // a minute of time(nullptr).
    EXPECT_NEAR(double(Clock_FrameClockStartTimeOfDay()) / 1e6, double(time(nullptr)), 60.0);
    EXPECT_EQ(Clock_TimeOfDay(), Clock_FrameClockStartTimeOfDay());
    Clock_UseFrameClock(-1.0);
}

TEST(GameTimerTest, FixedRateTicksWholeFrames)
{
    Clock_Init();
    GameTimer timer;
    // A rate of 60 gives a fixed step of trunc(1000000 / 60) = 16666 µs. A tick adds the step to
    // last and does not read the clock.
    GameTimer_Init(&timer, 60);
    int64_t start = timer.last;
    EXPECT_EQ(GameTimer_Tick(&timer), start + 16666);
    EXPECT_EQ(timer.lastStep, 16666);
    EXPECT_EQ(timer.total, 16666);
    // While paused, last still advances by the step but total does not.
    timer.paused = true;
    GameTimer_Tick(&timer);
    EXPECT_EQ(timer.total, 16666) << "a paused timer does not add its step";
    EXPECT_EQ(timer.last, start + 2 * 16666);
    EXPECT_EQ(GameTimer_GetFPS(&timer), 60.0);

    GameTimer_Init(&timer, 7);
    int64_t before = timer.last;
    GameTimer_Tick(&timer);
    EXPECT_EQ(timer.lastStep, 142857) << "trunc(1000000 / 7)";
    EXPECT_EQ(timer.last - before, 142857);
}

TEST(GameTimerTest, WallClockTimerStartsAtZero)
{
    Clock_Init();
    Clock_Sleep(1000);
    GameTimer timer;
    // A rate of 0 selects the wall clock: last starts at 0, and GetFPS gives 30 until the first
    // tick.
    GameTimer_Init(&timer, 0);
    EXPECT_EQ(timer.last, 0);
    EXPECT_EQ(GameTimer_GetFPS(&timer), 30.0) << "not ticked yet";
    // The first step is now − 0. Since the test slept 1000 µs after Clock_Init, it is at least
    // 1000, and the FPS is 1000000 / step.
    int64_t now = GameTimer_Tick(&timer);
    EXPECT_GE(now, 1000);
    EXPECT_EQ(timer.lastStep, now) << "the first step is the time since start-up";
    EXPECT_DOUBLE_EQ(GameTimer_GetFPS(&timer), 1000000.0 / double(now));
}

TEST(TextHash, HashesBecomeLineBreaks)
{
    // In each row, chars is the character count of the result. A backslash before '#' is dropped
    // and keeps the '#'. A backslash before anything else, or at the end, stays. Multi-byte UTF-8
    // sequences count as one character each.
    const struct {
        const char* in;
        const char* out;
        int chars;
    } table[] = {
        {"a#b", "a\rb", 3},
        {"a\\#b", "a#b", 3},
        {"##", "\r\r", 2},
        {"\\#\\#", "##", 2},
        {"a\\b", "a\\b", 3},
        {"end\\", "end\\", 4},
        {"", "", 0},
        {"\xc3\xa9#\xf0\x9f\x98\x80", "\xc3\xa9\r\xf0\x9f\x98\x80", 3},
    };
    // With g_NewTextMode off, hashes are converted. The test restores it to false at the end so
    // later tests see the default.
    g_NewTextMode = false;
    for (const auto& c : table) {
        std::string buffer = c.in;
        EXPECT_EQ(Text_HashToNewline(buffer.data()), c.chars) << c.in;
        EXPECT_STREQ(buffer.c_str(), c.out) << c.in;
    }
    EXPECT_EQ(Text_HashToNewline(nullptr), 0);

    // In new text mode the text stays as it is, but the character count is still returned.
    g_NewTextMode = true;
    std::string kept = "x#\xc3\xa9";
    EXPECT_EQ(Text_HashToNewline(kept.data()), 3);
    EXPECT_EQ(kept, "x#\xc3\xa9");
    g_NewTextMode = false;
}

TEST(SmallHelpers, BytesDepthsEnvironmentAndRecords)
{
    const uint8_t bytes[] = {'a', 'b', 0, 'c'};
    // The length runs up to the first zero byte, or up to n when no zero byte comes first.
    EXPECT_EQ(Buffer_StringLength(bytes, 4), 2u);
    EXPECT_EQ(Buffer_StringLength(bytes, 2), 2u);
    EXPECT_EQ(Buffer_StringLength(bytes + 3, 1), 1u);

    // Each pair is a bit depth and its code. Depths not in the list, such as 0 and -1, get the
    // same code as 32.
    const int depths[][2] = {{1, 1}, {4, 2}, {8, 3}, {15, 4}, {16, 5}, {24, 6}, {32, 7}, {0, 7}, {-1, 7}};
    for (const auto& d : depths) EXPECT_EQ(Display_DepthCode(d[0]), d[1]) << d[0];
    EXPECT_FALSE(Platform_IsBigEndian());

    setenv("CORVANE_TEST_VARIABLE", "value 1", 1);
    // The value comes back as its own allocation, which the caller frees with MEM_FREE. An unset
    // variable gives nullptr.
    char* value = Environment_GetVariable("CORVANE_TEST_VARIABLE");
    EXPECT_STREQ(value, "value 1");
    MEM_FREE(value);
    unsetenv("CORVANE_TEST_VARIABLE");
    EXPECT_EQ(Environment_GetVariable("CORVANE_TEST_VARIABLE"), nullptr);

    RefString record{const_cast<char*>("caption"), 1, 7};
    RValue v;
    // The value gets a new record holding a copy of the text, not the record passed in.
    RValue_InitStringFromRecord(&v, &record);
    ASSERT_EQ(RValue_Kind(v), VALUE_STRING);
    EXPECT_NE(v.pRefString->m_pString, record.m_pString) << "its own copy";
    EXPECT_STREQ(v.pRefString->m_pString, "caption");
    // Setting from the record the value already holds must keep the text and leave the reference
    // count at 1.
    RValue_SetStringFromRecord(&v, v.pRefString);  // from the record it holds
    EXPECT_STREQ(v.pRefString->m_pString, "caption");
    EXPECT_EQ(v.pRefString->m_refCount, 1);
    // A null record gives an empty string, not a null text.
    RValue_SetStringFromRecord(&v, nullptr);
    EXPECT_STREQ(v.pRefString->m_pString, "");
    RValue_Release(&v);

    testing::internal::CaptureStderr();
    StringToFont();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "StringToFont() not implemented yet\n");
}

// One parse and its expected grid (cells that are absent stay real 0).
struct CsvCase {
    const char* name;
    std::string text;
    int width, height;
    std::vector<std::vector<const char*>> rows;  // null: no cell
};

TEST(CsvParse, Cases)
{
    // The first line fixes the width: later fields beyond it are dropped, and short rows leave no
    // cell. LF, CR LF and a lone CR each end a line. An empty line is one empty cell. A zero byte
    // ends the text before the given size.
    const CsvCase cases[] = {
        {"two lines with LF", "a,b\nc,d\n", 2, 2, {{"a", "b"}, {"c", "d"}}},
        {"no final line break", "a,b\nc,d", 2, 2, {{"a", "b"}, {"c", "d"}}},
        {"CR LF and a short row", "a,b\r\nc\r\n", 2, 2, {{"a", "b"}, {"c", nullptr}}},
        {"lone CR ends a line", "a\rb\r", 1, 2, {{"a"}, {"b"}}},
        {"empty line in between", "a\n\nb", 1, 3, {{"a"}, {""}, {"b"}}},
        {"quoted comma", "x,\"1,2\",y", 3, 1, {{"x", "1,2", "y"}}},
        {"doubled quotes in a quoted field", "\"say \"\"hi\"\"\",z", 2, 1, {{"say \"hi\"", "z"}}},
        {"quote at the end of a quoted field", "\"a\"\"\"", 1, 1, {{"a\""}}},
        {"stray quotes pair up outside quotes", "ab\"\"c,d\"e", 2, 1, {{"ab\"c", "de"}}},
        {"fields beyond the first line's width", "a\nb,c,d", 1, 2, {{"a"}, {"b"}}},
        {"empty fields", ",,", 3, 1, {{"", "", ""}}},
        {"zero byte ends the text", std::string("a,b\nc\0d,e,f", 11), 2, 2, {{"a", "b"}, {"c", nullptr}}},
        {"empty text", "", 0, 0, {}},
    };
    for (const CsvCase& c : cases) {
        CSVTable t;
        CSV_Parse(c.text.data(), c.text.size(), &t);
        EXPECT_EQ(t.width, c.width) << c.name;
        EXPECT_EQ(t.height, c.height) << c.name;
        // Every slot starts null, so a cell the parser left out stays null and can be told apart
        // from an empty string.
        std::vector<std::vector<const char*>> got(size_t(t.height), std::vector<const char*>(size_t(t.width)));
        for (const CSVCell& cell : t.cells) {
            // The bounds are checked before indexing got, so a cell out of range fails the test
            // instead of writing out of bounds.
            ASSERT_LT(cell.x, t.width) << c.name;
            ASSERT_LT(cell.y, t.height) << c.name;
            got[size_t(cell.y)][size_t(cell.x)] = cell.text.c_str();
        }
        ASSERT_EQ(got.size(), c.rows.size()) << c.name;
        for (size_t y = 0; y < got.size(); ++y)
            for (size_t x = 0; x < got[y].size(); ++x) {
                if (!c.rows[y][x])
                    EXPECT_EQ(got[y][x], nullptr) << c.name << " " << x << "," << y;
                else if (got[y][x])
                    EXPECT_STREQ(got[y][x], c.rows[y][x]) << c.name << " " << x << "," << y;
                else
                    ADD_FAILURE() << c.name << ": no cell at " << x << "," << y;
            }
    }
}

class LoadCsv : public testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        // mkdtemp fills in the X's in place. dir copies the result before tmpl goes out of scope.
        char tmpl[] = "/tmp/corvane_csv_XXXXXX";
        dir = mkdtemp(tmpl);
        // Files are looked up in the save area first and then in the bundle. Both folders live in
        // the fresh temporary directory.
        LoadSave_SetPaths((dir + "/save").c_str(), (dir + "/bundle").c_str());
        mkdir((dir + "/save").c_str(), 0775);
        mkdir((dir + "/bundle").c_str(), 0775);
        g_Headless = true;
    }
    void TearDown() override
    {
        // The loaded game is unloaded before its directory is removed. The path is quoted for the
        // shell.
        TestGame::Unload();
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    void Write(const std::string& where, const std::string& name, const std::string& text)
    {
        FILE* f = fopen((dir + "/" + where + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
};

std::string Cell(CDS_Grid* g, int x, int y)
{
    // The grid is row-major, so cell (x, y) is at x + y * width.
    RValue& v = g->m_pGrid[x + y * g->m_Width];
    if (RValue_Kind(v) == VALUE_REAL) return "real " + std::to_string(int(v.val));
    if (RValue_Kind(v) == VALUE_STRING) return v.pRefString->m_pString;
    return "?";
}

TEST_F(LoadCsv, SaveAreaFirstThenBundleIntoAGridOfStrings)
{
    // The second row is short, so its second cell is not a string but stays real 0.
    Write("bundle", "levels.csv", "name,size\r\nbig\r\n");
    int id = Load_CSV("levels.csv");
    CDS_Grid* g = DsGrid_Get(id);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_Width, 2);
    EXPECT_EQ(g->m_Height, 2);
    EXPECT_EQ(Cell(g, 0, 0), "name");
    EXPECT_EQ(Cell(g, 1, 0), "size");
    EXPECT_EQ(Cell(g, 0, 1), "big");
    EXPECT_EQ(Cell(g, 1, 1), "real 0");

    // A file of the same name in the save area now takes precedence over the bundle's.
    Write("save", "levels.csv", "mine\n");
    g = DsGrid_Get(Load_CSV("levels.csv"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_Width, 1);
    EXPECT_EQ(Cell(g, 0, 0), "mine");

    // A missing file and a null name both give -1.
    EXPECT_EQ(Load_CSV("missing.csv"), -1);
    EXPECT_EQ(Load_CSV(nullptr), -1);
}

TEST_F(LoadCsv, BuiltinTakesOneFileName)
{
    Write("bundle", "a.csv", "1,2");
    RValue arg;
    RValue_InitString(&arg, "a.csv");
    arg.flags = 0;
    RValue result = RValue_MakeReal(0);
    // On success the result holds the id of the new grid.
    F_LoadCSV(&result, nullptr, nullptr, 1, &arg);
    EXPECT_GE(result.val, 0);
    EXPECT_NE(DsGrid_Get(int(result.val)), nullptr);
    RValue_Release(&arg);

    RValue number = RValue_MakeReal(3);
    testing::internal::CaptureStdout();
    // An argument that is not a string prints this error on stdout and sets the result to -1.
    F_LoadCSV(&result, nullptr, nullptr, 1, &number);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!!! :: load_csv - parameter should be a filename\n");
    EXPECT_EQ(result.val, -1);
    testing::internal::CaptureStdout();
    // With no arguments the result is also -1. The captured output is read only to end the
    // capture.
    F_LoadCSV(&result, nullptr, nullptr, 0, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.val, -1);
}

}  // namespace
