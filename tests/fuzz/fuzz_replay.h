// Replaying a fuzz target over its seed corpus in a child process of its
// own, as the fuzzer runs it (each target starts the runner its own way and
// keeps it for the process).  Crashes, sanitizer reports and memory-manager
// stops fail the test with the input that caused them.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace FuzzReplay {

using Target = int (*)(const uint8_t*, size_t);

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

// Runs the target over every file of corpus/<name>, in a child; the child
// names each input on standard error before it runs it.
inline void Replay(const char* name, Target target)
{
    const std::string dir = std::string(FUZZ_CORPUS_DIR) + "/" + name;
    const std::vector<std::string> files = CorpusFiles(dir);
    ASSERT_FALSE(files.empty()) << "no seeds in " << dir;
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (const std::string& file : files) {
            fprintf(stderr, "replay %s\n", file.c_str());
            const std::vector<uint8_t> bytes = ReadFile(file);
            // An empty vector's data may be null; the fuzzer always passes a pointer.
            static const uint8_t none = 0;
            target(bytes.empty() ? &none : bytes.data(), bytes.size());
        }
        fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << ": the replay ended with " << (WIFSIGNALED(status) ? "signal " : "status ")
        << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status))
        << " (its standard error names the input)";
}

}  // namespace FuzzReplay
