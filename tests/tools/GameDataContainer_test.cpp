// The FORM container, the header chunk by version, STRG, OPTN and LANG.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/tools/GameDataTestUtil.h"

using namespace gdwtest;
using gdw::Game;
using gdw::WriteBytes;

namespace {

// Two named rooms; their names need STRG, which the model-error test relies on.
Game TwoRoomGame()
{
    Game g;
    g.AddRoom(gdw::Room("rm_a"));
    g.AddRoom(gdw::Room("rm_b"));
    return g;
}

}  // namespace

// Walks the FORM wrapper by its size words and checks that the chunks end exactly at the file's
// end, in the default order for a game with rooms and one code entry.
TEST(GameDataContainer, ChunksAreWalkableAlignedAndSized)
{
    Game g = TwoRoomGame();
    g.AddCode("qvl_x");
    Bytes f = WriteBytes(g);
    ASSERT_GE(f.size(), 8u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "FORM");
    // The FORM size word counts everything after its own 8-byte header.
    EXPECT_EQ(ReadU32(f, 4), f.size() - 8);

    // The chunks fill the file exactly, each payload 4-aligned and padded.
    std::vector<std::string> tags;
    // The first chunk header follows the 8-byte FORM header.
    std::uint32_t at = 8;
    while (at < f.size()) {
        // Each chunk's 8-byte header, tag then size, must fit before it is read.
        ASSERT_LE(at + 8, f.size());
        tags.emplace_back(f.begin() + at, f.begin() + at + 4);
        std::uint32_t size = ReadU32(f, at + 4);
        EXPECT_EQ(size % 4, 0u) << tags.back();
        EXPECT_EQ((at + 8) % 4, 0u) << tags.back();
        // Advance past header and payload; the padding is counted in the size, so the next tag
        // lands 4-aligned.
        at += 8 + size;
    }
    EXPECT_EQ(at, f.size());
    // No sprites, fonts, paths or backgrounds are added, so SPRT, FONT, PATH and BGND are not in
    // this list.
    std::vector<std::string> expected = {"GEN8", "OPTN", "LANG", "SCPT", "GLOB", "SHDR", "TMLN", "OBJT",
                                         "ROOM", "TPAG", "CODE", "VARI", "FUNC", "STRG", "TXTR"};
    EXPECT_EQ(tags, expected);

    // The writer's own layout report agrees with the walk.
    gdw::Output out = gdw::Write(g);
    // Write gives the same bytes as WriteBytes, plus the layout.
    EXPECT_EQ(out.bytes, f);
    ASSERT_EQ(out.layout.chunks.size(), expected.size());
    // The layout's payload offset and size for ROOM match what the walk found.
    EXPECT_EQ(out.layout.Find("ROOM")->payload, FindChunk(f, "ROOM").at);
    EXPECT_EQ(out.layout.Find("ROOM")->size, FindChunk(f, "ROOM").size);
}

// Options and model edits that produce a deliberately inconsistent file.
TEST(GameDataContainer, BrokenFileOptions)
{
    Game g = TwoRoomGame();
    gdw::WriteOptions wrongForm;
    // formSize replaces the FORM size word as written; the chunks are not moved.
    wrongForm.formSize = 12345;
    Bytes f = WriteBytes(g, wrongForm);
    EXPECT_EQ(ReadU32(f, 4), 12345u);

    // A wrong size word for one chunk; the payload itself is unchanged.
    Game g2 = TwoRoomGame();
    // sizeWord overrides only OPTN's written size word.
    g2.FindChunk("OPTN")->sizeWord = 0xFFFFFF00u;
    Bytes f2 = WriteBytes(g2);
    gdw::Output ref = gdw::Write(TwoRoomGame());
    const gdw::ChunkInfo* optn = ref.layout.Find("OPTN");
    // The size word sits 4 bytes before the payload, at the same place as in the unedited file.
    EXPECT_EQ(ReadU32(f2, optn->payload - 4), 0xFFFFFF00u);
    // The file is as long as the unedited one, so the false size word moves nothing.
    EXPECT_EQ(f2.size(), ref.bytes.size());

    // Raw and empty chunks at a chosen place; raw payloads are not padded.
    Game g3 = TwoRoomGame();
    // The third argument places ABCD directly before ROOM.
    g3.AddRawChunk("ABCD", {1, 2, 3}, "ROOM");
    g3.AddRawChunk("DAFL", {});
    gdw::Output o3 = gdw::Write(g3);
    Payload abcd = FindChunk(o3.bytes, "ABCD");
    EXPECT_EQ(abcd.size, 3u);
    EXPECT_EQ(o3.bytes[abcd.at + 2], 3);
    // Nothing pads the 3-byte payload, so ROOM's tag starts at payload + 3.
    EXPECT_EQ(std::string(o3.bytes.begin() + abcd.at + 3, o3.bytes.begin() + abcd.at + 7), "ROOM");
    EXPECT_EQ(FindChunk(o3.bytes, "DAFL").size, 0u);
    // Without a place, the raw chunk is written last.
    EXPECT_EQ(o3.layout.chunks.back().tag, "DAFL");

    // The post-processing hook sees the layout and may cut the file.
    gdw::WriteOptions cut;
    // The hook gets the finished bytes and the layout; here it cuts the file two bytes into ROOM's
    // payload.
    cut.postProcess = [](Bytes& b, const gdw::Layout& l) { b.resize(l.Find("ROOM")->payload + 2); };
    Bytes f4 = WriteBytes(TwoRoomGame(), cut);
    // The reference is the same game, so its layout gives the cut point.
    EXPECT_EQ(f4.size(), ref.layout.Find("ROOM")->payload + 2);
}

// Models the writer refuses: a header that is not first, an unknown tag, room names without STRG,
// and a header tag that is too short.
TEST(GameDataContainer, ModelErrors)
{
    Game late = TwoRoomGame();
    // Moves the header chunk from the front to the end.
    late.chunks.erase(late.chunks.begin());
    late.chunks.push_back({"GEN8", std::nullopt, std::nullopt});
    EXPECT_THROW(WriteBytes(late), gdw::WriteError);  // CODE, STRG and VARI before the header
    gdw::WriteOptions any;
    // allowAnyOrder writes the chunks in the order listed.
    any.allowAnyOrder = true;
    Bytes f = WriteBytes(late, any);
    // With the header moved away, OPTN is the first chunk.
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 12), "OPTN");
    // GEN8's payload ends at the file's end, so it was written last.
    EXPECT_EQ(FindChunk(f, "GEN8").at + FindChunk(f, "GEN8").size, f.size());

    Game unknown = TwoRoomGame();
    // A tag the writer does not know is refused.
    unknown.chunks.push_back({"SPR?", std::nullopt, std::nullopt});
    EXPECT_THROW(WriteBytes(unknown), gdw::WriteError);

    Game noStrings = TwoRoomGame();  // room names need STRG
    noStrings.RemoveChunk("STRG");
    try {
        WriteBytes(noStrings);
        ADD_FAILURE() << "no error";
    } catch (const gdw::WriteError& e) {
        // The error message names the missing chunk.
        EXPECT_NE(std::string(e.what()).find("STRG"), std::string::npos) << e.what();
    }

    Game badTag;
    // A three-character header tag is refused.
    badTag.header.tag = "GEN";
    EXPECT_THROW(WriteBytes(badTag), gdw::WriteError);
}

// Where each header version keeps its fields and its room order.
TEST(GameDataHeader, FieldsAndRoomOrderByVersion)
{
    // countAt is the payload offset of the room-order count for one version.
    struct Case {
        int version;
        std::uint32_t countAt;
    };
    // The count moves with the version: 36 up to 7, 100 for 8 and 9, 104 for 10, then 112, 120 and
    // 124, and 128 from 14 on.
    const Case cases[] = {{0, 36}, {7, 36}, {8, 100}, {9, 100}, {10, 104}, {11, 112},
                          {12, 120}, {13, 124}, {14, 128}, {15, 128}, {17, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        Game g = TwoRoomGame();
        g.header.version = static_cast<std::uint8_t>(c.version);
        g.header.flags = 0x21;
        g.header.configName = "Cfg";
        g.header.projectName = "Proj";
        g.header.displayName = "Shown";
        g.header.gameId = 77;
        g.header.lastInstanceId = 100123;
        g.header.lastTileId = 10000456;
        g.header.layerMode = 1;
        g.header.windowWidth = 1280;
        g.header.windowHeight = 720;
        g.header.optionFlags = 0x8042;
        // Split little-endian: low word 0x55667788 at +104, high word 0x11223344 at +108.
        g.header.value104 = 0x1122334455667788ull;
        g.header.steamAppId = 4242;
        g.header.debuggerPort = 6510;
        g.header.roomOrder = std::vector<std::int32_t>{1, 0};
        Bytes f = WriteBytes(g);
        Payload h = FindChunk(f, "GEN8");
        const std::uint32_t p = h.at;
        const int v = c.version;

        // Byte 0 holds the flags and byte 1 the version.
        EXPECT_EQ(f[p], 0x21);
        EXPECT_EQ(f[p + 1], v);
        EXPECT_EQ(TextAt(f, ReadU32(f, p + 8)), "Cfg");
        EXPECT_EQ(ReadU32(f, p + 12), 100123u);
        EXPECT_EQ(ReadU32(f, p + 16), 10000456u);
        EXPECT_EQ(ReadU32(f, p + 20), 77u);
        // Room order: count, then the indices.
        EXPECT_EQ(ReadU32(f, p + c.countAt), 2u);
        // The explicit order {1, 0} is written as given, not the default 0, 1.
        EXPECT_EQ(ReadU32(f, p + c.countAt + 4), 1u);
        EXPECT_EQ(ReadU32(f, p + c.countAt + 8), 0u);
        if (v <= 7) {
            // The indices sit over the project name and the layer word.
            EXPECT_EQ(h.size, 100u);
            EXPECT_EQ(ReadU32(f, p + 60), 0u) << "no window size below version 8";
        } else {
            // From version 8 the order ends the chunk: count plus two indices, for example 104 +
            // 12 = 116 for version 10.
            EXPECT_EQ(h.size, c.countAt + 12);
            EXPECT_EQ(TextAt(f, ReadU32(f, p + 40)), "Proj");
            // The layer word at +44.
            EXPECT_EQ(ReadU32(f, p + 44), 1u);
            // Window size and option flags sit at fixed places from version 8.
            EXPECT_EQ(ReadU32(f, p + 60), 1280u);
            EXPECT_EQ(ReadU32(f, p + 64), 720u);
            EXPECT_EQ(ReadU32(f, p + 68), 0x8042u);
        }
        if (v >= 10) {
            // The display name is written from version 10.
            EXPECT_EQ(TextAt(f, ReadU32(f, p + 100)), "Shown");
        }
        if (v >= 11) {
            EXPECT_EQ(ReadU32(f, p + 104), 0x55667788u);
        }
        if (v >= 11) {
            EXPECT_EQ(ReadU32(f, p + 108), 0x11223344u);
        }
        if (v >= 13) {
            // The Steam app id is written from version 13, the debugger port from 14.
            EXPECT_EQ(ReadU32(f, p + 120), 4242u);
        }
        if (v >= 14) {
            EXPECT_EQ(ReadU32(f, p + 124), 6510u);
        }
    }
}

// With no rooms the count at +36 is 0, so the project name at +40 survives in the 100-byte old
// header.
TEST(GameDataHeader, OldVersionWithoutRoomsKeepsProjectName)
{
    Game g;
    g.header.version = 7;
    g.header.projectName = "Old";
    g.header.layerMode = 0;
    Bytes f = WriteBytes(g);
    Payload h = FindChunk(f, "GEN8");
    EXPECT_EQ(h.size, 100u);
    EXPECT_EQ(ReadU32(f, h.at + 36), 0u);
    EXPECT_EQ(TextAt(f, ReadU32(f, h.at + 40)), "Old");
}

// Checks that the game-speed block is written only from version 14 and only when the layer word is
// above 1.
TEST(GameDataHeader, GameSpeedOnlyForLayerModeFromVersion14)
{
    for (int version : {13, 14, 15}) {
        for (std::uint32_t layerMode : {1u, 2u}) {
            SCOPED_TRACE("version " + std::to_string(version) + " layer word " + std::to_string(layerMode));
            Game g;
            for (int i = 0; i < 3; ++i) g.AddRoom(gdw::Room("rm" + std::to_string(i)));
            g.header.version = static_cast<std::uint8_t>(version);
            g.header.layerMode = layerMode;
            g.header.gameSpeed = 58.5f;
            // Only the tenth timing word is set, so its place can be checked.
            g.header.timingWords[9] = 0xABCD;
            Bytes f = WriteBytes(g);
            Payload h = FindChunk(f, "GEN8");
            // End of the three-room order: the count is at 124 for version 13 and 128 from 14,
            // plus 4 + 4·3, giving 140 or 144.
            std::uint32_t orderEnd = (version >= 14 ? 132u : 128u) + 12u;
            if (version >= 14 && layerMode > 1) {
                // Ten words after the order, then the float: 172 + 4n for n = 3.
                EXPECT_EQ(h.size, 188u);
                // The tenth word sits at 144 + 4·9 = 180.
                EXPECT_EQ(ReadU32(f, h.at + 180), 0xABCDu) << "the tenth word";
                EXPECT_EQ(ReadF32(f, h.at + 172 + 4 * 3), 58.5f);
            } else {
                EXPECT_EQ(h.size, orderEnd);
            }
        }
    }
}

// Each of three header tags is written as given and found under that tag; the default room order
// lists only filled slots.
TEST(GameDataHeader, TagsAndDefaultRoomOrder)
{
    for (const char* tag : {"GEN7", "GENL", "GEN8"}) {
        Game g;
        g.header.tag = tag;
        g.AddRoom(gdw::Room("a"));
        g.rooms.emplace_back();  // an empty slot is not in the default order
        g.AddRoom(gdw::Room("c"));
        Bytes f = WriteBytes(g);
        EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 12), tag);
        Payload h = FindChunk(f, tag);
        // With the default version the count is at +128: rooms 0 and 2, with the empty slot 1
        // skipped.
        EXPECT_EQ(ReadU32(f, h.at + 128), 2u);
        EXPECT_EQ(ReadU32(f, h.at + 132), 0u);
        EXPECT_EQ(ReadU32(f, h.at + 136), 2u);
    }
}

// Checks STRG's table of offsets to length-prefixed, NUL-terminated records, and that other chunks
// point at the text rather than its length.
TEST(GameDataStrings, TableRecordsAndTextOffsets)
{
    Game g;
    // Includes an empty text and a text with a two-byte UTF-8 character.
    g.strings = {"first", "", "caf\xc3\xa9"};
    g.header.projectName = "first";  // shares the explicit entry
    g.header.configName = "five5";
    // STRG before the chunks that use its texts: still complete.
    g.RemoveChunk("STRG");
    // STRG now sits second, before the chunks that use its texts.
    g.chunks.insert(g.chunks.begin() + 1, {"STRG", std::nullopt, std::nullopt});
    gdw::Output out = gdw::Write(g);
    const Bytes& f = out.bytes;
    Payload s = FindChunk(f, "STRG");
    std::uint32_t count = ReadU32(f, s.at);
    std::vector<std::string> texts;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each table entry is an absolute file offset to a record inside the chunk.
        std::uint32_t rec = ReadU32(f, s.at + 4 + 4 * i);
        EXPECT_EQ(rec % 4, 0u);
        EXPECT_GE(rec, s.at);
        EXPECT_LT(rec, s.at + s.size);
        // Record layout: length word, the bytes, then a NUL that the length does not count.
        std::uint32_t len = ReadU32(f, rec);
        texts.emplace_back(f.begin() + rec + 4, f.begin() + rec + 4 + len);
        EXPECT_EQ(f[rec + 4 + len], 0) << "NUL after the text";
    }
    // Explicit entries first, in order; the UTF-8 length is in bytes; each text once.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "first");
    EXPECT_EQ(texts[1], "");
    EXPECT_EQ(texts[2], "caf\xc3\xa9");
    // A text used both explicitly and by the header is stored once.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "first"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "five5"), 1);

    Payload h = FindChunk(f, "GEN8");
    EXPECT_EQ(ReadU32(f, h.at + 40), out.layout.TextOffset("first"));
    // Text offsets point past the length word, at record + 4.
    EXPECT_EQ(ReadU32(f, h.at + 40), ReadU32(f, s.at + 4) + 4);
    EXPECT_EQ(TextAt(f, ReadU32(f, h.at + 8)), "five5");
}

// Each case sets one option and expects exactly its bit in the flag word at +8. showCursor is on
// unless a case turns it off, and when on it adds bit 4.
TEST(GameDataOptions, NewLayoutBitsAndValues)
{
    struct Case {
        void (*set)(gdw::Options&);
        std::uint32_t bit;
    };
    const Case cases[] = {
        {[](gdw::Options& o) { o.fullScreen = true; }, 1u << 0},
        {[](gdw::Options& o) { o.newAudioEngine = true; }, 1u << 2},
        {[](gdw::Options& o) { o.changeDisplay = true; }, 1u << 7},
        {[](gdw::Options& o) { o.errorsAbort = true; }, 1u << 21},
        {[](gdw::Options& o) { o.unsetVariableError = true; }, 1u << 22},
        {[](gdw::Options& o) { o.rtreeCollisions = true; }, 1u << 26},
        {[](gdw::Options& o) { o.showCursor = false; }, 0},
    };
    for (const Case& c : cases) {
        Game g;
        c.set(g.options);
        Bytes f = WriteBytes(g);
        Payload o = FindChunk(f, "OPTN");
        // A negative first word marks the new layout.
        EXPECT_LT(ReadI32(f, o.at), 0);
        EXPECT_EQ(ReadU32(f, o.at + 4), 2u);
        std::uint32_t showCursor = g.options.showCursor ? 1u << 4 : 0u;
        EXPECT_EQ(ReadU32(f, o.at + 8), c.bit | showCursor);
    }

    Game g;
    g.options.windowColour = 0x123456;
    g.options.constants = {{"VersionMajor", "2"}, {"NoValue", std::nullopt}};
    // Raw words put a value at a payload offset, here +16 and +56.
    g.options.rawWords = {{16, 0xAA}, {56, 1}};
    Bytes f = WriteBytes(g);
    Payload o = FindChunk(f, "OPTN");
    EXPECT_EQ(ReadU32(f, o.at + 20), 0x123456u);
    EXPECT_EQ(ReadU32(f, o.at + 16), 0xAAu);
    EXPECT_EQ(ReadU32(f, o.at + 56), 1u);
    // Constant count at +60, then a name offset and a value offset per constant; a missing value
    // is written as 0.
    EXPECT_EQ(ReadU32(f, o.at + 60), 2u);
    EXPECT_EQ(TextAt(f, ReadU32(f, o.at + 64)), "VersionMajor");
    EXPECT_EQ(TextAt(f, ReadU32(f, o.at + 68)), "2");
    EXPECT_EQ(TextAt(f, ReadU32(f, o.at + 72)), "NoValue");
    EXPECT_EQ(ReadU32(f, o.at + 76), 0u);
    // 64 + 2 constants × 8 bytes = 80.
    EXPECT_EQ(o.size, 80u);
}

// In the old layout each option is a separate word at a fixed offset.
TEST(GameDataOptions, OldLayout)
{
    Game g;
    g.options.newLayout = false;
    g.options.fullScreen = true;
    g.options.newAudioEngine = true;
    g.options.showCursor = true;
    g.options.windowColour = 0x00FF00;
    g.options.changeDisplay = true;
    g.options.errorsAbort = true;
    g.options.unsetVariableError = true;
    g.options.rawWords = {{136, 1}};
    g.options.constants = {{"A", "1"}};
    Bytes f = WriteBytes(g);
    Payload o = FindChunk(f, "OPTN");
    const std::pair<std::uint32_t, std::uint32_t> words[] = {
        {0, 1}, {4, 0}, {8, 1}, {16, 1}, {32, 0x00FF00}, {36, 1}, {128, 1}, {132, 1}, {136, 1}, {140, 1}};
    for (auto [at, value] : words) EXPECT_EQ(ReadU32(f, o.at + at), value) << "offset " << at;
    EXPECT_EQ(TextAt(f, ReadU32(f, o.at + 144)), "A");
    // Count at +140 and one constant pair at +144 give 152 bytes.
    EXPECT_EQ(o.size, 152u);

    Game bad;
    bad.options.newLayout = false;
    bad.options.rawWords = {{140, 5}};  // the constant count is not a raw word
    EXPECT_THROW(WriteBytes(bad), gdw::WriteError);
}

// Checks LANG: two counts, the key names, then one record per language with a name, a region and
// one text per key.
TEST(GameDataLanguage, RecordsFollowTheKeys)
{
    Game g;
    g.language.keys = {"k1", "k2", "k3"};
    g.language.languages = {{"en", "GB", {"a", "b", "c"}}, {"fr", std::nullopt, {"x", "y"}}};
    gdw::Output out = gdw::Write(g);
    const Bytes& f = out.bytes;
    Payload l = FindChunk(f, "LANG");
    // Language count 2 at +4, key count 3 at +8, and the three keys from +12 to +20.
    EXPECT_EQ(ReadU32(f, l.at + 4), 2u);
    EXPECT_EQ(ReadU32(f, l.at + 8), 3u);
    EXPECT_EQ(TextAt(f, ReadU32(f, l.at + 12)), "k1");
    EXPECT_EQ(TextAt(f, ReadU32(f, l.at + 20)), "k3");
    // Two languages, three keys: the second record starts at 12 + 12 + 20 = 44.
    EXPECT_EQ(out.layout.Symbol("LANG.language[1]"), l.at + 44);
    EXPECT_EQ(TextAt(f, ReadU32(f, l.at + 24)), "en");
    EXPECT_EQ(TextAt(f, ReadU32(f, l.at + 28)), "GB");
    EXPECT_EQ(TextAt(f, ReadU32(f, l.at + 40)), "c");
    EXPECT_EQ(TextAt(f, ReadU32(f, l.at + 44)), "fr");
    // fr has no region, written as 0.
    EXPECT_EQ(ReadU32(f, l.at + 48), 0u);
    // fr gives two texts for three keys: y is at +56, and the third slot at +60 is 0.
    EXPECT_EQ(TextAt(f, ReadU32(f, l.at + 56)), "y");
    EXPECT_EQ(ReadU32(f, l.at + 60), 0u) << "missing text is none";
    // 12 header bytes + 12 bytes of keys + two 20-byte records = 64.
    EXPECT_EQ(l.size, 64u);
}
