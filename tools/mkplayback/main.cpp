// mkplayback: writes a "-playback" input file for the runner from a readable
// input script (tools/playback/InputScript.h describes the commands).
//
//   mkplayback SCRIPT -o FILE

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/playback/InputScript.h"

namespace {

// Printed to standard output for -h or --help, and to standard error after an argument error.
const char* kUsage =
    "usage: mkplayback SCRIPT -o FILE\n"
    "  writes the frames of the input script SCRIPT as a file for Corvane -playback FILE\n";

}  // namespace

int main(int argc, char** argv)
{
    std::string script, output;
    // Arguments are taken in order, so -h exits with status 0 only if no earlier argument has
    // already failed. The first non-option argument is the script; -o takes the next argument as
    // the output file.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "-o") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "mkplayback: -o needs a file name\n%s", kUsage);
                return 2;
            }
            output = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "mkplayback: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else if (script.empty()) {
            script = arg;
        } else {
            std::fprintf(stderr, "mkplayback: one script only\n%s", kUsage);
            return 2;
        }
    }
    if (script.empty() || output.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(script, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkplayback: cannot read %s: %s\n", script.c_str(), std::strerror(errno));
        return 1;
    }
    // The whole script is read before the output is opened, so an unreadable script creates no
    // output file.
    std::stringstream text;
    text << in.rdbuf();
    FILE* file = std::fopen(output.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "mkplayback: cannot write %s: %s\n", output.c_str(), std::strerror(errno));
        return 1;
    }
    InputScript::FileSink sink(file);
    // Compile writes its frames through the sink into the open file. The file is closed before the
    // result is checked.
    const InputScript::Result result = InputScript::Compile(text.str(), script, sink);
    const bool closed = std::fclose(file) == 0;
    // On a compile error or a failed close, the partial output is removed. The compile error is
    // reported in preference to the close failure.
    if (!result.ok || !closed) {
        std::fprintf(stderr, "mkplayback: %s\n", result.ok ? "the file could not be closed" : result.error.c_str());
        std::remove(output.c_str());
        return 1;
    }
    std::printf("mkplayback: %lld frames written to %s\n", static_cast<long long>(result.frames), output.c_str());
    return 0;
}
