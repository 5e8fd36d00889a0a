// The readers that once ran away on small inputs, held to their bounds with
// seeds of the corpus and inputs made here: a comma-separated file that makes
// a giant grid, a zip entry that claims a gigabyte, and a server that greets
// and then closes; archives of deflated zeros that inflate to gigabytes,
// comma-separated files as large and dense as the limits let through, and
// GIFs whose screens are far larger than their bytes.  Each
// must grow the process's peak memory by less than 64 MB; the ones beyond a
// limit fail with their reader's error (the handshake without waiting, the
// archives after writing no more than their budget).
//
// Memory is measured over the call as the larger of two growths: of the
// peak resident size (VmHWM, its peak reset through /proc/self/clear_refs
// first), and of the memory manager's peak of bytes in use (a block asked
// for but never touched costs no resident memory, yet it is what the reader
// could be made to fill).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Console.h"
#include "Files/Graphics_API/Image_JPEG.h"
#include "Files/Networking/qkSocket.h"
#include "Files/Run/Run_Command.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"
#include "support/ImageFixtures.h"
#include "support/RunnerTestUtil.h"
#include "support/ZipFixtures.h"
#include "tests/fuzz/fuzz_replay.h"
#include "tests/fuzz/targets/FuzzSupport.h"

namespace {

constexpr int64_t kMemoryBound = 64 << 20;

int64_t StatusKB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(strlen(field)));
    return -1;
}

// How much memory the call took at most, in bytes.
template <class F>
int64_t PeakGrowth(F f)
{
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    MemoryStats stats{};
    MemoryManager::GetStats(stats);
    const int64_t managed = stats.totalBytes;
    MemoryManager::ResetPeak();
    const int64_t resident = StatusKB("VmRSS:");
    f();
    MemoryManager::GetStats(stats);
    return std::max((StatusKB("VmHWM:") - resident) * 1024, stats.peakBytes - managed);
}

std::vector<uint8_t> Seed(const char* target, const char* name)
{
    std::vector<uint8_t> bytes = FuzzReplay::ReadFile(std::string(FUZZ_CORPUS_DIR) + "/" + target + "/" + name);
    EXPECT_FALSE(bytes.empty()) << target << "/" << name;
    return bytes;
}

class ReaderBounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fuzz::InitRunner();
        console = new RunnerTest::ConsoleCapture();
    }
    void TearDown() override
    {
        delete console;
        Fuzz::Cleanup();
    }
    RunnerTest::ConsoleCapture* console = nullptr;
};

TEST_F(ReaderBounds, CsvGridBeyondTheCellLimitIsRefusedBeforeAnyCell)
{
    const std::vector<uint8_t> bomb = Seed("csv", "grid_bomb_16k.csv");
    ASSERT_LT(bomb.size(), 16500u);
    Fuzz::WriteSaveFile("bomb.csv", bomb.data(), bomb.size());
    double grid = 0;
    const int64_t growth = PeakGrowth([&] { grid = Fuzz::CallReal("load_csv", {Fuzz::Str("bomb.csv")}); });
    EXPECT_EQ(grid, -1);
    EXPECT_LT(growth, kMemoryBound);
    EXPECT_NE(console->Text().find("load_csv - bomb.csv makes a grid of 8192 x 8192 cells, more than 1048576\n"),
              std::string::npos)
        << console->Text();

    // The limit itself: 1024 x 1024 cells load, one more line does not.
    std::string edge = std::string(1023, ',') + "\n";
    for (int i = 1; i < 1024; ++i) edge += "x\n";
    Fuzz::WriteSaveFile("edge.csv", reinterpret_cast<const uint8_t*>(edge.data()), edge.size());
    EXPECT_GE(Fuzz::CallReal("load_csv", {Fuzz::Str("edge.csv")}), 0);
    edge += "y\n";
    Fuzz::WriteSaveFile("edge.csv", reinterpret_cast<const uint8_t*>(edge.data()), edge.size());
    EXPECT_EQ(Fuzz::CallReal("load_csv", {Fuzz::Str("edge.csv")}), -1);
}

TEST_F(ReaderBounds, ZipEntryClaimingMoreThanItHoldsCostsOnlyWhatItHolds)
{
    const std::vector<uint8_t> bomb = Seed("zip", "claims_1gb.zip");
    ASSERT_LT(bomb.size(), 600u);
    Fuzz::WriteSaveFile("bomb.zip", bomb.data(), bomb.size());
    double entries = 0;
    int64_t growth = PeakGrowth([&] { entries = Fuzz::CallReal("zip_unzip", {Fuzz::Str("bomb.zip"), Fuzz::Str("out")}); });
    EXPECT_EQ(entries, 1) << "the count of entries, as always";
    EXPECT_LT(growth, kMemoryBound);
    EXPECT_NE(console->Text().find("UNZIP: big.bin claims 1073741824 bytes, more than an entry may have (268435456)\n"),
              std::string::npos)
        << console->Text();
    EXPECT_NE(console->Text().find("UNZIP: Failed to write compressed file entry :o\n"), std::string::npos);
    EXPECT_FALSE(std::ifstream(Fuzz::SaveArea() + "/out/big.bin").good()) << "nothing written";

    // A claim under the entry limit is not trusted for the allocation
    // either: the block grows with what the entry really gives, and an
    // entry that gives less than it claims is damaged: nothing is written
    // and the extraction fails.
    std::vector<uint8_t> under = bomb;
    const uint32_t claim = 200u << 20;
    for (size_t at = 0; at + 4 <= under.size(); ++at) {
        if (memcmp(&under[at], "PK\x03\x04", 4) == 0) memcpy(&under[at + 22], &claim, 4);
        if (memcmp(&under[at], "PK\x01\x02", 4) == 0) memcpy(&under[at + 24], &claim, 4);
    }
    Fuzz::WriteSaveFile("under.zip", under.data(), under.size());
    console->Clear();
    growth = PeakGrowth([&] { entries = Fuzz::CallReal("zip_unzip", {Fuzz::Str("under.zip"), Fuzz::Str("out2")}); });
    EXPECT_EQ(entries, 0);
    EXPECT_LT(growth, kMemoryBound);
    EXPECT_NE(console->Text().find("read underflow detected\n"), std::string::npos) << console->Text();
    EXPECT_NE(console->Text().find("UNZIP: big.bin is damaged (read underflow detected: "), std::string::npos)
        << console->Text();
    EXPECT_FALSE(std::ifstream(Fuzz::SaveArea() + "/out2/big.bin").good()) << "nothing written";
}

// The bytes this process has handed to write() so far (/proc/self/io).
int64_t BytesWritten()
{
    std::ifstream in("/proc/self/io");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("wchar:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}

// Every file (at any depth) under the folder of the save area.
std::vector<std::string> FilesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(Fuzz::SaveArea() + "/" + folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (!it->is_directory()) files.push_back(it->path().string());
    return files;
}

// Runs one case in a child of its own, so that what an earlier case freed
// (and the allocators kept) cannot hide what this one takes.  The child
// fails when the case failed there (not for the failures it inherited).
template <class F>
void InChild(F f)
{
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const testing::TestResult* result = testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result->total_part_count();
        f();
        bool failed = false;
        for (int i = before; i < result->total_part_count(); ++i) failed = failed || result->GetTestPartResult(i).failed();
        fflush(nullptr);
        _exit(failed ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the case failed in its child (see above)";
}

// Archives of a few hundred kilobytes whose deflated zeros inflate to
// gigabytes: each stops once it has written what an archive of its size may
// write, takes little memory on the way, and leaves nothing behind.
TEST_F(ReaderBounds, ZipBombStopsAtTheArchiveBudget)
{
    using ZipFixtures::Zeros;
    constexpr uint64_t kEntry = uint64_t(256) << 20;  // within ZIP_ENTRY_MAX: the claim passes
    struct Bomb {
        const char* name;
        std::vector<ZipFixtures::Entry> entries;
        size_t under;  // the archive's size is below this
    };
    const Bomb bombs[] = {
        {"one entry of 256 MiB of zeros", {Zeros("zeros.bin", kEntry)}, 270 << 10},
        {"four of them", {Zeros("a.bin", kEntry), Zeros("b.bin", kEntry), Zeros("c.bin", kEntry), Zeros("d.bin", kEntry)},
         1100 << 10},
    };
    int round = 0;
    for (const Bomb& b : bombs) {
        SCOPED_TRACE(b.name);
        const ZipFixtures::Bytes archive = ZipFixtures::Archive(b.entries);
        ASSERT_LT(archive.size(), b.under);
        const std::string out = "bomb_out" + std::to_string(++round);
        InChild([&] {
            Fuzz::WriteSaveFile("bomb.zip", archive.data(), archive.size());
            console->Clear();
            double entries = -1;
            const int64_t before = BytesWritten();
            const int64_t growth =
                PeakGrowth([&] { entries = Fuzz::CallReal("zip_unzip", {Fuzz::Str("bomb.zip"), Fuzz::Str(out)}); });
            const int64_t written = BytesWritten() - before;
            EXPECT_EQ(entries, 0) << "the archive fails as one that cannot be opened";
            EXPECT_LT(growth, kMemoryBound);
            EXPECT_LE(written, int64_t(ZIP_WRITE_FLOOR + ZIP_WRITE_RATIO * archive.size()) + (1 << 20));
            EXPECT_EQ(FilesUnder(out), std::vector<std::string>()) << "no file, whole or partial, is left";
            EXPECT_NE(console->Text().find("it may write; nothing is extracted\n"), std::string::npos) << console->Text();
        });
    }
}

// Comma-separated files that the limits let through: the whole load, the
// text, the grid and its strings, stays within its memory bound however the
// fields fall, and a file larger than CSV_MAX_BYTES is refused before it is
// read.
TEST_F(ReaderBounds, CsvWithinTheLimitsStaysWithinItsMemory)
{
    const std::string emptyRow = std::string(1023, ',') + "\n";
    std::string empty;
    for (int y = 0; y < 1024; ++y) empty += emptyRow;
    // The most string memory per byte: every cell has a field, and the
    // bytes left over make 64-byte fields (128-byte blocks).
    const std::string denseRow = [] {
        std::string row;
        for (int x = 0; x < 1024; ++x) row += (x < 48 ? std::string(64, 'f') : std::string()) + (x < 1023 ? "," : "\n");
        return row;
    }();
    std::string dense;
    for (int y = 0; y < 1024; ++y) dense += denseRow;
    ASSERT_EQ(int64_t(dense.size()), CSV_MAX_BYTES);
    struct Case {
        const char* name;
        std::string text;
        int width, height;  // 0: refused
        const char* message;
    };
    const Case cases[] = {
        {"1024 x 1024 empty cells in 1 MiB", empty, 1024, 1024, nullptr},
        {"the densest fields in CSV_MAX_BYTES", dense, 1024, 1024, nullptr},
        {"one field of CSV_MAX_BYTES", std::string(size_t(CSV_MAX_BYTES), 'a'), 1, 1, nullptr},
        {"one field a byte longer", std::string(size_t(CSV_MAX_BYTES) + 1, 'a'), 0, 0,
         "load_csv - big.csv holds 4194305 bytes, more than 4194304\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fuzz::WriteSaveFile("big.csv", reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
        InChild([&] {
            console->Clear();
            double grid = -2;
            const int64_t growth = PeakGrowth([&] { grid = Fuzz::CallReal("load_csv", {Fuzz::Str("big.csv")}); });
            EXPECT_LT(growth, kMemoryBound);
            if (c.width == 0) {
                EXPECT_EQ(grid, -1);
                EXPECT_NE(console->Text().find(c.message), std::string::npos) << console->Text();
                return;
            }
            ASSERT_GE(grid, 0);
            EXPECT_EQ(Fuzz::CallReal("ds_grid_width", {Fuzz::Real(grid)}), c.width);
            EXPECT_EQ(Fuzz::CallReal("ds_grid_height", {Fuzz::Real(grid)}), c.height);
            RValue last = Fuzz::Call("ds_grid_get", {Fuzz::Real(grid), Fuzz::Real(c.width - 1), Fuzz::Real(c.height - 1)});
            EXPECT_EQ(RValue_Kind(last), VALUE_STRING) << "every field is a string, an empty one too";
            RValue_Release(&last);
            Fuzz::Do("ds_grid_destroy", {Fuzz::Real(grid)});
        });
    }
}

// The GIF with a comment extension before its image descriptor that makes
// the file `total` bytes long (the file as it is when it already is).
std::vector<uint8_t> PaddedTo(std::vector<uint8_t> gif, size_t total)
{
    const uint8_t flags = gif[10];
    const size_t at = 13 + ((flags & 0x80) ? size_t(3) << ((flags & 7) + 1) : 0);
    if (total == gif.size()) return gif;
    EXPECT_GE(total, gif.size() + 3);
    std::vector<uint8_t> comment = {0x21, 0xFE};
    for (size_t left = total - gif.size() - 3; left > 0;) {
        // No block may be left with a length of 0 (that ends the extension).
        const size_t n = left <= 256 ? left - 1 : (left == 257 ? 200 : 255);
        comment.push_back(uint8_t(n));
        comment.insert(comment.end(), n, 'c');
        left -= n + 1;
    }
    comment.push_back(0);
    gif.insert(gif.begin() + ptrdiff_t(at), comment.begin(), comment.end());
    EXPECT_EQ(gif.size(), total);
    return gif;
}

// A GIF's logical screen is the image it decodes to, whatever part of it the
// first frame covers.  A screen of more than 1024 x 1024 pixels needs a file
// of a byte for every 4096 of them (the densest GIF holds fewer), and the
// screen is made only once its frame has decoded: a frame whose data stops
// costs no more than the rows it gave.
TEST_F(ReaderBounds, GifScreenIsBoundedByWhatTheFileHolds)
{
    using ImageFixtures::GIFSpec;
    auto dot = [](int screenWidth, int screenHeight) {
        GIFSpec s;
        s.screenWidth = screenWidth, s.screenHeight = screenHeight;
        s.globalTable = {10, 20, 30, 40, 50, 60}, s.indices = {1};
        return ImageFixtures::MakeGIF(s);
    };
    // A frame as wide as its 8192 x 8192 screen whose data gives two rows,
    // in a file long enough for that screen.
    std::vector<uint8_t> stops = [] {
        GIFSpec s;
        s.screenWidth = s.screenHeight = s.width = 8192, s.height = 2;
        s.globalTable = {10, 20, 30, 40, 50, 60}, s.indices.assign(2 * 8192, 1);
        std::vector<uint8_t> gif = ImageFixtures::MakeGIF(s);
        const size_t descriptor = 13 + 6;
        EXPECT_EQ(gif[descriptor], 0x2C);
        gif[descriptor + 7] = 8192 & 0xFF, gif[descriptor + 8] = 8192 >> 8;  // the frame's height
        return PaddedTo(gif, 16896);
    }();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int width, height;    // 0: no image
        const char* message;  // the console line of a refusal
    };
    const Case cases[] = {
        {"the fuzzer's 95 bytes with a screen of 4102 x 8488", Seed("gif", "screen_4102x8488_in_95_bytes.gif"), 0, 0,
         "DecodeGIF :: a screen of 4102 x 8488 pixels, more than a GIF of 95 bytes may have (1048576)\n"},
        {"a whole 1 x 1 frame on a screen of 8192 x 8192", PaddedTo(dot(8192, 8192), 100), 0, 0,
         "DecodeGIF :: a screen of 8192 x 8192 pixels, more than a GIF of 100 bytes may have (1048576)\n"},
        {"1024 x 1024 from any file", PaddedTo(dot(1024, 1024), 100), 1024, 1024, nullptr},
        {"1025 x 1024 from a small one", PaddedTo(dot(1025, 1024), 100), 0, 0,
         "DecodeGIF :: a screen of 1025 x 1024 pixels, more than a GIF of 100 bytes may have (1048576)\n"},
        {"2048 x 2048 from 1024 bytes", PaddedTo(dot(2048, 2048), 1024), 2048, 2048, nullptr},
        {"2048 x 2048 from 1023 bytes", PaddedTo(dot(2048, 2048), 1023), 0, 0,
         "DecodeGIF :: a screen of 2048 x 2048 pixels, more than a GIF of 1023 bytes may have (4190208)\n"},
        {"a frame of 8192 x 8192 whose data stops after two rows", stops, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InChild([&] {
            console->Clear();
            int w = 0, h = 0;
            uint8_t* pixels = nullptr;
            const int64_t growth = PeakGrowth([&] { pixels = DecodeGIF(c.bytes.data(), c.bytes.size(), &w, &h); });
            EXPECT_LT(growth, kMemoryBound);
            if (c.width == 0) {
                EXPECT_EQ(pixels, nullptr);
                MEM_FREE(pixels);
                if (c.message) EXPECT_NE(console->Text().find(c.message), std::string::npos) << console->Text();
                else EXPECT_EQ(console->Text(), "") << "a damaged frame fails as any damaged file does";
                return;
            }
            ASSERT_NE(pixels, nullptr);
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
            EXPECT_EQ(ImageFixtures::PixelAt(pixels, w, 0, 0), 0xFF3C3228u) << "the frame's one pixel";
            EXPECT_EQ(ImageFixtures::PixelAt(pixels, w, w - 1, h - 1), 0u) << "the screen around it is clear";
            MEM_FREE(pixels);
        });
    }
}

// The runner's clock, read by the handshake's wait: one millisecond later
// at every reading, so a wait that spins until its time-out reads it 5,000
// times.
int64_t g_clockReads = 0;
int64_t CountingNow() { return ++g_clockReads * 1000; }
void NoAdvance(int64_t) {}

TEST_F(ReaderBounds, HandshakeWithAPeerThatGreetsAndClosesFailsAtOnce)
{
    const std::vector<uint8_t> greeting = Seed("handshake", "greets_then_closes");
    ASSERT_EQ(greeting.size(), size_t(NET_GREETING_SIZE));
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t n = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    double socket = Fuzz::CallReal("network_create_socket", {Fuzz::Real(eNetTCP)});
    ASSERT_GE(socket, 0);
    std::atomic<bool> accepted{false};
    std::thread server([&] {
        int peer = accept(listener, nullptr, nullptr);
        if (peer < 0) return;  // the listener was shut with no client
        accepted = true;
        send(peer, greeting.data(), greeting.size(), MSG_NOSIGNAL);
        close(peer);
    });
    g_clockReads = 0;
    Clock_SetTestSource(CountingNow, NoAdvance);
    double result = 0;
    const int64_t growth = PeakGrowth([&] {
        result = Fuzz::CallReal("network_connect", {Fuzz::Real(socket), Fuzz::Str("127.0.0.1"), Fuzz::Real(ntohs(a.sin_port))});
    });
    const int64_t reads = g_clockReads;
    Clock_SetTestSource(nullptr, nullptr);
    // The connect has returned, so the server has greeted and closed by
    // now, or no client will ever come (a loopback interface that is down):
    // shutting the listener wakes a server still in its accept.
    shutdown(listener, SHUT_RDWR);
    server.join();
    close(listener);
    Fuzz::Do("network_destroy", {Fuzz::Real(socket)});
    ASSERT_TRUE(accepted) << "no connection reached the server at 127.0.0.1 (is the loopback interface up?)";
    EXPECT_EQ(result, -1) << "the handshake's failure";
    EXPECT_LT(reads, 2500) << "the wait for the server's reply ran on after the server had closed";
    EXPECT_LT(growth, kMemoryBound);
    EXPECT_EQ(console->Text().find("Socket Connected."), std::string::npos);
}

}  // namespace
