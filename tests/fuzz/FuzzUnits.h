// Inputs that repeat their format's unit n times, for every reader of
// outside bytes: JSON objects and keys, lines of a text, glyph components,
// image rows and frames, links of a chained Ogg, archive entries, packets.
// The seed writer (FuzzUnitSeeds_test.cpp) puts small ones into the
// corpora, so that the fuzzers start from inputs with repeated structure;
// the scale test (FuzzScale_test.cpp) measures each reader at 1, 10 and 100
// times its unit.  The writers that need the runner (the data structures'
// text forms, secure maps and saved games are what the runner writes) run
// in a process whose fuzz target has started it.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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
#include "tests/fuzz/fuzz_replay.h"
#include "tests/fuzz/targets/FuzzSupport.h"
#include "tools/gamedata/Writer.h"

namespace FuzzUnits {

using Bytes = std::vector<uint8_t>;

inline Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Runs the writer in a child (the runner's state stays out of this process),
// which removes the test areas it made before it ends.
inline void InChild(const std::function<void()>& write)
{
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        write();
        Fuzz::RemoveTestAreas();
        fflush(nullptr);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

inline void PutLE(Bytes& b, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutBE(Bytes& b, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// ---------------------------------------------------------------------------
// Texts

// JSON: an array of n empty objects, and an object of n keys.
inline Bytes JsonObjects(int n)
{
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += i ? ",{}" : "{}";
    return Of(s + "]");
}
inline Bytes JsonKeys(int n)
{
    std::string s = "{";
    for (int i = 0; i < n; ++i) s += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    return Of(s + "}");
}

// INI: a section of n keys.
inline Bytes IniKeys(int n)
{
    std::string s = "[settings]\n";
    for (int i = 0; i < n; ++i) s += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    return Of(s);
}

// CSV: n rows of three cells.
inline Bytes CsvRows(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += "name" + std::to_string(i) + ",\"a, b\"," + std::to_string(i) + "\n";
    return Of(s);
}

// A number of n digits.
inline Bytes NumberDigits(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += char('0' + (i * 7 + 1) % 10);
    return Of(s);
}

// Skeleton JSON: n bones under a root, each with a slot.
inline Bytes SkeletonBones(int n)
{
    std::string bones = R"({"name": "root"})", slots;
    for (int i = 0; i < n; ++i) {
        const std::string name = "bone" + std::to_string(i);
        bones += R"(, {"name": ")" + name + R"(", "parent": "root", "x": 1, "length": 4, "rotation": 10})";
        slots += std::string(i ? ", " : "") + R"({"name": "slot)" + std::to_string(i) + R"(", "bone": ")" + name + R"("})";
    }
    return Of(R"({"skeleton": {"hash": "x", "width": 16, "height": 16}, "bones": [)" + bones + "], \"slots\": [" +
              slots + "]}");
}

// Atlas: one page of n regions.
inline Bytes AtlasRegions(int n)
{
    std::string s = "p.png\nsize: 1024,1024\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    for (int i = 0; i < n; ++i)
        s += "region" + std::to_string(i) + "\n  rotate: false\n  xy: " + std::to_string(i % 64 * 16) + ", " +
             std::to_string(i / 64 % 64 * 16) + "\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n";
    return Of(s);
}

// ---------------------------------------------------------------------------
// Files of the runner's own formats

// Buffer file: n KiB of a counting pattern.
inline Bytes BufferKiB(int n)
{
    Bytes b(size_t(n) * 1024);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 31 + i / 251);
    return b;
}

// A -playback recording of n frames, a key held in every other one.
inline Bytes PlaybackFrames(int n)
{
    Bytes b(size_t(n) * IO_INPUT_FRAME_SIZE, 0);
    for (int f = 0; f < n; ++f) {
        uint8_t* frame = b.data() + size_t(f) * IO_INPUT_FRAME_SIZE;
        frame[0] = 'a';
        frame[2] = 'x';
        frame[2060 + 65 + f % 2] = 1;
    }
    return b;
}

// The game data file: the test game with n objects more, each placed once
// in a room of their own.
inline Bytes GameDataObjects(int n)
{
    gdw::Game game = RunnerTest::TestGameModel();
    gdw::Room room("rm_units");
    for (int i = 0; i < n; ++i) {
        const int32_t object = game.AddObject(gdw::Object("obj_unit" + std::to_string(i)));
        room.instances.push_back({.x = i % 64 * 8, .y = i / 64 * 8, .object = object, .id = 200001 + i});
    }
    game.AddRoom(room);
    return gdw::WriteBytes(game);
}

// An audio-group file of n short sounds.
inline Bytes AudioGroupSounds(int n)
{
    std::vector<std::optional<Bytes>> entries;
    for (int i = 0; i < n; ++i) entries.push_back(AudioEngineTest::Wav(10 + i % 7));
    return gdw::WriteAudioGroupFile(entries);
}

// A zip archive of n one-byte entries.
inline Bytes ZipEntries(int n)
{
    std::vector<ZipFixtures::Entry> entries;
    for (int i = 0; i < n; ++i) entries.push_back(ZipFixtures::Stored("e" + std::to_string(i) + ".txt", "x"));
    return ZipFixtures::Archive(entries);
}

// ---------------------------------------------------------------------------
// Network

// The server's greeting and reply, then n more replies.
inline Bytes HandshakeReplies(int n)
{
    Bytes b(NET_GREETING, NET_GREETING + NET_GREETING_SIZE);
    for (int i = 0; i <= n; ++i)
        for (uint32_t w : {0xdeafbeadu, 0xf00dbeebu, 12u}) PutLE(b, w, 4);
    return b;
}

// n packets of five bytes, sent in parts of 37 bytes (the framing target's
// first byte sets the parts' size).
inline Bytes FramedPackets(int n)
{
    Bytes b{36};
    for (int i = 0; i < n; ++i) {
        for (uint32_t w : {NET_PACKET_MAGIC, uint32_t(NET_PACKET_HEADER_SIZE), 5u}) PutLE(b, w, 4);
        b.insert(b.end(), {'h', 'e', 'l', 'l', uint8_t('0' + i % 10)});
    }
    return b;
}

// A LAN datagram behind the header the copy takes as its peer's next
// packet (Fuzz_LanPackets.cpp): the name message with a name of n letters.
inline Bytes LanNameLetters(int n)
{
    Bytes b{3, 4};  // framed, behind a header; the name message
    for (int i = 0; i < n; ++i) b.push_back(uint8_t('A' + i % 26));
    b.push_back(0);
    return b;
}

// ---------------------------------------------------------------------------
// Images

inline Bytes Ramp(size_t n, int step)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * size_t(step) + i / 97);
    return b;
}

// An RGBA PNG of 64 x n pixels.
inline Bytes PngRows(int n) { return ImageFixtures::MakeRGBAPNG(64, n, Ramp(size_t(64) * size_t(n) * 4, 7)); }

// A chunk of a PNG: length, type, data, CRC.
inline void PngChunk(Bytes& png, const char* type, const uint8_t* data, size_t size)
{
    PutBE(png, size, 4);
    const size_t at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data, data + size);
    PutBE(png, crc32(0, png.data() + at, uInt(size + 4)), 4);
}

// The PNG with its image data spread over chunks of at most `each` bytes.
inline Bytes PngSplitData(const Bytes& png, size_t each)
{
    Bytes head(png.begin(), png.begin() + 8), data, tail;
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i) size = size << 8 | png[at + size_t(i)];
        const std::string type(png.begin() + long(at + 4), png.begin() + long(at + 8));
        const size_t whole = 12 + size_t(size);
        if (at + whole > png.size()) break;
        if (type == "IDAT")
            data.insert(data.end(), png.begin() + long(at + 8), png.begin() + long(at + 8 + size));
        else
            (data.empty() ? head : tail).insert((data.empty() ? head : tail).end(), png.begin() + long(at),
                                                png.begin() + long(at + whole));
        at += whole;
    }
    Bytes out = head;
    for (size_t at = 0; at < data.size(); at += each)
        PngChunk(out, "IDAT", data.data() + at, std::min(each, data.size() - at));
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// A 64 x 64 RGBA PNG whose image data comes in n chunks.
inline Bytes PngDataChunks(int n)
{
    const Bytes png = ImageFixtures::MakeRGBAPNG(64, 64, Ramp(64 * 64 * 4, 13));
    size_t data = 0;
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t size = 0;
        for (int i = 0; i < 4; ++i) size = size << 8 | png[at + size_t(i)];
        if (memcmp(&png[at + 4], "IDAT", 4) == 0) data += size;
        at += 12 + size;
    }
    return PngSplitData(png, std::max<size_t>(1, (data + size_t(n) - 1) / size_t(n)));
}

// A colour JPEG of 16 x 8n pixels (n rows of blocks).
inline Bytes JpegRows(int n) { return ImageFixtures::MakeJPEG(16, 8 * n, 3, Ramp(size_t(16) * 8 * size_t(n) * 3, 5)); }

// GIF data: LZW codes of the format's variable width, packed from the low
// bit and cut into sub-blocks of up to 255 bytes, as an encoder writes them
// (the code width grows one code after the table reaches it, and the table
// is cleared when it holds 4,095 codes).
class GifLzw {
public:
    explicit GifLzw(int minimumBits) : minimum_(minimumBits), clear_(1 << minimumBits), end_(clear_ + 1)
    {
        Reset();
        Put(clear_);
    }
    // Codes for `count` pixels of one colour: the longest strings the table
    // holds, one a code, so the table grows by one string a code.
    void Uniform(int colour, uint64_t count)
    {
        if (count == 0) return;
        uint64_t left = count - 1;  // the first pixel starts the string
        int length = 1;
        for (;;) {
            const uint64_t take = std::min<uint64_t>(uint64_t(longest_ - length), left);
            length += int(take);
            left -= take;
            if (left == 0) {
                Put(Code(colour, length));
                return;
            }
            Put(Code(colour, length));
            length = 1;
            --left;
            if (running_ >= 4095) {
                Put(clear_);
                Reset();
            } else {
                ++running_;
                ++longest_;
            }
        }
    }
    // Codes for pixels of any colours, one pixel a code (the table cleared
    // before it fills).
    void Literal(const Bytes& pixels)
    {
        for (uint8_t p : pixels) {
            Put(p & (clear_ - 1));
            if (running_ >= 4000) {
                Put(clear_);
                Reset();
            } else {
                ++running_;
            }
        }
        longest_ = 1;  // the strings the table holds are no longer the uniform ones
    }
    // The end code and the sub-blocks, closed by an empty one.
    Bytes Finish()
    {
        Put(end_);
        if (bits_ > 0) packed_.push_back(uint8_t(acc_));
        Bytes out{uint8_t(minimum_)};
        for (size_t at = 0; at < packed_.size(); at += 255) {
            const size_t n = std::min<size_t>(255, packed_.size() - at);
            out.push_back(uint8_t(n));
            out.insert(out.end(), packed_.begin() + long(at), packed_.begin() + long(at + n));
        }
        out.push_back(0);
        return out;
    }

private:
    void Reset()
    {
        running_ = end_ + 1;
        width_ = minimum_ + 1;
        limit_ = 1 << width_;
        longest_ = 1;
    }
    int Code(int colour, int length) const { return length == 1 ? colour : end_ + 1 + (length - 2); }
    void Put(int code)
    {
        acc_ |= uint64_t(code) << bits_;
        bits_ += width_;
        while (bits_ >= 8) {
            packed_.push_back(uint8_t(acc_));
            acc_ >>= 8;
            bits_ -= 8;
        }
        if (running_ >= limit_ && code <= 4095 && width_ < 12) limit_ = 1 << ++width_;
    }

    int minimum_, clear_, end_;
    int running_ = 0, width_ = 0, limit_ = 0, longest_ = 1;
    uint64_t acc_ = 0;
    int bits_ = 0;
    Bytes packed_;
};

// A GIF's screen with a global table of four colours.
inline Bytes GifScreen(int width, int height)
{
    Bytes b = Of("GIF89a");
    PutLE(b, uint32_t(width), 2);
    PutLE(b, uint32_t(height), 2);
    b.insert(b.end(), {0xF1, 0, 0});  // global table of 4 entries
    b.insert(b.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    return b;
}
inline void GifFrameHead(Bytes& b, int left, int top, int width, int height)
{
    b.push_back(0x2C);
    PutLE(b, uint32_t(left), 2);
    PutLE(b, uint32_t(top), 2);
    PutLE(b, uint32_t(width), 2);
    PutLE(b, uint32_t(height), 2);
    b.push_back(0);
}

// A 32 x 32 GIF of n frames, each in another colour.
inline Bytes GifFrames(int n)
{
    Bytes b = GifScreen(32, 32);
    for (int i = 0; i < n; ++i) {
        b.insert(b.end(), {0x21, 0xF9, 4, 0, 2, 0, 0, 0});  // 20 ms a frame
        GifFrameHead(b, 0, 0, 32, 32);
        GifLzw lzw(2);
        lzw.Uniform(i % 4, 32 * 32);
        const Bytes data = lzw.Finish();
        b.insert(b.end(), data.begin(), data.end());
    }
    b.push_back(0x3B);
    return b;
}

// A GIF of 64 x n pixels whose rows differ.
inline Bytes GifRows(int n)
{
    Bytes b = GifScreen(64, n);
    GifFrameHead(b, 0, 0, 64, n);
    GifLzw lzw(2);
    lzw.Literal(Ramp(size_t(64) * size_t(n), 3));
    const Bytes data = lzw.Finish();
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0x3B);
    return b;
}

// A GIF whose first frame of one colour is placed at (left, top) on the
// screen, whatever their sizes.
inline Bytes GifPlacedFrame(int screenWidth, int screenHeight, int left, int top, int width, int height)
{
    Bytes b = GifScreen(screenWidth, screenHeight);
    GifFrameHead(b, left, top, width, height);
    GifLzw lzw(2);
    lzw.Uniform(1, uint64_t(width) * uint64_t(height));
    const Bytes data = lzw.Finish();
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0x3B);
    return b;
}

// ---------------------------------------------------------------------------
// Sound

// A WAV of 64 frames whose sample data comes after n chunks of no use to it.
inline Bytes WavChunks(int n)
{
    const Bytes wav = AudioEngineTest::Wav(64, 22050, 1);
    Bytes b(wav.begin(), wav.begin() + 12);  // RIFF, size, WAVE
    for (int i = 0; i < n; ++i) {
        b.insert(b.end(), {'j', 'u', 'n', 'k'});
        PutLE(b, 4, 4);
        PutLE(b, uint32_t(i), 4);
    }
    b.insert(b.end(), wav.begin() + 12, wav.end());
    const uint32_t riff = uint32_t(b.size() - 8);
    memcpy(&b[4], &riff, 4);
    return b;
}

// A short Ogg Vorbis stream (mkogg), made once per process and size.
inline Bytes OggStream(int frames, int channels = 1)
{
#ifdef MKOGG_PATH
    const std::string path =
        testing::TempDir() + "units_" + std::to_string(getpid()) + "_" + std::to_string(frames) + ".ogg";
    const std::string cmd = std::string(MKOGG_PATH) + " " + path + " --frames " + std::to_string(frames) +
                            " --rate 8000 --channels " + std::to_string(channels);
    if (std::system(cmd.c_str()) != 0) return {};
    Bytes b = FuzzReplay::ReadFile(path);
    std::remove(path.c_str());
    return b;
#else
    (void)frames;
    (void)channels;
    return {};
#endif
}

// A chained Ogg of n links, each the same 64-frame stream under a serial of
// its own.
inline Bytes OggLinks(int n)
{
    static const Bytes link = OggStream(64);
    return OggFixture::ChainOf(link, n, 1000);
}

// MP3 music of n Layer I frames (384 sample frames each).
inline Bytes Mp3Frames(int n) { return MpegFixture::LayerOneTone(n); }

// ---------------------------------------------------------------------------
// TrueType

// Composites `levels` deep: the glyph 'A' maps to refers `wide` times to
// the next ('B' maps that one), and so on; the last level refers to an
// empty glyph (or to a square).  Drawing 'A' visits wide^levels leaves.
inline Bytes FontTree(int wide, int levels, bool squareLeaf = false)
{
    return FontFixture::Build(FontFixture::CompositeTree(wide, levels, squareLeaf));
}

// A face of one small square whose metrics claim glyphs 2,000 times the
// size of the em: at 16 pixels a glyph cell of 32,000 pixels a side.
inline Bytes FontClaimingHugeGlyphs()
{
    FontFixture::Face f;
    f.unitsPerEm = 16;
    f.ascender = 32000;
    f.descender = 0;
    f.advance = 32000;
    f.outlines = {{}, FontFixture::Box(0, 0, 100, 100)};
    f.groups = {{'A', 'A', 1}};
    return FontFixture::Build(f);
}

// One composite of n components, each a square of its own.
inline Bytes FontComponents(int n)
{
    FontFixture::Face f;
    f.glyphs = n + 2;
    f.outlines.resize(size_t(f.glyphs));
    for (int i = 0; i < n; ++i) {
        f.outlines[1].components.push_back(FontFixture::Component{uint16_t(i + 2), int16_t(i % 7), 0});
        f.outlines[size_t(i) + 2] = FontFixture::Box(0, 0, 100, 100);
    }
    f.groups = {{'A', 'A', 1}};
    return FontFixture::Build(f);
}

// ---------------------------------------------------------------------------
// What the runner writes (call in a process whose target started it)

// A data structure's text (the ds_text target's first byte picks the kind:
// 0 a list, 1 a map, 2 a grid) of n values (a grid's: n columns of two
// rows).
inline Bytes DsTextOf(int kind, int n)
{
    using Fuzz::Real;
    using Fuzz::Str;
    static const char* const kCreate[] = {"ds_list_create", "ds_map_create", "ds_grid_create"};
    static const char* const kWrite[] = {"ds_list_write", "ds_map_write", "ds_grid_write"};
    static const char* const kDestroy[] = {"ds_list_destroy", "ds_map_destroy", "ds_grid_destroy"};
    const double id = kind == 2 ? Fuzz::CallReal(kCreate[kind], {Real(n), Real(2)}) : Fuzz::CallReal(kCreate[kind]);
    for (int i = 0; i < n; ++i) {
        if (kind == 0) {
            Fuzz::Do("ds_list_add", {Real(id), Str("value" + std::to_string(i))});
        } else if (kind == 1) {
            Fuzz::Do("ds_map_add", {Real(id), Str("key" + std::to_string(i)), Real(i)});
        } else {
            Fuzz::Do("ds_grid_set", {Real(id), Real(i), Real(0), Real(i)});
            Fuzz::Do("ds_grid_set", {Real(id), Real(i), Real(1), Str("cell" + std::to_string(i))});
        }
    }
    RValue r = Fuzz::Call(kWrite[kind], {Real(id)});
    std::string text(1, char(kind));
    if ((r.kind & KIND_MASK) == VALUE_STRING) text += r.pRefString->m_pString;
    RValue_Release(&r);
    Fuzz::Do(kDestroy[kind], {Real(id)});
    return Of(text);
}
inline Bytes DsListValues(int n) { return DsTextOf(0, n); }
inline Bytes DsMapKeys(int n) { return DsTextOf(1, n); }
inline Bytes DsGridColumns(int n) { return DsTextOf(2, n); }

// A secure map file of n keys.
inline Bytes SecureMapKeys(int n)
{
    using Fuzz::Real;
    using Fuzz::Str;
    const double id = Fuzz::CallReal("ds_map_create");
    for (int i = 0; i < n; ++i) Fuzz::Do("ds_map_add", {Real(id), Str("key" + std::to_string(i)), Real(i)});
    Fuzz::Do("ds_map_secure_save", {Real(id), Str("units.dat")});
    Fuzz::Do("ds_map_destroy", {Real(id)});
    return FuzzReplay::ReadFile(Fuzz::SaveArea() + "/units.dat");
}

// A saved game of the save-game target's game with n instances more.
inline Bytes SaveGameInstances(int n) { return Fuzz::SaveGameSeedWithInstances(n); }

}  // namespace FuzzUnits

namespace FuzzUnits {

// ---------------------------------------------------------------------------
// Shapes that cost a reader more than its budget unless the reader bounds
// them (FuzzCostlySeeds_test.cpp writes them)

// A zip archive of one stored entry of one byte whose central directory has
// n entries, every one naming that same local header.
inline Bytes ZipCentralEntriesOfOneLocal(int n)
{
    Bytes b;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytes::value_type*>("x"), 1));
    auto local = [&](const std::string& name) {
        PutLE(b, 0x04034b50, 4);
        PutLE(b, 10, 2);  // version needed
        PutLE(b, 0, 2);   // flags
        PutLE(b, 0, 2);   // stored
        PutLE(b, 0, 4);   // time and date
        PutLE(b, crc, 4);
        PutLE(b, 1, 4);
        PutLE(b, 1, 4);
        PutLE(b, name.size(), 2);
        PutLE(b, 0, 2);
        b.insert(b.end(), name.begin(), name.end());
        b.push_back('x');
    };
    local("f0");
    const size_t central = b.size();
    for (int i = 0; i < n; ++i) {
        const std::string name = "f" + std::to_string(i);
        PutLE(b, 0x02014b50, 4);
        PutLE(b, 20, 2);  // made by
        PutLE(b, 10, 2);  // needed
        PutLE(b, 0, 2);
        PutLE(b, 0, 2);
        PutLE(b, 0, 4);
        PutLE(b, crc, 4);
        PutLE(b, 1, 4);
        PutLE(b, 1, 4);
        PutLE(b, name.size(), 2);
        PutLE(b, 0, 2);  // extra
        PutLE(b, 0, 2);  // comment
        PutLE(b, 0, 2);  // disk
        PutLE(b, 0, 2);  // internal attributes
        PutLE(b, 0, 4);  // external attributes
        PutLE(b, 0, 4);  // the one local header
        b.insert(b.end(), name.begin(), name.end());
    }
    const size_t end = b.size();
    PutLE(b, 0x06054b50, 4);
    PutLE(b, 0, 2);
    PutLE(b, 0, 2);
    PutLE(b, uint32_t(n), 2);
    PutLE(b, uint32_t(n), 2);
    PutLE(b, end - central, 4);
    PutLE(b, central, 4);
    PutLE(b, 0, 2);
    return b;
}

// A 16 x 16 RGBA PNG whose one image data stream goes on past the image's
// rows with zeros, to `inflated` bytes in all.
inline Bytes PngDataPastTheImage(uint64_t inflated)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBE(ihdr, 16, 4);
    PutBE(ihdr, 16, 4);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    PngChunk(png, "IHDR", ihdr.data(), ihdr.size());
    z_stream z{};
    deflateInit(&z, 9);
    Bytes data, out(1 << 20);
    auto feed = [&](const uint8_t* bytes, size_t n, bool finish) {
        z.next_in = const_cast<Bytef*>(bytes);
        z.avail_in = uInt(n);
        int status = Z_OK;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            status = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
            data.insert(data.end(), out.begin(), out.begin() + long(out.size() - z.avail_out));
        } while (finish ? status != Z_STREAM_END : z.avail_out == 0);
    };
    Bytes rows;
    for (int y = 0; y < 16; ++y) {
        rows.push_back(0);  // no filter
        for (int x = 0; x < 64; ++x) rows.push_back(uint8_t(x * 4 + y));
    }
    feed(rows.data(), rows.size(), inflated <= rows.size());
    const Bytes zeros(1 << 20, 0);
    for (uint64_t left = inflated > rows.size() ? inflated - rows.size() : 0; left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, zeros.size()));
        left -= n;
        feed(zeros.data(), n, left == 0);
    }
    deflateEnd(&z);
    PngChunk(png, "IDAT", data.data(), data.size());
    PngChunk(png, "IEND", nullptr, 0);
    return png;
}

}  // namespace FuzzUnits
