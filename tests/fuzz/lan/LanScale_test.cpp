// The LAN packets' line of the scale table (fuzz_scale.h): a datagram that
// the game reads in its host's lobby, its unit repeated 1, 10 and 100 times.

#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/FuzzUnits.h"
#include "tests/fuzz/fuzz_scale.h"

namespace {

TEST(ReaderScale, LanPacketsGrowWithTheUnitsNotTheirSquare)
{
    unsetenv("FUZZ_ROLE");  // the host in its lobby
    FuzzScale::Check(
        {"lan_packets", "letters of a name", Fuzz_LanPackets, 4, FuzzUnits::LanNameLetters, false, Fuzz_LanPacketsEnd});
}

}  // namespace
