// Replaying a fuzz target over its seed corpus in a child process of its
// own, as the fuzzer runs it (each target starts the runner its own way and
// keeps it for the process).  Crashes, sanitizer reports and memory-manager
// stops fail the test with the input that caused them, and so does an input
// that runs longer than the replay's bound: the child is killed and the
// test goes on, instead of waiting for the test's own time-out.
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// Runs the target over the files in a child; empty when every input
// finished, else what stopped the replay and at which input.  The child
// names each input on standard error and tells the parent its index before
// it runs it; each index starts that input's `bound`, and an input still
// running when it ends is killed.  The child ends without exit's work: when
// every input has finished it calls `finish` (when given) first, which
// removes what the targets left.
inline std::string Run(const std::vector<std::string>& files, Target target,
                       std::chrono::milliseconds bound = kInputBound, Finish finish = nullptr)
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
        for (size_t i = 0; i < files.size(); ++i) {
            fprintf(stderr, "replay %s\n", files[i].c_str());
            const uint32_t index = uint32_t(i);
            if (write(channel[1], &index, sizeof index) != ssize_t(sizeof index)) _exit(125);
            const std::vector<uint8_t> bytes = ReadFile(files[i]);
            // An empty vector's data may be null; the fuzzer always passes a pointer.
            static const uint8_t none = 0;
            target(bytes.empty() ? &none : bytes.data(), bytes.size());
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
        const ssize_t got = read(channel[0], &index, sizeof index);
        if (got < 0 && errno == EINTR) continue;
        if (got != ssize_t(sizeof index)) break;  // the child ended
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
    if (overran)
        return "the replay was stopped " + at + ", which did not finish within " + std::to_string(bound.count()) +
               " ms";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return "the replay ended with " +
           (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                : "status " + std::to_string(WEXITSTATUS(status))) +
           " " + at + " (its standard error tells more)";
}

// Runs the target over every file of corpus/<name>.
inline void Replay(const char* name, Target target, Finish finish = nullptr)
{
    const std::string dir = std::string(FUZZ_CORPUS_DIR) + "/" + name;
    const std::vector<std::string> files = CorpusFiles(dir);
    ASSERT_FALSE(files.empty()) << "no seeds in " << dir;
    const std::string failure = Run(files, target, kInputBound, finish);
    EXPECT_TRUE(failure.empty()) << name << ": " << failure;
}

}  // namespace FuzzReplay
