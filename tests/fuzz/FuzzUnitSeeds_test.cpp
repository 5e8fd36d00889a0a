// Seeds that repeat their format's unit (FuzzUnits.h), so that every fuzz
// program starts from inputs with the structure a reader loops over:
// objects and keys, lines, rows and frames, links, chunks, entries, glyph
// components, packets.  Written again, with the other seeds, by
//     build/debug/tests/test_fuzz --gtest_also_run_disabled_tests --gtest_filter='FuzzSeeds.*'
//
// FuzzCostlySeeds.DISABLED_Write writes the shapes that cost a reader more
// than its budget unless the reader bounds them (a map per empty JSON
// object, nested composite glyphs, a GIF frame far larger than its screen,
// image data past a PNG's image, a chain of many Ogg links, a large buffer
// file, archives of many entries, a face whose metrics claim huge glyphs,
// a PNG cut short after its image was made, a grid's text of 44 bytes):
//     FUZZ_SEEDS_DIR=DIR build/debug/tests/test_fuzz --gtest_also_run_disabled_tests
//         --gtest_filter='FuzzCostlySeeds.*'
// writes them into DIR/<reader>/ (the corpus when DIR is not given), those
// small enough for the repository; with FUZZ_SEEDS_LARGE=1 also the larger
// ones, made only at run time (megabytes to 100 MiB).  Replay them with
//     FUZZ_CORPUS=DIR build/debug/tests/test_fuzz --gtest_filter='FuzzCorpus.*'

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/FuzzUnits.h"
#include "tests/fuzz/targets/FuzzSupport.h"

namespace {

using namespace FuzzUnits;

void PutIn(const std::string& root, const std::string& target, const std::string& name, const Bytes& bytes)
{
    const std::string dir = root + "/" + target;
    std::filesystem::create_directories(dir);
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

TEST(FuzzSeeds, DISABLED_WriteUnits)
{
    const std::string corpus = FUZZ_CORPUS_DIR;
    auto put = [&](const std::string& target, const std::string& name, const Bytes& bytes) {
        ASSERT_FALSE(bytes.empty()) << target << "/" << name;
        PutIn(corpus, target, name, bytes);
    };
    put("gamedata", "units_objects_40.ios", GameDataObjects(40));
    put("audiogroup", "units_sounds_40.dat", AudioGroupSounds(40));
    put("png", "units_rows_200.png", PngRows(200));
    put("png", "units_data_chunks_40.png", PngDataChunks(40));
    put("jpeg", "units_block_rows_40.jpg", JpegRows(40));
    put("gif", "units_rows_100.gif", GifRows(100));
    put("gif", "units_frames_20.gif", GifFrames(20));
    put("wav", "units_chunks_50.wav", WavChunks(50));
    put("ogg", "units_links_8.ogg", OggLinks(8));
    put("ini", "units_keys_200.ini", IniKeys(200));
    put("json", "units_objects_200.json", JsonObjects(200));
    put("json", "units_keys_500.json", JsonKeys(500));
    put("csv", "units_rows_300.csv", CsvRows(300));
    put("buffer", "units_kib_16.bin", BufferKiB(16));
    put("zip", "units_entries_100.zip", ZipEntries(100));
    put("playback", "units_frames_10.rec", PlaybackFrames(10));
    put("handshake", "units_replies_20", HandshakeReplies(20));
    put("framing", "units_packets_200", FramedPackets(200));
    put("skeleton", "units_bones_100.json", SkeletonBones(100));
    put("atlas", "units_regions_100.atlas", AtlasRegions(100));
    put("number_parse", "units_digits_500.txt", NumberDigits(500));
    put("font", "units_components_50.ttf", FontComponents(50));
    put("font", "units_composites_3_wide_3_deep.ttf", FontTree(3, 3, true));
    put("mp3", "units_frames_200.mp3", Mp3Frames(200));
    // What the runner writes, in children whose target has started it.
    InChild([&] {
        Fuzz_DsText(nullptr, 0);
        put("ds_text", "units_list_values_100", DsListValues(100));
        put("ds_text", "units_map_keys_100", DsMapKeys(100));
        put("ds_text", "units_grid_columns_100", DsGridColumns(100));
    });
    InChild([&] {
        Fuzz_DsMapSecure(nullptr, 0);
        put("ds_map_secure", "units_keys_100.dat", SecureMapKeys(100));
    });
    InChild([&] {
        static const uint8_t none = 0;
        Fuzz_SaveGame(&none, 0);
        put("savegame", "units_instances_50.sav", SaveGameInstances(50));
    });
}

TEST(FuzzCostlySeeds, DISABLED_Write)
{
    const char* dir = getenv("FUZZ_SEEDS_DIR");
    const std::string root = dir && *dir ? dir : FUZZ_CORPUS_DIR;
    const char* large = getenv("FUZZ_SEEDS_LARGE");
    const bool big = large && *large && strcmp(large, "0") != 0;
    auto put = [&](const std::string& target, const std::string& name, const Bytes& bytes) {
        ASSERT_FALSE(bytes.empty()) << target << "/" << name;
        PutIn(root, target, name, bytes);
    };
    // A map and its 64 KiB of buckets per empty object (10,000 objects in 30 KB).
    put("json", "costly_objects_10000_in_an_array.json", JsonObjects(10000));
    // Composite glyphs that form a tree: drawing 'A' visits 30^6 and 100^4
    // empty glyphs, in 1.4 KB and 1.3 KB.
    put("font", "costly_composites_30_wide_6_deep.ttf", FontTree(30, 6));
    put("font", "costly_composites_100_wide_4_deep.ttf", FontTree(100, 4));
    // A face whose metrics claim huge glyphs for one small square: its glyph
    // cache is sized by the cells its glyphs may have (a few ems), not the
    // claim.
    put("font", "costly_glyph_cache_for_claimed_metrics.ttf", FontClaimingHugeGlyphs());
    // A first frame far larger than its screen of 1,024 x 1,024, decoded
    // whole (off-screen rows included), and one that has no pixel on it.
    put("gif", "costly_frame_65535x4096_on_1024x1024.gif", GifPlacedFrame(1024, 1024, 0, 0, 65535, 4096));
    put("gif", "costly_frame_20480x4096_off_its_screen.gif", GifPlacedFrame(1024, 1024, 1024, 0, 20480, 4096));
    // A 16 x 16 image followed by image data that inflates to 256 MiB.
    put("png", "costly_data_of_256mib_past_a_16x16_image.png", PngDataPastTheImage(uint64_t(256) << 20));
    {
        // A grey 4,096 x 4,096 image cut at three quarters of its data: its
        // data can hold the image, so its 64 MiB of pixels are made before
        // the rows are found missing.
        ImageFixtures::PNGSpec grey;
        grey.width = grey.height = 4096;
        grey.colourType = 0;
        grey.samples = Bytes(size_t(4096) * 4096, 7);
        const Bytes whole = ImageFixtures::MakePNG(grey);
        put("png", "costly_grey_4096x4096_cut_at_three_quarters.png",
            Bytes(whole.begin(), whole.begin() + long(whole.size() * 3 / 4)));
    }
    // Found by the fuzzer: a grid's text of 44 bytes (the target's first
    // byte 2 picks the grid) of 57,537,044 columns and no rows, so no cell
    // to read.
    put("ds_text", "costly_grid_text_of_44_bytes",
        Of(std::string("\x02" "5A020000 key6- 30000000000000:0000000000000")));
    if (!big) return;
    put("json", "costly_keys_1000000_of_a_map.json", JsonKeys(1000000));
    put("gif", "costly_frame_65535x16384_on_1024x1024.gif", GifPlacedFrame(1024, 1024, 0, 0, 65535, 16384));
    put("gif", "costly_frame_65535x65535_on_4096x4096.gif", GifPlacedFrame(4096, 4096, 0, 0, 65535, 65535));
    put("gif", "costly_frame_20480x16384_off_its_screen.gif", GifPlacedFrame(1024, 1024, 1024, 0, 20480, 16384));
    put("png", "costly_data_of_1gib_past_a_16x16_image.png", PngDataPastTheImage(uint64_t(1) << 30));
    // Every link's decoder set-up kept: 1,000 links of a 64-frame stream.
    put("ogg", "costly_links_1000.ogg", OggLinks(1000));
    // A file of 100 MiB, which buffer_load read in growing pieces.
    put("buffer", "costly_100mib.bin", Bytes(size_t(100) << 20, 0x5A));
    // Archives near the entry limit: 20,000 entries of one byte, and 60,000
    // central entries that all name one local header.
    put("zip", "costly_entries_20000_of_one_byte.zip", ZipEntries(20000));
    put("zip", "costly_central_entries_60000_of_one_local.zip", ZipCentralEntriesOfOneLocal(60000));
}
