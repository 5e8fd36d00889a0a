// The readers that once ran away on small inputs, held to their bounds with
// the reproducers from the seed corpus: a comma-separated file that
// makes a giant grid, a zip entry that claims a gigabyte, and a server that
// greets and then closes.  Each must fail with its reader's error, grow the
// process's peak memory by less than 64 MB, and (the handshake) not wait.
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
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "Files/Code/Console.h"
#include "Files/Networking/qkSocket.h"
#include "Files/Run/Run_Command.h"
#include "Files/Support/Support_Various.h"
#include "Platform/MemoryManager.h"
#include "support/RunnerTestUtil.h"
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
    // either: the block grows with what the entry really gives.
    std::vector<uint8_t> under = bomb;
    const uint32_t claim = 200u << 20;
    for (size_t at = 0; at + 4 <= under.size(); ++at) {
        if (memcmp(&under[at], "PK\x03\x04", 4) == 0) memcpy(&under[at + 22], &claim, 4);
        if (memcmp(&under[at], "PK\x01\x02", 4) == 0) memcpy(&under[at + 24], &claim, 4);
    }
    Fuzz::WriteSaveFile("under.zip", under.data(), under.size());
    console->Clear();
    growth = PeakGrowth([&] { entries = Fuzz::CallReal("zip_unzip", {Fuzz::Str("under.zip"), Fuzz::Str("out2")}); });
    EXPECT_EQ(entries, 1);
    EXPECT_LT(growth, kMemoryBound);
    EXPECT_NE(console->Text().find("read underflow detected\n"), std::string::npos) << console->Text();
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
    std::thread server([&] {
        int peer = accept(listener, nullptr, nullptr);
        send(peer, greeting.data(), greeting.size(), MSG_NOSIGNAL);
        close(peer);
    });
    double socket = Fuzz::CallReal("network_create_socket", {Fuzz::Real(eNetTCP)});
    ASSERT_GE(socket, 0);
    g_clockReads = 0;
    Clock_SetTestSource(CountingNow, NoAdvance);
    double result = 0;
    const int64_t growth = PeakGrowth([&] {
        result = Fuzz::CallReal("network_connect", {Fuzz::Real(socket), Fuzz::Str("127.0.0.1"), Fuzz::Real(ntohs(a.sin_port))});
    });
    const int64_t reads = g_clockReads;
    Clock_SetTestSource(nullptr, nullptr);
    server.join();
    close(listener);
    EXPECT_EQ(result, -1) << "the handshake's failure";
    EXPECT_LT(reads, 2500) << "the wait for the server's reply ran on after the server had closed";
    EXPECT_LT(growth, kMemoryBound);
    EXPECT_EQ(console->Text().find("Socket Connected."), std::string::npos);
    Fuzz::Do("network_destroy", {Fuzz::Real(socket)});
}

}  // namespace
