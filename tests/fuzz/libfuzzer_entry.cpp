// The libFuzzer entry of one target: FUZZ_ENTRY names its function,
// FUZZ_READER its row of the budget table, and FUZZ_ROLES, for a target that
// plays roles, the function that names them.  With FUZZ_LIST_ROLES set in
// the environment the program prints its roles, one a line (none for a
// target without), and ends: tools/run-fuzz runs a target once for each of
// them, with FUZZ_ROLE naming it.
//
// Every input is measured against the reader's row (FuzzBudget.h): one that
// takes more heap or processor time than its row allows is a crash whose
// message names the row, the input's size and what it took.

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/targets/FuzzBudget.h"

namespace {
// The runner's tables and a target's started engine live until the process
// ends, as they do in the game; the exit-time leak check would report what
// their containers' destructors drop.  A leak of one input is still found
// while fuzzing (libFuzzer checks after inputs that allocate more than they
// free), and a fault ends the process before this runs.
void EndWithoutExitLeakCheck() { _exit(0); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (getenv("FUZZ_LIST_ROLES")) {
#ifdef FUZZ_ROLES
        for (const char* const* role = FUZZ_ROLES(); *role; ++role) printf("%s\n", *role);
#endif
        fflush(stdout);
        _exit(0);
    }
    atexit(EndWithoutExitLeakCheck);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first call starts the target's runner (and a LAN role's game),
    // which is no cost of the input that happens to come first.
    static bool started = false;
    if (!started) {
        started = true;
        static const uint8_t none = 0;
        FUZZ_ENTRY(&none, 0);
    }
    return Fuzz::Budget_Run(FUZZ_READER, FUZZ_ENTRY, data, size);
}
