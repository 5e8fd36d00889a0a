// The LAN packet target replayed over its seed corpus on Corvane itself.

#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/fuzz_replay.h"

namespace {

TEST(FuzzCorpus, LanPackets) { FuzzReplay::Replay("lan_packets", Fuzz_LanPackets); }

}  // namespace
