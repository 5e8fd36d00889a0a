// Every fuzz target replayed over its seed corpus: the valid seeds, the
// damaged ones and the reproducers of faults the fuzzers found.

#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/fuzz_replay.h"
#include "tests/fuzz/targets/FuzzSupport.h"

namespace {

#define FUZZ_REPLAY_TEST(fn, dir) \
    TEST(FuzzCorpus, fn) { FuzzReplay::Replay(#dir, Fuzz_##fn, Fuzz::RemoveTestAreas); }
FUZZ_TARGETS(FUZZ_REPLAY_TEST)
#undef FUZZ_REPLAY_TEST

}  // namespace
