// The corpus replay itself: an input that hangs or ends the child fails the
// replay with that input's name, and a hanging one is stopped at the
// replay's bound (here a short one) rather than at the test's time-out.

#include <unistd.h>

#include <string>
#include <vector>

#include "support/RunnerTestUtil.h"
#include "tests/fuzz/fuzz_replay.h"

namespace {

// A target with faults chosen by the input: "hang..." never returns,
// "exit..." ends the process with status 3; anything else returns.
int Troubled(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.rfind("hang", 0) == 0)
        for (;;) pause();
    if (text.rfind("exit", 0) == 0) _exit(3);
    return 0;
}

TEST(FuzzReplay, AnInputThatHangsOrEndsTheChildFailsWithItsName)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> inputs;  // file name, bytes
        const char* stoppedAt;                                    // null: the replay passes
        const char* why;
    };
    const Case cases[] = {
        {"every input returns", {{"1-fine", "fine"}, {"2-empty", ""}, {"3-fine", "also fine"}}, nullptr, ""},
        {"an input that hangs",
         {{"1-fine", "fine"}, {"2-stuck", "hang here"}, {"3-fine", "never reached"}},
         "2-stuck",
         "which did not finish within 1000 ms"},
        {"an input that ends the child", {{"1-fine", "fine"}, {"2-ends", "exit now"}}, "2-ends", "status 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerTest::TempArea area;
        std::vector<std::string> files;
        for (const auto& [name, bytes] : c.inputs) files.push_back(area.Write("corpus/" + name, bytes));
        const std::string failure = FuzzReplay::Run(files, Troubled, std::chrono::milliseconds(1000));
        if (!c.stoppedAt) {
            EXPECT_EQ(failure, "");
            continue;
        }
        EXPECT_NE(failure.find("at the input " + area.root + "/corpus/" + c.stoppedAt), std::string::npos)
            << failure;
        EXPECT_NE(failure.find(c.why), std::string::npos) << failure;
    }
}

}  // namespace
