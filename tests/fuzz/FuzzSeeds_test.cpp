// The seed corpora of the fuzz targets, written again by
//     build/debug/tests/test_fuzz --gtest_also_run_disabled_tests --gtest_filter='FuzzSeeds.*'
// (each group in a child of its own, into tests/fuzz/corpus/).  The files
// are kept in the repository; inputs that once cost too much or failed
// (found by hand or by the fuzzers) are written here too, each with a
// comment on what it showed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Files/IO/IO_Input.h"
#include "Files/Networking/qkSocket.h"
#include "support/FontFixture.h"
#include "support/ImageFixtures.h"
#include "support/MpegFixture.h"
#include "support/OggFixture.h"
#include "support/RunnerTestUtil.h"
#include "support/ZipFixtures.h"
#include "tests/Files/Sound/audio_engine_harness.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/FuzzUnits.h"
#include "tests/fuzz/fuzz_replay.h"
#include "tests/fuzz/targets/FuzzSupport.h"
#include "tools/gamedata/Writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the bytes as <target>/<name> under FUZZ_CORPUS_DIR and creates the folder on first use.
// An existing seed with that name is truncated and replaced, so running the writer again
// regenerates the corpus rather than adding to it.
void Put(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const std::string dir = std::string(FUZZ_CORPUS_DIR) + "/" + target;
    std::filesystem::create_directories(dir);
    // Binary mode keeps the line ends of the text seeds, such as the CRLF pairs in the ini and csv
    // ones, byte for byte.
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
void Put(const std::string& target, const std::string& name, const std::string& text)
{
    Put(target, name, Bytes(text.begin(), text.end()));
}
void PutU32(Bytes& b, uint32_t v)
{
    // Appends v little-endian whatever the host is: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// A braced part such as {5} becomes a one-byte vector, which is how the framing seeds get their
// leading byte.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}
Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }


Bytes Ramp(int n, int step)
{
    // Byte i is i*step modulo 256: Ramp(24, 11) ends at 253, and in Ramp(324, 7) byte 37 wraps
    // from 259 to 3.
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(i * step));
    return b;
}

Bytes OggFile(int frames, int channels)
{
    const std::string path = testing::TempDir() + "seed_" + std::to_string(getpid()) + ".ogg";
    const std::string cmd = "'" + std::string(MKOGG_PATH) + "' '" + path + "' --frames " + std::to_string(frames) +
                            " --rate 8000 --channels " + std::to_string(channels);
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    Bytes b = FuzzReplay::ReadFile(path);
    std::remove(path.c_str());
    return b;
}

// A zip archive of the named entries (deflated unless `store`).
Bytes Zip(const std::vector<std::pair<std::string, std::string>>& entries, bool store = false)
{
    const std::string path = testing::TempDir() + "seed_" + std::to_string(getpid()) + ".zip";
    std::remove(path.c_str());
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, text] : entries) {
        // With freep 0, zip_source_buffer neither copies nor frees the text. libzip reads it only
        // at zip_close, so every entry's string must stay alive through the whole call.
        zip_source_t* s = zip_source_buffer(z, text.data(), text.size(), 0);
        // A name ending in '/' becomes a directory entry, which takes no source, so the source
        // made for it is freed on the next line. For a file, zip_file_add takes over the source
        // when it succeeds.
        zip_int64_t i = name.back() == '/' ? zip_dir_add(z, name.c_str(), 0) : zip_file_add(z, name.c_str(), s, 0);
        if (name.back() == '/') zip_source_free(s);
        // Store switches the entry from the default deflate to no compression, and only when the
        // add returned a valid index.
        if (store && i >= 0) zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
    }
    // libzip writes the archive only at zip_close, so the file is read back after it.
    zip_close(z);
    Bytes b = FuzzReplay::ReadFile(path);
    std::remove(path.c_str());
    return b;
}

}  // namespace

TEST(FuzzSeeds, DISABLED_Write)
{
    using namespace ImageFixtures;
    // --- Images ---
    {
        PNGSpec rgba;
        rgba.width = 3, rgba.height = 2, rgba.colourType = 6, rgba.samples = Ramp(24, 11);
        PNGSpec palette;
        palette.width = 5, palette.height = 3, palette.colourType = 3, palette.bitDepth = 4;
        palette.palette = Ramp(48, 5);
        palette.alphas = {0, 128, 255};
        palette.samples = Ramp(9, 3);
        PNGSpec grey16;
        grey16.width = 2, grey16.height = 2, grey16.colourType = 0, grey16.bitDepth = 16, grey16.samples = Ramp(8, 40);
        PNGSpec interlaced = rgba;
        interlaced.interlaced = true;
        interlaced.width = 9, interlaced.height = 9, interlaced.samples = Ramp(9 * 9 * 4, 7);
        Put("png", "rgba_3x2.png", MakePNG(rgba));
        Put("png", "palette_4bit.png", MakePNG(palette));
        Put("png", "grey_16bit.png", MakePNG(grey16));
        Put("png", "interlaced_9x9.png", MakePNG(interlaced));
        Put("jpeg", "grey_8x8.jpg", MakeJPEG(8, 8, 1, Ramp(64, 3)));
        Put("jpeg", "rgb_16x9.jpg", MakeJPEG(16, 9, 3, Ramp(16 * 9 * 3, 5)));
        GIFSpec gif;
        gif.screenWidth = 4, gif.screenHeight = 3, gif.width = 4, gif.height = 3;
        gif.globalTable = Ramp(12, 60);
        gif.indices = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 1, 1};
        Put("gif", "global_4x3.gif", MakeGIF(gif));
        GIFSpec local = gif;
        local.globalTable.clear();
        local.localTable = Ramp(24, 30);
        local.transparent = 2;
        local.interlaced = true;
        local.left = 1;
        local.screenWidth = 6;
        local.indices = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3};
        Put("gif", "local_interlaced.gif", MakeGIF(local));
        // A fuzzer's find: 95 bytes that declare a screen of 4102 x 8488 and
        // an interlaced frame of 1 x 32259 whose data ends at once.  The
        // screen (139 MB) was allocated and cleared before the frame failed.
        Put("gif", "screen_4102x8488_in_95_bytes.gif",
            Bytes{0x47, 0x49, 0x46, 0x3c, 0x38, 0x61, 0x06, 0x10, 0x28, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21,
                  0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21,
                  0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x00, 0x77, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00,
                  0x02, 0x00, 0x2c, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x03, 0x7e, 0xc2, 0x00, 0x1c, 0x3c, 0x5d,
                  0x78, 0x96, 0xb4, 0xd2, 0xf0, 0x0e, 0x2c, 0x4a, 0x68, 0x86, 0xa4, 0xc2, 0xe0, 0xfe, 0x00, 0x00,
                  0x00, 0x00, 0x00, 0x00, 0x01, 0x05, 0x08, 0x21, 0x54, 0x4c, 0xc5, 0x9c, 0x04, 0x00, 0x3b});
        // Headers that claim 8192 x 8192 over data of a pixel or a block:
        // each decoder made (and cleared) the 256 MB image before its data
        // failed or, for the JPEG, decoded it from the zeros that libjpeg
        // puts in for a scan that ends early.  The GIF's comment made it long
        // enough for a screen bound that went by the file's length.
        Put("png", "claims_8192x8192_in_70_bytes.png", WithPNGSize(MakeRGBAPNG(1, 1, {1, 2, 3, 4}), 8192, 8192));
        Put("jpeg", "claims_8192x8192_in_631_bytes.jpg", WithJPEGSize(MakeJPEG(8, 8, 3, Bytes(8 * 8 * 3, 90)), 8192, 8192));
        GIFSpec dot;
        dot.screenWidth = dot.screenHeight = 8192;
        dot.globalTable = {10, 20, 30, 40, 50, 60}, dot.indices = {1};
        Put("gif", "dot_on_8192x8192_in_16998_bytes.gif", PaddedGIF(MakeGIF(dot), 16998));
        // One scan past the bound: libjpeg decoded every copy of the AC scan
        // over the whole image (1,000 of them on 8192 x 8192 took 8 s).
        Put("jpeg", "scans_101_of_8x8.jpg", MakeRepeatedScansJPEG(8, 8, 99));
        // Four components: CMYK and YCCK, Adobe-inverted.
        Put("jpeg", "cmyk_16x16.jpg", MakeCMYKJPEG(16, 16, Ramp(16 * 16 * 4, 13), false));
        Put("jpeg", "ycck_16x16.jpg", MakeCMYKJPEG(16, 16, Ramp(16 * 16 * 4, 13), true));
        // Files that hold more than their image shows.  A first frame of
        // 65,535 x 16,384 on a screen of 1,024 x 1,024 was decoded whole,
        // and so was a frame below its screen (whole, such files of 727 KB
        // and 246 KB took 8 s and 2.7 s; here their data ends after a row);
        // a frame's rows below its screen were decoded; a PNG's compressed
        // data past its image was inflated (1 GiB of it, 1 MB, took 2.9 s).
        FlatGIFSpec wide;
        wide.screenWidth = wide.screenHeight = 1024, wide.width = 65535, wide.height = 16384, wide.dataRows = 1;
        Put("gif", "frame_65535x16384_on_1024x1024.gif", MakeFlatGIF(wide));
        FlatGIFSpec below;
        below.screenWidth = below.screenHeight = 64, below.top = 64, below.width = 65535, below.height = 256;
        below.dataRows = 1;
        Put("gif", "frame_below_its_screen.gif", MakeFlatGIF(below));
        FlatGIFSpec tall;
        tall.screenWidth = tall.width = tall.screenHeight = 64, tall.height = 4096;
        Put("gif", "rows_4032_below_a_64x64_screen.gif", MakeFlatGIF(tall));
        tall.interlaced = true;
        Put("gif", "rows_4032_below_a_64x64_screen_interlaced.gif", MakeFlatGIF(tall));
        Put("png", "64_mib_past_a_16x16_image.png", WithTrailingData(MakeRGBAPNG(16, 16, Ramp(16 * 16 * 4, 9)), 64, 8192));
    }
    // --- Sound ---
    using AudioEngineTest::Wav;
    Put("wav", "mono_16bit.wav", Wav(32, 22050, 1));
    Put("wav", "stereo_16bit.wav", Wav(16, 44100, 2, -300));
    {
        Bytes eight = Wav(20, 8000, 1);
        eight[34] = 8;   // bits per sample
        eight[32] = 1;   // block align
        Put("wav", "mono_8bit.wav", eight);
        Bytes extra = Concat({Of("RIFF"), {60, 0, 0, 0}, Of("WAVE"), Of("LIST"), {4, 0, 0, 0}, Of("INFO")});
        Bytes tail = Wav(8, 11025, 1);
        extra.insert(extra.end(), tail.begin() + 12, tail.end());
        Put("wav", "list_chunk_first.wav", extra);
    }
    const Bytes mono = OggFile(400, 1), stereo = OggFile(300, 2);
    Put("ogg", "mono.ogg", mono);
    Put("ogg", "stereo.ogg", stereo);
    {
        const std::vector<std::optional<Bytes>> entries = {Wav(40), Wav(30, 8000, 2), mono, stereo};
        Put("audiogroup", "four_sounds.dat", gdw::WriteAudioGroupFile(entries));
        Put("audiogroup", "pcm_only.dat", gdw::WriteAudioGroupFile({Wav(10), Wav(10), Wav(10), Wav(10)}));
        // Found by hand: 400 frames in 2.8 KB whose last page claims a
        // billion frames (2 GiB of samples).  The whole block was allocated
        // and cleared from the claim before anything was decoded, in a
        // sound of its own and in a group's sound decoded at load.  Its twin
        // claims 2^62 frames, whose byte count overflowed.
        const Bytes split = OggFixture::SplitLastPage(mono);
        const Bytes billion = OggFixture::ClaimingFrames(split, 1073741823);
        Put("ogg", "claims_a_billion_frames.ogg", billion);
        Put("ogg", "claims_2_to_62_frames.ogg", OggFixture::ClaimingFrames(split, int64_t(1) << 62));
        Put("audiogroup", "decodes_a_claim_of_a_billion_frames.dat",
            gdw::WriteAudioGroupFile({Wav(40), Wav(30, 8000, 2), mono, billion}));
    }
    // --- Music and fonts ---
    Put("mp3", "tone_layer_one.mp3", MpegFixture::LayerOneTone(12));
    Put("mp3", "smallest_frames.mp3", MpegFixture::SmallestFrames(100));
    // Damaged frames cost the decoder more the further into the stream they
    // lie: 40,000 of them (1 MB) took seconds, past any sound's samples.
    Put("mp3", "damaged_frames.mp3", MpegFixture::DamagedFrames(100));
    {
        FontFixture::Face small;
        small.glyphs = 4;
        small.advances = {500, 400, 600, 700};
        small.groups = {{'A', 'C', 1}, {'D', 'D', 1}, {0x10041, 0x10041, 2}};
        small.kerning = {{1, 3, -100}, {2, 3, 300}, {3, 1, -100}};
        Put("font", "kerned_with_wide_codes.ttf", FontFixture::Build(small));
        // Found by hand: 308 bytes whose one character-map group maps every
        // code there is to one glyph made 1.1 million glyph records, and codes
        // past U+FFFF were cut to 16 bits.  With the glyph kerning with itself
        // (348 bytes) every pair of characters kerns: font_add gathered and
        // sorted them all, for 22 s and more.
        Put("font", "every_code_one_glyph.ttf", FontFixture::EveryCodeOneGlyph(false));
        Put("font", "every_code_one_glyph_kerned.ttf", FontFixture::EveryCodeOneGlyph(true));
        // Found by hand: 1.6 KB of composite glyphs nested 30 wide and 5 deep
        // (glyph 1 expands to 25 million components) took seconds and a
        // gigabyte in font_add.  Glyphs that refer to each other load as they
        // are (FreeType refuses those glyphs).
        Put("font", "composite_tree_30_wide_5_deep.ttf", FontFixture::Build(FontFixture::CompositeTree(30, 5)));
        {
            FontFixture::Face loops = FontFixture::CompositeTree(30, 3, true);
            loops.outlines[3] = FontFixture::Refs(1, 30);  // back to glyph 1
            Put("font", "composite_loop_30_wide.ttf", FontFixture::Build(loops));
        }
        // Kept as the fuzzer found it (not written here): negative_max_advance.ttf,
        // a face whose maximum advance is -1 pixel; its glyph cache's cells were
        // -1 pixel wide, and clearing one ran past the cache's texture.  And
        // composite_glyph_of_27930_references.ttf, the tree above cut to a glyph
        // of 27,930 references that the face's character map reaches: loading
        // it took FreeType 2 ms, and over 10 s where reallocating copies.  And
        // claims_an_advance_and_a_line_of_300_ems.ttf, 1.6 KB whose glyph
        // cache's cells followed the claim: its texture took the largest side,
        // 256 MiB.
    }
    // --- Game data ---
    {
        for (int version : {9, 14, 15}) {
            gdw::Game game = RunnerTest::TestGameModel();
            game.header.version = uint8_t(version);
            game.header.layerMode = version >= 14 ? 2 : 0;
            game.header.roomOrder = std::vector<int32_t>{0, 1};
            game.header.displayName = std::string("Fuzz");
            game.options.constants = {{std::string("VersionMajor"), std::string("3")}};
            game.language.keys = {std::string("a"), std::string("b")};
            game.language.languages = {{std::string("en"), std::string("GB"), {std::string("A"), std::string("B")}}};
            game.textures = {{0, Bytes(16, 1)}};
            gdw::TPageEntry page;
            page.texture = 0;
            game.tpages = {page};
            game.strings = {"one", "two"};
            Put("gamedata", "test_game_v" + std::to_string(version) + ".ios", gdw::WriteBytes(game));
        }
        // The most negative app id in the header, whose
        // start-up log line overflowed when it printed the id's absolute value.
        gdw::Game game = RunnerTest::TestGameModel();
        game.header.version = 15;
        game.header.layerMode = 2;
        game.header.roomOrder = std::vector<int32_t>{0, 1};
        game.header.steamAppId = 0x80000000u;
        Put("gamedata", "most_negative_app_id.ios", gdw::WriteBytes(game));
    }
    FuzzUnits::InChild([] { Put("savegame", "running_game.sav", Fuzz::SaveGameSeed()); });
    // Found by the fuzzer: a save whose global slot count differs
    // ended the game with a fatal error instead of being refused.
    FuzzUnits::InChild([] { Put("savegame", "another_version.sav", Fuzz::SaveGameSeedOfAnotherVersion()); });
    // Kept as the fuzzer found it (not written here): views_with_ports_past_int.sav,
    // a save whose room views' ports lie and reach past what an int holds; the
    // window size summed them and overflowed.
    {
        Bytes frames(IO_INPUT_FRAME_SIZE * 3, 0);
        uint8_t* f = frames.data();
        f[0] = 'a';
        f[2] = 'h', f[4] = 'i';              // keyboard string "hi"
        f[2060 + 65] = 1, f[2572 + 65] = 1;  // A down and pressed
        f[IO_INPUT_FRAME_SIZE + 2060 + 65] = 1;
        f[IO_INPUT_FRAME_SIZE + 2908] = 1;   // left button
        f[2 * IO_INPUT_FRAME_SIZE + 2316 + 65] = 1;
        // A lone high surrogate and a pair in the third frame's string.
        uint16_t units[] = {0xD800, 'x', 0xD83D, 0xDE00, 0};
        memcpy(f + 2 * IO_INPUT_FRAME_SIZE + 2, units, sizeof units);
        Put("playback", "three_frames.rec", frames);
        Put("playback", "half_frame.rec", Bytes(frames.begin(), frames.begin() + 1500));
    }
    // --- Texts ---
    Put("ini", "settings.ini",
        "[settings]\r\nname=\"Player\"\r\nvolume=0.75\r\n; comment\r\n[progress]\r\nworld1='3' # note\r\n");
    Put("ini", "bom_and_oddities.ini", "\xEF\xBB\xBF" "key=before\n[a]\nb=\n=x\n[a]\nb = \"unterminated\n[]\n[c\n");
    Put("json", "nested.json",
        R"({"a": [1, 2.5, -3e2, true, false, null], "b": {"c": "d\u00e9\n", "e": []}, "f": 12345678901234})");
    Put("json", "array_top.json", R"([{"x": 1}, [[[]]], "s"])");
    Put("number_parse", "hex.txt", "0x1F");
    Put("number_parse", "exponent.txt", "  -1.5e-320 ");
    Put("number_parse", "infinity.txt", "-Infinity");
    Put("number_parse", "long_digits.txt", "123456789012345678901234567890.000000000000000000001e10");
    Put("number_parse", "date.txt", "2024-02-29T12:34:56.789Z");
    Put("csv", "quoted.csv", "name,\"a, b\",c\r\n\"x\"\"y\",2,3\n4,,\"\"\"\"\n");
    Put("csv", "ragged.csv", "a,b\n1\n1,2,3\r\r\n");
    // A cell bomb: a first line of 8,191 commas and 8,191 line ends make a
    // 64-million-cell grid from 16 KB, past the grid's cell limit.
    Put("csv", "grid_bomb_16k.csv", std::string(8191, ',') + "\n" + std::string(8191, '\n'));
    Put("atlas", "two_regions.atlas",
        "p.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "hero\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n"
        "arm\n  rotate: true\n  xy: 16, 0\n  size: 8, 16\n  orig: 8, 16\n  offset: 0, 0\n  index: 3\n"
        "\nq.png\nformat: A\nfilter: N,N\nrepeat: xy\nsplit\n  xy: 1, 1\n  size: 4, 4\n  split: 1, 1, 1, 1\n"
        "  pad: 0, 0, 0, 0\n");
    Put("skeleton", "hero.json",
        R"({"skeleton": {"hash": "x", "width": 16, "height": 16},
 "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 4, "y": 2, "length": 6, "rotation": 30}],
 "ik": [{"name": "reach", "bones": ["arm"], "target": "root", "mix": 0.5}],
 "slots": [{"name": "body", "bone": "root", "attachment": "hero", "color": "ff00ffff"},
           {"name": "hand", "bone": "arm", "attachment": "box"}],
 "skins": {"default": {"body": {"hero": {"width": 16, "height": 16}},
                       "hand": {"box": {"type": "boundingbox", "vertices": [-1, -1, 1, -1, 1, 1]},
                                "mesh": {"type": "mesh", "path": "arm", "uvs": [0, 0, 1, 0, 1, 1],
                                         "triangles": [0, 1, 2], "vertices": [0, 0, 8, 0, 8, 16],
                                         "hull": 3}}}},
 "events": {"step": {"int": 1, "float": 0.5, "string": "s"}},
 "animations": {"wave": {
   "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 45, "curve": [0.25, 0, 0.75, 1]},
                                {"time": 1, "angle": 0, "curve": "stepped"}],
                     "translate": [{"time": 0, "x": 0, "y": 0}], "scale": [{"time": 1, "x": 2, "y": 2}]}},
   "slots": {"body": {"color": [{"time": 0, "color": "ffffffff"}],
                      "attachment": [{"time": 0.5, "name": null}]}},
   "ik": {"reach": [{"time": 0, "mix": 1, "bendPositive": false}]},
   "events": [{"time": 0.25, "name": "step", "int": 2}],
   "drawOrder": [{"time": 0.5, "offsets": [{"slot": "hand", "offset": -1}]}]}}})");
    // --- Data-structure texts (first byte: 0 list, 1 map, 2 grid, 3 stack,
    // 4 queue, 5 priority) and buffers ---
    FuzzUnits::InChild([] {
        Fuzz::InitRunner();
        using Fuzz::CallReal;
        using Fuzz::Real;
        using Fuzz::Str;
        auto written = [](const char* name, double id) {
            RValue r = Fuzz::Call(name, {Real(id)});
            std::string s = (r.kind & KIND_MASK) == VALUE_STRING ? r.pRefString->m_pString : "";
            RValue_Release(&r);
            return s;
        };
        double list = CallReal("ds_list_create");
        Fuzz::Do("ds_list_add", {Real(list), Real(1.5), Str("two")});
        Put("ds_text", "list", std::string(1, '\0') + written("ds_list_write", list));
        double map = CallReal("ds_map_create");
        Fuzz::Do("ds_map_add", {Real(map), Str("key"), Real(3)});
        Fuzz::Do("ds_map_add", {Real(map), Real(4), Str("four")});
        Put("ds_text", "map", std::string(1, '\1') + written("ds_map_write", map));
        double grid = CallReal("ds_grid_create", {Real(3), Real(2)});
        Fuzz::Do("ds_grid_set", {Real(grid), Real(1), Real(1), Str("cell")});
        Put("ds_text", "grid", std::string(1, '\2') + written("ds_grid_write", grid));
        double stack = CallReal("ds_stack_create");
        Fuzz::Do("ds_stack_push", {Real(stack), Real(7)});
        Put("ds_text", "stack", std::string(1, '\3') + written("ds_stack_write", stack));
        double queue = CallReal("ds_queue_create");
        Fuzz::Do("ds_queue_enqueue", {Real(queue), Str("q")});
        Put("ds_text", "queue", std::string(1, '\4') + written("ds_queue_write", queue));
        double priority = CallReal("ds_priority_create");
        Fuzz::Do("ds_priority_add", {Real(priority), Str("p"), Real(2)});
        Put("ds_text", "priority", std::string(1, '\5') + written("ds_priority_write", priority));
        Put("ds_text", "old_form_map", std::string(1, '\1') + "91010000020000000000000000000000");

        double secure = CallReal("ds_map_create");
        Fuzz::Do("ds_map_add", {Real(secure), Str("coins"), Real(120)});
        Fuzz::Do("ds_map_add", {Real(secure), Str("name"), Str("pilot")});
        Fuzz::Do("ds_map_secure_save", {Real(secure), Str("secure.dat")});
        Put("ds_map_secure", "two_keys.dat", FuzzReplay::ReadFile(Fuzz::SaveArea() + "/secure.dat"));
    });
    Bytes words;
    for (uint32_t w : {0x01020304u, 0xFFFFFFFFu, 0x3FF00000u, 0u}) PutU32(words, w);
    words.insert(words.end(), {'h', 'i', 0, 'x'});
    Put("buffer", "words_and_string.bin", words);
    Put("buffer", "base64.txt", "AQIDBP////8AAPA/AAAAAGhpAHg=");
    Put("buffer", "base64_unpadded.txt", "aGVsbG8");
    // --- Zip ---
    const Bytes zip = Zip({{"notes.txt", "hello hello hello hello"}, {"dir/", ""}, {"dir/data.bin", "0123456789"}});
    Put("zip", "two_files.zip", zip);
    Put("zip", "stored.zip", Zip({{"a.txt", "stored"}}, true));
    {
        // One small deflated entry whose sizes, in the local header and the
        // central directory, claim 1 GB.
        Bytes bomb = Zip({{"big.bin", std::string(300, 'z')}});
        const uint32_t claim = 1u << 30;
        for (size_t at = 0; at + 4 <= bomb.size(); ++at) {
            if (memcmp(&bomb[at], "PK\x03\x04", 4) == 0) memcpy(&bomb[at + 22], &claim, 4);
            if (memcmp(&bomb[at], "PK\x01\x02", 4) == 0) memcpy(&bomb[at + 24], &claim, 4);
        }
        Put("zip", "claims_1gb.zip", bomb);
    }
    {
        // An entry of 256 MiB of zeros that says so, compressed with bzip2:
        // a few hundred bytes that inflate past what any archive may write.
        const std::string path = testing::TempDir() + "seed_" + std::to_string(getpid()) + ".zip";
        std::remove(path.c_str());
        const std::string zeros(size_t(256) << 20, '\0');
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(z, nullptr);
        zip_source_t* s = zip_source_buffer(z, zeros.data(), zeros.size(), 0);
        zip_int64_t i = zip_file_add(z, "zeros.bin", s, 0);
        ASSERT_GE(i, 0);
        ASSERT_EQ(zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_BZIP2, 9), 0);
        ASSERT_EQ(zip_close(z), 0);
        Put("zip", "zeros_256mb_bzip2.zip", FuzzReplay::ReadFile(path));
        std::remove(path.c_str());
    }
    {
        // Entries whose bytes do not add up, each beside a sound one: once
        // extracted as if whole, over the good files of their names.
        using ZipFixtures::Deflated;
        using ZipFixtures::Stored;
        std::string text;
        for (uint32_t i = 0; text.size() < 7500; ++i) text += "sprite " + std::to_string(i * 2654435761u % 977) + " ";
        ZipFixtures::Entry flipped = Stored("level.dat", text.substr(0, 4500));
        flipped.flip = 2000;  // one byte inverted, the CRC of the bytes before
        ZipFixtures::Entry cut = Deflated("level.dat", text.substr(0, 7500));
        cut.kept = 0.5;  // the deflate stream cut in half
        ZipFixtures::Entry small = Deflated("level.dat", text.substr(0, 4500));
        small.claim = 10;  // its sizes say 10 of its 4,500 bytes
        ZipFixtures::Entry open = Stored("open.sh", "#!/bin/sh\n");
        open.unixMode = 06777;  // set-id bits and writable by anyone
        const ZipFixtures::Entry sound = Stored("first.txt", "the new first");
        for (const auto& [name, entry] : {std::pair<const char*, ZipFixtures::Entry>{"damaged_crc.zip", flipped},
                                          {"deflate_cut_in_half.zip", cut},
                                          {"size_says_10_of_4500.zip", small},
                                          {"mode_6777.zip", open}})
            Put("zip", name, ZipFixtures::Archive({sound, entry}));
    }
    // --- Network ---
    const Bytes greeting(NET_GREETING, NET_GREETING + NET_GREETING_SIZE);
    Bytes serverReply;
    for (uint32_t w : {0xdeafbeadu, 0xf00dbeebu, 12u}) PutU32(serverReply, w);
    // A server that greets and closes: the handshake must fail at once,
    // not wait for a reply that never comes.
    Put("handshake", "greets_then_closes", greeting);
    Put("handshake", "greeting_and_reply", Concat({greeting, serverReply}));
    Put("handshake", "wrong_greeting", Of("Moldra-Connecx"));
    Bytes packet;
    for (uint32_t w : {NET_PACKET_MAGIC, uint32_t(NET_PACKET_HEADER_SIZE), 5u}) PutU32(packet, w);
    packet.insert(packet.end(), {'h', 'e', 'l', 'l', 'o'});
    Bytes empty;
    for (uint32_t w : {NET_PACKET_MAGIC, uint32_t(NET_PACKET_HEADER_SIZE), 0u}) PutU32(empty, w);
    Bytes huge;
    for (uint32_t w : {NET_PACKET_MAGIC, uint32_t(NET_PACKET_HEADER_SIZE), uint32_t(NET_MAX_FRAME_SIZE - 12)}) PutU32(huge, w);
    huge.insert(huge.end(), 100, 'x');
    Bytes debug;
    for (uint32_t w : {NET_DEBUG_MAGIC, NET_DEBUG_HEADER_WORD, 20u, 1u, 2u}) PutU32(debug, w);
    Put("framing", "two_packets_in_pieces", Concat({{5}, packet, empty, packet}));
    Put("framing", "whole_packets", Concat({{96}, packet, packet}));
    Put("framing", "claims_16mb", Concat({{40}, huge}));
    Put("framing", "debug_frame", Concat({{3}, debug}));
    Put("framing", "unframed", Concat({{7}, Of("just some bytes without a header")}));
}
