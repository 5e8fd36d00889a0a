// Replaying a fuzz target over its seed corpus in a child process of its
// own, as the fuzzer runs it (each target starts the runner its own way and
// keeps it for the process).  Crashes, sanitizer reports and memory-manager
// stops fail the test with the input that caused them, and so does an input
// that runs longer than the replay's bound: the child is killed and the
// test goes on, instead of waiting for the test's own time-out.  Every input
// is measured against its reader's row of the budget table, as the fuzz
// programs measure it (tests/fuzz/targets/FuzzBudget.h): one past its row
// fails the replay with the finding.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/targets/FuzzBudget.h"
#include "tests/fuzz/targets/FuzzSupport.h"

namespace FuzzReplay {

using Target = int (*)(const uint8_t*, size_t);
// Run in the child after its last input, before it ends without running
// destructors (a target that keeps files while it runs removes them here).
using Finish = void (*)();

// How long one input may run.  Far above what any seed takes (a whole
// corpus replays in well under a second, and the sanitizers or a loaded
// machine make that a few times longer), and far below the test's
// time-out, so that a hanging input fails with its name.
inline constexpr std::chrono::milliseconds kInputBound{30000};

inline std::vector<std::string> CorpusFiles(const std::string& dir)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the child tells the parent: the index of the input it starts (below
// kFinding), or kFinding followed by the text's length and the text of an
// input past its budget row, after which it ends.
inline constexpr uint32_t kFinding = 0xFFFFFFFFu;

// Runs the target over the files in a child; empty when every input
// finished within its budget, else what stopped the replay and at which
// input.  The child names each input on standard error and tells the parent
// its index before it runs it; each index starts that input's `bound`, and
// an input still running when it ends is killed.  With a `row`, the child
// first runs the target once on no bytes (a target starts its runner on its
// first call, as the fuzzer's first input is empty too), then measures each
// input against the row and stops at the first past it.  The child ends
// without exit's work: when every input has finished it calls `finish`
// (when given) first, which removes what the targets left.
inline std::string Run(const std::vector<std::string>& files, Target target,
                       std::chrono::milliseconds bound = kInputBound, Finish finish = nullptr,
                       const CReaderBudget* row = nullptr)
{
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) return std::string("no pipe: ") + strerror(errno);
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return std::string("no child: ") + strerror(errno);
    }
    if (child == 0) {
        close(channel[0]);
        Fuzz::UseTestArea();
        // An input that runs past the most its row allows is told to the
        // parent while it runs.
        static int toParent = -1;
        static Finish finishing = nullptr;
        toParent = channel[1];
        finishing = finish;
        Fuzz::Budget_SetWatchSink([](const std::string& finding) {
            const uint32_t length = uint32_t(finding.size());
            if (write(toParent, &kFinding, sizeof kFinding) == ssize_t(sizeof kFinding) &&
                write(toParent, &length, sizeof length) == ssize_t(sizeof length) &&
                write(toParent, finding.data(), finding.size()) == ssize_t(finding.size())) {
            }
            fprintf(stderr, "fuzz budget: %s\n", finding.c_str());
            if (finishing) finishing();
            fflush(nullptr);
            _exit(0);
        });
        // An empty vector's data may be null; the fuzzer always passes a pointer.
        static const uint8_t none = 0;
        if (row) target(&none, 0);
        for (size_t i = 0; i < files.size(); ++i) {
            fprintf(stderr, "replay %s\n", files[i].c_str());
            const uint32_t index = uint32_t(i);
            if (write(channel[1], &index, sizeof index) != ssize_t(sizeof index)) _exit(125);
            const std::vector<uint8_t> bytes = ReadFile(files[i]);
            if (row) Fuzz::Budget_Begin(bytes.size(), row);
            target(bytes.empty() ? &none : bytes.data(), bytes.size());
            if (!row) continue;
            const Fuzz::Cost cost = Fuzz::Budget_End();
            Fuzz::Budget_AwaitWatch();
            const Fuzz::BudgetLog log = Fuzz::Budget_Log();
            if (log != Fuzz::BudgetLog::kFindings)
                fprintf(stderr, "fuzz budget: %s\n", Fuzz::Budget_Describe(*row, cost).c_str());
            const std::string finding = Fuzz::Budget_Findings(*row, cost);
            if (finding.empty()) continue;
            fprintf(stderr, "fuzz budget: %s\n", finding.c_str());
            if (log == Fuzz::BudgetLog::kMeasure) continue;
            const uint32_t length = uint32_t(finding.size());
            if (write(channel[1], &kFinding, sizeof kFinding) == ssize_t(sizeof kFinding) &&
                write(channel[1], &length, sizeof length) == ssize_t(sizeof length) &&
                write(channel[1], finding.data(), finding.size()) == ssize_t(finding.size())) {
            }
            if (finish) finish();
            fflush(nullptr);
            _exit(0);
        }
        if (finish) finish();
        fflush(nullptr);
        _exit(0);
    }
    close(channel[1]);

    using Clock = std::chrono::steady_clock;
    int64_t current = -1;  // the input the child is on
    Clock::time_point deadline = Clock::now() + bound;
    bool overran = false;
    std::string finding;
    // Reads exactly n bytes from the child (false when it ended first).
    auto readAll = [&](void* into, size_t n) {
        size_t got = 0;
        while (got < n) {
            const ssize_t r = read(channel[0], static_cast<char*>(into) + got, n - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    };
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{channel[0], POLLIN, 0};
        const int ready = poll(&readable, 1, int(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            if (Clock::now() < deadline) continue;
            overran = true;
            break;
        }
        uint32_t index = 0;
        if (!readAll(&index, sizeof index)) break;  // the child ended
        if (index == kFinding) {
            uint32_t length = 0;
            if (readAll(&length, sizeof length)) {
                finding.resize(length);
                if (!readAll(finding.data(), length)) finding = "a finding the child did not finish telling";
            }
            break;
        }
        current = index;
        deadline = Clock::now() + bound;
    }
    if (overran) kill(child, SIGKILL);
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    const std::string at = current < 0 ? std::string("before its first input")
                                       : "at the input " + files[size_t(current)];
    if (!finding.empty()) return "the replay found a cost past the budget " + at + ": " + finding;
    if (overran)
        return "the replay was stopped " + at + ", which did not finish within " + std::to_string(bound.count()) +
               " ms";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return "the replay ended with " +
           (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                : "status " + std::to_string(WEXITSTATUS(status))) +
           " " + at + " (its standard error tells more)";
}

// Runs the target over every file of corpus/<name>, each input measured
// against the reader's row of that name.  FUZZ_CORPUS in the environment
// names another folder of <name> folders to replay instead (inputs kept
// out of the corpus, files to measure).
inline void Replay(const char* name, Target target, Finish finish = nullptr)
{
    const char* other = getenv("FUZZ_CORPUS");
    const std::string dir = std::string(other && *other ? other : FUZZ_CORPUS_DIR) + "/" + name;
    const std::vector<std::string> files = CorpusFiles(dir);
    ASSERT_FALSE(files.empty()) << "no seeds in " << dir;
    const CReaderBudget* row = ReaderBudget_Find(name);
    ASSERT_NE(row, nullptr) << "the budget table has no row \"" << name << "\"";
    const std::string failure = Run(files, target, kInputBound, finish, row);
    EXPECT_TRUE(failure.empty()) << name << ": " << failure;
}

}  // namespace FuzzReplay
