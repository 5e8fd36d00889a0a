// The LAN packets' line of the scale table (fuzz_scale.h): a datagram that
// the game reads in its host's lobby, its unit repeated 1, 10 and 100 times;
// and its seed of repeated units, written again (with the other LAN seeds) by
//     build/debug/tests/test_fuzz_lan --gtest_also_run_disabled_tests --gtest_filter='FuzzSeeds.*'

#include <filesystem>
#include <fstream>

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

TEST(FuzzSeeds, DISABLED_WriteLanUnits)
{
    const std::string dir = std::string(FUZZ_CORPUS_DIR) + "/lan_packets";
    std::filesystem::create_directories(dir);
    const FuzzUnits::Bytes bytes = FuzzUnits::LanNameLetters(40);
    std::ofstream out(dir + "/units_name_letters_40", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
