// The scale of a reader: one input repeating its format's unit n, 10 n and
// 100 n times, each read by the reader's fuzz target in a child process of
// its own (as the replay runs it) and measured as the budget measures an
// input: processor time, peak heap and blocks asked for.  The cost must
// grow with the units, not with their square: from each size to the next
// (ten times the units) a measure may grow at most kScaleLimit times, well
// between the tenfold of a linear reader and the hundredfold of a quadratic
// one.  Each size is read three times and the least of each measure is
// taken, so that a busy machine (which can only add time) does not make a
// linear reader look quadratic; a measure below its floor counts as the
// floor, so that noise around nothing is no growth.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_replay.h"
#include "tests/fuzz/targets/FuzzBudget.h"

namespace FuzzScale {

using Bytes = std::vector<uint8_t>;

struct Unit {
    const char* reader;   // the fuzz target's row and corpus name
    const char* unit;     // what is repeated
    FuzzReplay::Target target;
    int base;             // the units of the smallest input
    Bytes (*make)(int n);
    bool outputs;         // the reader's output must grow too (it read the format)
    void (*finish)() = nullptr;  // run in the child after its last input (a target's own end)
};

// How a unit shows in a test's name and messages.
inline void PrintTo(const Unit& u, std::ostream* os) { *os << u.reader << ", " << u.unit; }

inline constexpr double kScaleLimit = 33;
inline constexpr double kSecondsFloor = 0.005;
inline constexpr double kHeapFloor = 1 << 20;
inline constexpr double kBlocksFloor = 1000;
inline constexpr int kRuns = 3;
// How long the child may take over all its runs.
inline constexpr std::chrono::seconds kBound{240};

struct Sizes {
    int units[3];
    Fuzz::Cost least[3];
};

// Runs the unit's inputs in a child; false with `why` when the child did not
// finish.
inline bool Measure(const Unit& u, Sizes& sizes, std::string& why)
{
    for (int i = 0, n = u.base; i < 3; ++i, n *= 10) sizes.units[i] = n;
    int channel[2];
    if (pipe(channel) != 0) {
        why = "no pipe";
        return false;
    }
    fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        why = "no child";
        return false;
    }
    if (child == 0) {
        close(channel[0]);
        Fuzz::UseTestArea();
        static const uint8_t none = 0;
        u.target(&none, 0);  // the target's runner, started once
        std::vector<Bytes> inputs;
        for (int n : sizes.units) inputs.push_back(u.make(n));
        for (int run = 0; run < kRuns; ++run)
            for (const Bytes& input : inputs) {
                Fuzz::Budget_Begin(input.size());
                u.target(input.empty() ? &none : input.data(), input.size());
                const Fuzz::Cost cost = Fuzz::Budget_End();
                if (write(channel[1], &cost, sizeof cost) != ssize_t(sizeof cost)) _exit(125);
            }
        if (u.finish) u.finish();
        Fuzz::RemoveTestAreas();
        fflush(nullptr);
        _exit(0);
    }
    close(channel[1]);
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    std::vector<Fuzz::Cost> costs;
    while (costs.size() < size_t(3 * kRuns)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd readable{channel[0], POLLIN, 0};
        const int ready = poll(&readable, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        Fuzz::Cost cost;
        size_t got = 0;
        while (got < sizeof cost) {
            const ssize_t r = read(channel[0], reinterpret_cast<char*>(&cost) + got, sizeof cost - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += size_t(r);
        }
        if (got < sizeof cost) break;
        costs.push_back(cost);
    }
    const bool whole = costs.size() == size_t(3 * kRuns);
    if (!whole) kill(child, SIGKILL);
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!whole) {
        const size_t at = costs.size() % 3;
        why = std::string(u.reader) + " with " + std::to_string(sizes.units[at]) + " " + u.unit + " " +
              (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL
                   ? "ended the child with signal " + std::to_string(WTERMSIG(status))
                   : "did not finish within " + std::to_string(kBound.count()) + " s");
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        Fuzz::Cost& least = sizes.least[i];
        least = costs[size_t(i)];
        for (int run = 1; run < kRuns; ++run) {
            const Fuzz::Cost& c = costs[size_t(run * 3 + i)];
            least.seconds = std::min(least.seconds, c.seconds);
            least.peakBytes = std::min(least.peakBytes, c.peakBytes);
            least.allocations = std::min(least.allocations, c.allocations);
            least.outputBytes = std::max(least.outputBytes, c.outputBytes);
        }
    }
    return true;
}

// The table's line of one unit: its three sizes and what each cost.
inline std::string Table(const Unit& u, const Sizes& s)
{
    char line[512];
    std::string text;
    snprintf(line, sizeof line, "%-14s %-28s %12s %12s %12s\n", u.reader, u.unit, "1x", "10x", "100x");
    text += line;
    snprintf(line, sizeof line, "%-43s %12d %12d %12d\n", "  units", s.units[0], s.units[1], s.units[2]);
    text += line;
    snprintf(line, sizeof line, "%-43s %12llu %12llu %12llu\n", "  input bytes",
             static_cast<unsigned long long>(s.least[0].inputBytes), static_cast<unsigned long long>(s.least[1].inputBytes),
             static_cast<unsigned long long>(s.least[2].inputBytes));
    text += line;
    snprintf(line, sizeof line, "%-43s %12llu %12llu %12llu\n", "  output bytes",
             static_cast<unsigned long long>(s.least[0].outputBytes), static_cast<unsigned long long>(s.least[1].outputBytes),
             static_cast<unsigned long long>(s.least[2].outputBytes));
    text += line;
    snprintf(line, sizeof line, "%-43s %12.4f %12.4f %12.4f\n", "  processor s", s.least[0].seconds, s.least[1].seconds,
             s.least[2].seconds);
    text += line;
    snprintf(line, sizeof line, "%-43s %12lld %12lld %12lld\n", "  peak heap bytes",
             static_cast<long long>(s.least[0].peakBytes), static_cast<long long>(s.least[1].peakBytes),
             static_cast<long long>(s.least[2].peakBytes));
    text += line;
    snprintf(line, sizeof line, "%-43s %12llu %12llu %12llu\n", "  blocks asked for",
             static_cast<unsigned long long>(s.least[0].allocations),
             static_cast<unsigned long long>(s.least[1].allocations),
             static_cast<unsigned long long>(s.least[2].allocations));
    text += line;
    return text;
}

// Empty when every measure grows at most kScaleLimit times from one size
// to the next; else which grew how much.
inline std::string Growth(const Unit& u, const Sizes& s)
{
    std::string why;
    struct Term {
        const char* name;
        double floor;
        std::function<double(const Fuzz::Cost&)> of;
    };
    const Term terms[] = {
        {"processor time", kSecondsFloor, [](const Fuzz::Cost& c) { return c.seconds; }},
        {"peak heap", kHeapFloor, [](const Fuzz::Cost& c) { return double(c.peakBytes); }},
        {"blocks asked for", kBlocksFloor, [](const Fuzz::Cost& c) { return double(c.allocations); }},
    };
    for (const Term& m : terms)
        for (int i = 0; i + 1 < 3; ++i) {
            const double before = std::max(m.of(s.least[i]), m.floor), after = std::max(m.of(s.least[i + 1]), m.floor);
            if (after > kScaleLimit * before) {
                char text[256];
                snprintf(text, sizeof text, "%s of %s grew %.0f times from %d to %d %s (%g to %g)\n", m.name, u.reader,
                         after / before, s.units[i], s.units[i + 1], u.unit, m.of(s.least[i]), m.of(s.least[i + 1]));
                why += text;
            }
        }
    if (u.outputs && !(s.least[2].outputBytes > s.least[0].outputBytes && s.least[0].outputBytes > 0))
        why += std::string(u.reader) + " gave no output that grows with its " + u.unit +
               ": the inputs are not read as their format\n";
    return why;
}

inline void Check(const Unit& u)
{
    Sizes sizes{};
    std::string why;
    ASSERT_TRUE(Measure(u, sizes, why)) << why;
    const std::string table = Table(u, sizes);
    printf("%s", table.c_str());
    const std::string growth = Growth(u, sizes);
    EXPECT_TRUE(growth.empty()) << growth << table;
}

}  // namespace FuzzScale
