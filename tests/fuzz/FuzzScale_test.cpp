// The scale table of every reader of outside bytes (fuzz_scale.h): each
// fuzz target's input repeating its format's unit 1, 10 and 100 times; its
// processor time, peak heap and blocks asked for grow with the units, not
// with their square.  The LAN packets' line is test_fuzz_lan's
// (lan/LanScale_test.cpp).

#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/FuzzUnits.h"
#include "tests/fuzz/fuzz_scale.h"

namespace {

using namespace FuzzUnits;

// Fixes the depth at 3, since a table row's generator takes the unit count alone. Expanded in
// full, such a tree grows with the cube of its width: ten times as wide means about 1,000 times
// the components.
Bytes FontTreeOfThree(int wide) { return FontTree(wide, 3); }

// The first field must equal the target's corpus folder in FUZZ_TARGETS, because
// EveryReaderHasAUnit compares the two as strings. A reader may have several rows, but their unit
// texts must still differ once NameOf has replaced the punctuation.
const FuzzScale::Unit kUnits[] = {
    {"gamedata", "objects placed in a room", Fuzz_GameData, 10, GameDataObjects, false},
    {"audiogroup", "sounds", Fuzz_AudioGroup, 4, AudioGroupSounds, false},
    {"png", "rows of 64 pixels", Fuzz_PNG, 16, PngRows, true},
    {"png", "image data chunks", Fuzz_PNG, 4, PngDataChunks, false},
    {"jpeg", "rows of 16 x 8 pixel blocks", Fuzz_JPEG, 4, JpegRows, true},
    {"gif", "rows of 64 pixels", Fuzz_GIF, 16, GifRows, true},
    {"gif", "frames", Fuzz_GIF, 2, GifFrames, false},
    {"wav", "chunks before the samples", Fuzz_WAV, 8, WavChunks, false},
    {"ogg", "links of a chain", Fuzz_Ogg, 2, OggLinks, false},
    {"ini", "keys", Fuzz_Ini, 50, IniKeys, false},
    {"json", "empty objects in an array", Fuzz_Json, 100, JsonObjects, false},
    {"json", "keys of an object", Fuzz_Json, 100, JsonKeys, false},
    {"ds_text", "values of a list", Fuzz_DsText, 50, DsListValues, false},
    {"ds_text", "keys of a map", Fuzz_DsText, 50, DsMapKeys, false},
    {"ds_text", "columns of a grid of two rows", Fuzz_DsText, 50, DsGridColumns, false},
    {"csv", "rows", Fuzz_CSV, 50, CsvRows, false},
    {"buffer", "KiB", Fuzz_Buffer, 16, BufferKiB, false},
    {"ds_map_secure", "keys", Fuzz_DsMapSecure, 20, SecureMapKeys, false},
    {"zip", "one-byte entries", Fuzz_Zip, 10, ZipEntries, true},
    {"savegame", "instances", Fuzz_SaveGame, 10, SaveGameInstances, false},
    {"playback", "frames", Fuzz_Playback, 10, PlaybackFrames, false},
    {"handshake", "replies after the greeting", Fuzz_Handshake, 10, HandshakeReplies, false},
    {"framing", "packets", Fuzz_Framing, 20, FramedPackets, false},
    {"skeleton", "bones with a slot each", Fuzz_Skeleton, 10, SkeletonBones, false},
    {"atlas", "regions", Fuzz_Atlas, 10, AtlasRegions, false},
    {"number_parse", "digits", Fuzz_NumberParse, 100, NumberDigits, false},
    {"font", "components of a composite", Fuzz_Font, 10, FontComponents, false},
    {"font", "references of each of 3 nested composites", Fuzz_Font, 2, FontTreeOfThree, false},
    {"mp3", "frames", Fuzz_MP3, 10, Mp3Frames, false},
};

class ReaderScale : public testing::TestWithParam<FuzzScale::Unit> {};

TEST_P(ReaderScale, CostGrowsWithTheUnitsNotTheirSquare) { FuzzScale::Check(GetParam()); }

// GoogleTest takes only letters, digits and underscores in a parameter's name, and refuses
// duplicates. The row "zip", "one-byte entries" becomes zip_one_byte_entries.
std::string NameOf(const testing::TestParamInfo<FuzzScale::Unit>& info)
{
    // The reader goes in unfiltered, so it must already be a valid name, as ds_map_secure is.
    std::string name = std::string(info.param.reader) + "_";
    // The cast matters where char is signed: isalnum is undefined for negative values other than
    // EOF.
    for (const char* c = info.param.unit; *c; ++c) name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderScale, testing::ValuesIn(kUnits), NameOf);

// Every reader of FuzzTargets.h has a line.
TEST(ReaderScaleTable, EveryReaderHasAUnit)
{
    // Gathers the missing readers instead of stopping at the first, so one failure names them all.
    std::vector<std::string> missing;
// Expands to one search of the table per target. The folder name is pasted in as a literal, so the
// lambda needs no capture; fn goes unused.
#define FUZZ_HAS_UNIT(fn, dir)                                                      \
    if (std::none_of(std::begin(kUnits), std::end(kUnits),                           \
                     [](const FuzzScale::Unit& u) { return std::string(u.reader) == #dir; })) \
        missing.push_back(#dir);
    // LanPackets is listed in FUZZ_GAME_TARGETS, so no row is demanded for it here.
    FUZZ_TARGETS(FUZZ_HAS_UNIT)
#undef FUZZ_HAS_UNIT
    EXPECT_TRUE(missing.empty()) << "readers without a unit: " << testing::PrintToString(missing);
}

}  // namespace
