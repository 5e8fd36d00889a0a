// The game data file: the container, the header of every version, the chunk
// walks and their log lines, textures, options.ini and debug symbols.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_GameData.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/GR_Main.h"
#include "Files/Graphics_API/CommonOpenGL/GL_Texture.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Language/Language_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_List.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Runner/Runner_Main.h"
#include "Platform/MemoryManager.h"
#include "support/RunnerTestUtil.h"

namespace {

using RunnerTest::ConsoleCapture;

// Builds small games in memory with the gdw writer, loads them and checks the pass results, the
// console text and the globals that the load leaves behind. RunnerTest::Load reports two results:
// a broken container or a header out of place fails firstPass, while unknown tags and bad chunk
// contents leave firstPass true and fail only fullPass. The last tests of the file loading group
// put real files in a temporary folder and call RunnerLoadGame instead. Loader state is global, so
// the fixture resets it before each test and unloads after it; a test that loads in a loop must
// unload at the end of each pass.
class GameData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first, so that it cannot undo the headless switch set after it.
        RunnerTest::ResetRunnerState();
        g_Headless = true;  // no error boxes on standard error
    }
    // Runs even when an ASSERT has left the test body early, so no game leaks into the next test.
    // After a test whose loop has already unloaded, this is a second Unload in a row with nothing
    // loaded.
    void TearDown() override { RunnerTest::Unload(); }
};

// The log line expected for a chunk, with the size taken from the writer's layout rather than
// written by hand: a TXTR chunk of 40 bytes gives "Process Chunk: TXTR   40". For a tag the writer
// did not produce, the result is a text the log will not hold, so the caller's search fails
// instead of reading through a null pointer.
std::string ChunkLine(const gdw::Output& out, const std::string& tag)
{
    const gdw::ChunkInfo* c = out.layout.Find(tag);
    return c ? "Process Chunk: " + tag + "   " + std::to_string(c->size) + "\n" : "(no chunk " + tag + ")";
}

// Every case writes the same header values, so a difference between the expectations can only come
// from the version or the tag. The written values differ from the defaults, which tells a field
// that was read from one that was left alone.
TEST_F(GameData, HeaderOfEveryVersionAndTag)
{
    struct Case {
        const char* tag;
        int version;
    } cases[] = {{"GEN8", 7},  {"GEN8", 8},  {"GEN8", 9},  {"GEN8", 10}, {"GEN8", 11}, {"GEN8", 12},
                 {"GEN8", 13}, {"GEN8", 14}, {"GEN8", 15}, {"GEN7", 14}, {"GENL", 14}, {"GENL", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " version " + std::to_string(c.version));
        gdw::Game game = RunnerTest::TestGameModel();
        game.header.tag = c.tag;
        game.header.version = uint8_t(c.version);
        game.header.windowWidth = 1024;
        game.header.windowHeight = 600;
        game.header.optionFlags = 0x43;
        game.header.displayName = std::string("Shown Name");
        game.header.projectName = std::string("Proj");
        game.header.configName = std::string("Release");
        game.header.gameId = 42;
        game.header.lastInstanceId = 100500;
        game.header.steamAppId = 480;
        game.header.debuggerPort = 7000;
        // The order is not 0, 1, 2, so an order entry cannot be mistaken for its own position.
        game.header.roomOrder = std::vector<int32_t>{2, 0, 1};
        // Write is used rather than WriteBytes because ChunkLine needs the layout as well as the
        // bytes.
        gdw::Output out = gdw::Write(game);

        // The capture has to exist before the load, whose output it collects.
        ConsoleCapture capture;
        RunnerTest::LoadResult r = RunnerTest::Load(out.bytes);
        EXPECT_TRUE(r.firstPass);
        EXPECT_TRUE(r.fullPass);
        const std::string& log = capture.Text();
        EXPECT_NE(log.find("Get Header Information\n"), std::string::npos);
        EXPECT_NE(log.find("InitQVLFunctions\n"), std::string::npos);
        EXPECT_NE(log.find(ChunkLine(out, c.tag)), std::string::npos) << log;
        EXPECT_NE(log.find(ChunkLine(out, "CODE")), std::string::npos);

        int v = c.version;
        EXPECT_EQ(HeaderVersion, v);
        EXPECT_EQ(g_GameHeader.configName, "Release");
        // The fields come in with rising versions: project name, window size and option flags from
        // 8, display name from 10, the app id from 13, the debugger port from 14. A version 9 file
        // therefore gives a 1024 x 600 window but still the default title, app id 0 and port 6502.
        EXPECT_EQ(g_GameHeader.projectName, v > 7 ? "Proj" : "");
        EXPECT_EQ(g_GameHeader.gameId, 42);
        EXPECT_EQ(g_WindowWidth, v >= 8 ? 1024 : 800);
        EXPECT_EQ(g_WindowHeight, v >= 8 ? 600 : 480);
        EXPECT_EQ(OptionFlags, v >= 8 ? 0x43u : 2u);
        EXPECT_EQ(g_GameHeader.displayName, v >= 10 ? "Shown Name" : "Made with Moldra");
        EXPECT_EQ(g_GameHeader.steamAppId, v >= 13 ? 480u : 0u);
        EXPECT_EQ(g_GameHeader.debuggerPort, v >= 14 ? 7000u : 6502u);
        // The new code format starts at 15; 14 is still the old one.
        EXPECT_EQ(NewCodeFormat, v > 14);
        // This follows the tag and not the version: GEN8 version 7 gives 800, while GENL version
        // 14 gives 700.
        EXPECT_EQ(DataFormat, std::string(c.tag) == "GEN8" ? 800 : 700);
        EXPECT_EQ(Room_GetLastInstanceId(), 100500);
        ASSERT_EQ(Room_OrderCount(), 3);
        EXPECT_EQ(Room_GetOrder(0), 2);
        EXPECT_EQ(Room_GetOrder(2), 1);
        // Without this the next case would start from the values of the last one. The final case,
        // GENL version 9, comes after a version 14 file that set the display name and the port, so
        // it also shows that both return to their defaults.
        RunnerTest::Unload();
        g_Headless = true;
    }
}

TEST_F(GameData, LayerModeGameSpeedFollowsTheRoomOrder)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.header.version = 14;
    game.header.layerMode = 2;
    // Four rooms take 4 * 4 = 16 bytes, which moves the speed to payload offset 172 + 16 = 188.
    // Changing the number of rooms here means changing the 16 below.
    game.header.roomOrder = std::vector<int32_t>{0, 1, 2, 3};
    game.header.gameSpeed = 50.0f;
    gdw::Output out = gdw::Write(game);
    // The speed sits at payload offset 172 + 4n.
    EXPECT_EQ(gdw::ReadF32(out.bytes, out.layout.Find("GEN8")->payload + 172 + 16), 50.0f);
    ConsoleCapture capture;
    RunnerTest::LoadResult r = RunnerTest::Load(out.bytes);
    ASSERT_TRUE(r.fullPass);
    EXPECT_TRUE(g_LayerMode);
    EXPECT_EQ(g_GameHeader.gameSpeed, 50.0f);
}

// The flags 0x1C3 become 0x1C2: bit 0 goes and the other set bits stay.
TEST_F(GameData, InAWindowClearsOnlyTheFullScreenBit)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.header.optionFlags = 0x1C3;
    // Must be set before the load, because the flags are adjusted while the header is read.
    g_InAWindow = true;
    ConsoleCapture capture;
    ASSERT_TRUE(RunnerTest::Load(gdw::WriteBytes(game)).fullPass);
    EXPECT_EQ(OptionFlags, 0x1C2u);
}

// Unloading frees what loading made, in object mode too: the object model's
// built-in objects (about 10 MB of them) are made with the header of every
// load and go with the game.
TEST_F(GameData, UnloadingFreesWhatLoadingMadeInObjectMode)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.header.optionFlags = 2 | 0x8000;  // object mode
    const gdw::Bytes bytes = gdw::WriteBytes(game);
    // Adds the bytes handed out in each block class to totalBytes. The classes count blocks, so
    // each count is multiplied by its block size, in 64 bits to keep the product from overflowing
    // an int. The lambda captures nothing; its own bytes is unrelated to the game file of that
    // name outside.
    auto inUse = [] {
        MemoryStats stats{};
        MemoryManager::GetStats(stats);
        int64_t bytes = stats.totalBytes;
        for (const MemoryClassStats& c : stats.classes) bytes += c.handedOut * int64_t(c.blockSize);
        return bytes;
    };
    // One full round. An ASSERT that fails in here leaves only the lambda, not the test, so the
    // rounds after it still run.
    auto loadAndUnload = [&] {
        ConsoleCapture capture;
        ASSERT_TRUE(RunnerTest::Load(bytes).fullPass);
        EXPECT_TRUE(g_ObjectMode);
        EXPECT_NE(g_JSBuiltins.engine, nullptr);
        // Shows that the built-in objects really were made; without it the count of 0 after
        // unloading would prove nothing.
        EXPECT_GT(ObjectTable_Count(), 1000);
        RunnerTest::Unload();
        g_Headless = true;
        EXPECT_EQ(ObjectTable_Count(), 0);
        EXPECT_EQ(g_JSBuiltins.engine, nullptr);
    };
    // The first round is not measured: whatever a first load makes once and keeps belongs to the
    // baseline.
    loadAndUnload();
    const int64_t afterOne = inUse();
    // Five rounds may grow the total by 65536 bytes together, about 13 KB each. One leaked set of
    // built-in objects, at some 10 MB, is far beyond that.
    for (int i = 0; i < 5; ++i) loadAndUnload();
    EXPECT_LE(inUse() - afterOne, 64 * 1024) << "five more loads keep nothing";
}

// A tag the loader does not know fails the load; the walk still reads the
// chunks after it.  The tag is shown with every byte outside printable ASCII
// as \xNN (a damaged file's tag may hold anything).
TEST_F(GameData, UnknownChunkFailsTheLoadButTheWalkGoesOn)
{
    // The second tag is built with an explicit length of 4 because it holds a zero byte, which
    // would end a plain C string. Its literal is split after \x01 since a hex escape takes in
    // every hex digit that follows, and B is one. The escaped form has no zero byte, so a const
    // char* is enough for it.
    const struct {
        std::string tag;
        const char* shown;
    } cases[] = {
        {"ABCD", "ABCD"},
        {std::string("\x01" "B\0\xFF", 4), "\\x01B\\x00\\xFF"},
        {"a\\b\n", "a\\\\b\\x0A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        gdw::Game game = RunnerTest::TestGameModel();
        // Placed by OBJT and not at the end, so that TXTR still follows it and can show that the
        // walk went on.
        game.AddRawChunk(c.tag, {1, 2, 3, 4}, "OBJT");
        ConsoleCapture capture;
        RunnerTest::LoadResult r = RunnerTest::Load(gdw::WriteBytes(game));
        EXPECT_TRUE(r.firstPass);
        EXPECT_FALSE(r.fullPass);
        const std::string& log = capture.Text();
        // The log gives the tag as a signed number too. Its four bytes are copied into an integer
        // in the machine's order: on a little-endian machine ABCD is 0x44434241, or 1145258561,
        // and the second tag is 0xFF004201, which prints as -16760319.
        uint32_t value;
        memcpy(&value, c.tag.data(), 4);
        size_t unknown = log.find("unknown Chunk " + std::string(c.shown) + ":" + std::to_string(int32_t(value)) + "\n");
        ASSERT_NE(unknown, std::string::npos) << log;
        EXPECT_NE(log.find("Process Chunk: " + std::string(c.shown) + "   4\n"), std::string::npos) << log;
        // The search starts at the message about the unknown chunk, so only a TXTR line logged
        // after it counts.
        EXPECT_NE(log.find("Process Chunk: TXTR", unknown), std::string::npos);
        EXPECT_EQ(log.find('\0'), std::string::npos) << "no raw tag byte reaches the console";
        // An unknown tag fails the load but is not reported as damage, unlike the bad payloads of
        // DamagedChunksFailTheFullWalk.
        EXPECT_FALSE(GameData_LoadWasDamaged());
        RunnerTest::Unload();
        g_Headless = true;
    }
}

TEST_F(GameData, EmptyChunksAreLoggedButNotRead)
{
    gdw::Game game = RunnerTest::TestGameModel();
    // The model's own LANG goes first, so that the empty one is the only chunk with this tag.
    game.RemoveChunk("LANG");
    game.AddRawChunk("LANG", {}, "OBJT");  // an empty LANG would be damaged if it were read
    ConsoleCapture capture;
    RunnerTest::LoadResult r = RunnerTest::Load(gdw::WriteBytes(game));
    EXPECT_TRUE(r.fullPass);
    EXPECT_NE(capture.Text().find("Process Chunk: LANG   0\n"), std::string::npos);
    // No language was selected, which agrees with the chunk having been skipped.
    EXPECT_EQ(g_LanguageTable.current, -1);
}

TEST_F(GameData, DamagedContainersFailWithAMessage)
{
    gdw::Game game = RunnerTest::TestGameModel();
    gdw::Bytes good = gdw::WriteBytes(game);
    struct Case {
        const char* what;
        gdw::Bytes bytes;
        const char* message;
    };
    // Each case breaks one thing in an otherwise good file and names a part of the message it must
    // cause. All of them have to be caught in the first pass.
    std::vector<Case> cases;
    gdw::WriteOptions wrongSize;
    // The FORM size counts what follows the 8-byte tag and size, so the right value is good.size()
    // - 8.
    wrongSize.formSize = uint32_t(good.size());  // 8 more than the truth
    cases.push_back({"FORM size", gdw::WriteBytes(game, wrongSize), "does not match the file size"});
    // The FORM size is left as it was and now promises 12 bytes more than the file has.
    gdw::Bytes truncated(good.begin(), good.end() - 12);
    cases.push_back({"truncated", truncated, "does not match the file size"});
    gdw::Game longChunk = game;
    // Only the size word that is written changes, not the payload, so the chunk claims bytes
    // beyond the end of the file.
    longChunk.FindChunk("TXTR")->sizeWord = 4096;
    cases.push_back({"chunk past the end", gdw::WriteBytes(longChunk), "claims 4096 bytes"});
    cases.push_back({"not FORM", gdw::Bytes{'N', 'O', 'P', 'E', 0, 0, 0, 0}, "not a FORM file"});
    // A file of no bytes gets the same message as one with a wrong tag.
    cases.push_back({"empty", gdw::Bytes{}, "not a FORM file"});
    gdw::Bytes stray = good;
    stray.insert(stray.end(), {0, 0, 0});
    // The FORM size is corrected to include the three extra bytes. Otherwise the size check would
    // stop the load first, and the walk would never meet a rest too short for an 8-byte chunk
    // header.
    uint32_t strayForm = uint32_t(stray.size() - 8);
    memcpy(stray.data() + 4, &strayForm, 4);
    cases.push_back({"stray bytes", stray, "stray bytes"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture capture;
        RunnerTest::LoadResult r = RunnerTest::Load(c.bytes);
        EXPECT_FALSE(r.firstPass);
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
        RunnerTest::Unload();
        g_Headless = true;
    }
}

TEST_F(GameData, TheHeaderMustComeBeforeTheCodeTables)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.chunks = {{"CODE", {}, {}}, {"GEN8", {}, {}}, {"STRG", {}, {}}};
    gdw::WriteOptions options;
    // Without this option the writer itself refuses the order, as the next test shows, and there
    // would be no file to load.
    options.allowAnyOrder = true;
    ConsoleCapture capture;
    EXPECT_FALSE(RunnerTest::Load(gdw::WriteBytes(game, options)).firstPass);
    EXPECT_NE(capture.Text().find("chunk CODE comes before the header"), std::string::npos);
}

// The counterpart of the loader's check: with default options no file with VARI ahead of GEN8 can
// be written by accident.
TEST_F(GameData, WriterRefusesTheCodeTablesBeforeTheHeader)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.chunks = {{"VARI", {}, {}}, {"GEN8", {}, {}}, {"STRG", {}, {}}};
    EXPECT_THROW(gdw::WriteBytes(game), gdw::WriteError);
}

// With five textures made beforehand, the game's three get the ids 5, 6 and 7. The page entries
// name textures 0, 2 and 5 of the file; the first two must be rewritten to ids, and the last is
// out of range because only 0 to 2 exist.
TEST_F(GameData, TextureImagesNeverRunPastTheirChunkAndPagesPointAtTextures)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.textures = {{0, gdw::Bytes(10, 0xAA)}, {1, gdw::Bytes(20, 0xBB)}, {0, gdw::Bytes(30, 0xCC)}};
    gdw::TPageEntry a, b, bad;
    a.texture = 0;
    b.texture = 2;
    bad.texture = 5;
    game.tpages = {a, b, bad};
    gdw::Output out = gdw::Write(game);
    // Texture ids start at 5 here, so that the remapping shows.
    for (int i = 0; i < 5; ++i) GR_Texture_CreateFromFileData(nullptr, 0, false);

    ConsoleCapture capture;
    RunnerTest::LoadResult r = RunnerTest::Load(out.bytes);
    ASSERT_TRUE(r.fullPass) << capture.Text();
    const gdw::ChunkInfo* txtr = out.layout.Find("TXTR");
    ASSERT_EQ(GameData_GetTextureCount(), 3);
    for (int i = 0; i < 3; ++i) {
        uint32_t image = out.layout.Symbol("TXTR.image[" + std::to_string(i) + "]");
        const GLTexture* t = GR_Texture_GetGLTexture(GameData_GetTextureId(i));
        ASSERT_NE(t, nullptr) << "texture " << i;
        // The texture refers to the image inside g_pGameData and has no copy of its own, so the
        // game data must outlive it.
        EXPECT_EQ(t->source, g_pGameData + image);
        // The length is the distance from the image to the end of the TXTR chunk, an upper bound
        // and not the image's own size: the first image has 10 bytes but is given more.
        EXPECT_EQ(size_t(t->sourceLength), size_t(txtr->payload + txtr->size - image)) << "texture " << i;
        EXPECT_LT(size_t(t->sourceLength), size_t(txtr->size));
        EXPECT_EQ((t->flags & 2) == 0, i == 1);  // the scale flag allows reduction
    }
    // Reads the 16-bit texture field at byte 20 of a page entry, from the loaded data and not from
    // the written bytes, because the loader replaces the index in place. The copy avoids a
    // misaligned read.
    auto field = [&](int entry) {
        int16_t v;
        memcpy(&v, g_pGameData + out.layout.Symbol("TPAG[" + std::to_string(entry) + "]") + 20, 2);
        return v;
    };
    EXPECT_EQ(GameData_GetTextureId(0), 5);
    EXPECT_EQ(field(0), 5);
    // File texture 2 became id 5 + 2 = 7. The entry that is out of range also reads 5, the same
    // number as the id of texture 0, so the value alone cannot tell them apart; the IsLive checks
    // do.
    EXPECT_EQ(field(1), 7);
    EXPECT_TRUE(GR_TPageEntry_IsLive(g_pGameData + out.layout.Symbol("TPAG[1]")));
    EXPECT_FALSE(GR_TPageEntry_IsLive(g_pGameData + out.layout.Symbol("TPAG[2]")));
    EXPECT_EQ(field(2), 5);  // out of range: kept
    EXPECT_NE(capture.Text().find("what!!!!\n"), std::string::npos);
}

TEST_F(GameData, DamagedChunksFailTheFullWalk)
{
    // The payloads promise more than they hold. SCPT, for instance, counts 9 entries and ends
    // right after the count.
    struct Case {
        const char* tag;
        gdw::Bytes payload;
    } cases[] = {
        {"LANG", {0, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0, 0}},  // 65535 keys in 12 bytes
        {"OPTN", {0, 0, 0, 0}},                                // old layout cut short
        {"TPAG", {3, 0, 0, 0, 8, 0, 0, 0}},                    // 3 entries, one offset
        {"TXTR", {1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x0F}},        // record far outside
        {"SCPT", {9, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        gdw::Game game = RunnerTest::TestGameModel();
        // The good chunk is taken out, so the damaged one is the only one with its tag.
        game.RemoveChunk(c.tag);
        game.AddRawChunk(c.tag, c.payload, "CODE");
        ConsoleCapture capture;
        RunnerTest::LoadResult r = RunnerTest::Load(gdw::WriteBytes(game));
        // The first pass does not trip over these chunks; their contents are found bad only in the
        // full walk.
        EXPECT_TRUE(r.firstPass);
        EXPECT_FALSE(r.fullPass);
        EXPECT_TRUE(GameData_LoadWasDamaged());
        EXPECT_NE(capture.Text().find(std::string("its ") + c.tag + " chunk is damaged"), std::string::npos)
            << capture.Text();
        RunnerTest::Unload();
        g_Headless = true;
    }
}

TEST_F(GameData, FileOptionsIniAndDebugSymbolsBesideIt)
{
    RunnerTest::TempArea area;
    gdw::Game game = RunnerTest::TestGameModel();
    std::string path = area.Write("bundle/game.ios", gdw::WriteBytes(game));
    area.Write("bundle/options.ini", std::string("[Mac]\nDisplayName=\"Quoted Name\"\nDebug=1\nTrace=1\n"));
    // A symbol file made by hand: a DBGI chunk with 4 bytes and an empty SCPT, 28 bytes in all.
    // The size after FORM is filled in below as 28 - 8 = 20.
    gdw::Bytes symbols = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'D', 'B', 'G', 'I', 4, 0, 0, 0, 1, 2, 3, 4,
                          'S', 'C', 'P', 'T', 0, 0, 0, 0};
    uint32_t form = uint32_t(symbols.size() - 8);
    memcpy(symbols.data() + 4, &form, 4);
    // The symbols have the game's base name with another extension and lie in the same folder.
    area.Write("bundle/game.qkdebug", symbols);

    ConsoleCapture capture;
    // The path is set directly, since no command line is parsed in this test.
    Runner_SetText(&GamePath, path.c_str());
    Code_Link_SetProvider(nullptr);
    ASSERT_TRUE(RunnerLoadGame());
    const std::string& log = capture.Text();
    EXPECT_NE(log.find("RunnerLoadGame: " + path + "\n"), std::string::npos);
    EXPECT_NE(log.find("Checking if INIFile " + area.bundle + "/options.ini Exists\n"), std::string::npos);
    EXPECT_NE(log.find("Loaded File " + path + "(" + std::to_string(g_GameDataSize) + ")\n"), std::string::npos);
    EXPECT_NE(log.find("IFF wad found\n"), std::string::npos);
    EXPECT_NE(log.find("Process Chunk: DBGI   4\n"), std::string::npos);
    ASSERT_NE(Options_GetDisplayName(), nullptr);
    // The quotes around the value in the ini file are not part of the name.
    EXPECT_STREQ(Options_GetDisplayName(), "Quoted Name");
    EXPECT_TRUE(g_DebugMode);
    EXPECT_TRUE(g_TraceMode);
    EXPECT_EQ(DebugDisplayFlags, 2);
    EXPECT_EQ(GameData_GetDebugSymbols().dbgiSize, 4u);
    EXPECT_EQ(GameData_GetDebugSymbols().dbgi[3], 4);
    EXPECT_EQ(GameData_GetDebugSymbols().scptSize, 0u);
    EXPECT_STREQ(GameData_GetFirstGamePath(), path.c_str());
}

TEST_F(GameData, NoOptionsIniIsLogged)
{
    RunnerTest::TempArea area;
    // Only the game file is written, so the folder has no options.ini. That is logged and does not
    // fail the load.
    std::string path = area.Write("bundle/game.ios", gdw::WriteBytes(RunnerTest::TestGameModel()));
    ConsoleCapture capture;
    Runner_SetText(&GamePath, path.c_str());
    ASSERT_TRUE(RunnerLoadGame());
    EXPECT_NE(capture.Text().find("!!!!No INI File " + area.bundle + "/options.ini\n"), std::string::npos);
    // Without the ini file the name is null and not an empty text, so a caller has to check it.
    EXPECT_EQ(Options_GetDisplayName(), nullptr);
}

}  // namespace

// The walk hands objects and the game's options to their owners: object
// types with their parents, and the switches that the variable lookup and the
// collision queries read.
namespace {

TEST_F(GameData, ObjectsAndOptionSwitchesReachTheirOwners)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.AddObject(gdw::Object("obj_base"));
    gdw::Object child("obj_child");
    // Parents are given by index in order of addition: obj_base was added first and is 0.
    child.parent = 0;
    child.solid = true;
    game.AddObject(child);
    game.options.rtreeCollisions = true;
    game.options.unsetVariableError = true;
    game.options.errorsAbort = true;

    ConsoleCapture console;
    RunnerTest::LoadResult r = RunnerTest::Load(gdw::WriteBytes(game));
    ASSERT_TRUE(r.firstPass);
    ASSERT_TRUE(r.fullPass) << console.Text();
    ASSERT_TRUE(Object_Exists(0));
    ASSERT_TRUE(Object_Exists(1));
    EXPECT_FALSE(Object_Exists(2));
    EXPECT_STREQ(Object_GetName(1), "obj_child");
    // After the load the parent is a pointer to the other object type and no longer an index.
    EXPECT_EQ(Object_Get(1)->m_pParent, Object_Get(0));
    EXPECT_TRUE(g_RTreeMode);
    EXPECT_TRUE(g_UnsetVariableOption);
    EXPECT_TRUE(g_ErrorsAbort);
    ASSERT_NE(g_pGlobal, nullptr) << "the global-variables object is made before the walk";

    // A later game without those options switches them off again.
    RunnerTest::Unload();
    gdw::Game plain = RunnerTest::TestGameModel();
    r = RunnerTest::Load(gdw::WriteBytes(plain));
    ASSERT_TRUE(r.fullPass) << console.Text();
    // These switches are globals, so a load has to leave them false for a game that does not set
    // them; otherwise the first game's choices would carry over.
    EXPECT_FALSE(g_RTreeMode);
    EXPECT_FALSE(g_UnsetVariableOption);
    EXPECT_FALSE(g_ErrorsAbort);
    EXPECT_FALSE(Object_Exists(0));
}

}  // namespace
