// The libFuzzer entry of one target: FUZZ_ENTRY names its function.

#include <cstdlib>

#include <unistd.h>

#include "tests/fuzz/FuzzTargets.h"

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
    atexit(EndWithoutExitLeakCheck);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FUZZ_ENTRY(data, size); }
