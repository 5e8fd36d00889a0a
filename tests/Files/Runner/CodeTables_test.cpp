// Code, string, variable and function tables: reference chains, the old
// bytecode renumbering, the checks against the compiled game and link errors.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/State/Run_Globals.h"
#include "Files/Runner/Runner_CodeTables.h"
#include "Files/Runner/Runner_GameData.h"
#include "Files/State/Runner_Globals.h"
#include "support/RunnerTestUtil.h"
#include "support/TestGame.h"

namespace {

using RunnerTest::ConsoleCapture;

class CodeTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunnerTest::ResetRunnerState();
        g_Headless = true;
    }
    void TearDown() override { RunnerTest::Unload(); }
};

void PutWord(gdw::Bytes& b, size_t at, uint32_t w)
{
    if (b.size() < at + 4) b.resize(at + 4, 0);
    memcpy(b.data() + at, &w, 4);
}

uint32_t WordAt(uint32_t fileOffset)
{
    uint32_t w;
    memcpy(&w, g_pGameData + fileOffset, 4);
    return w;
}

// Bytecode of four instructions with a variable operand each (bit 30, type 5),
// at byte offsets 0, 8, 16 and 24.
gdw::Bytes FourReferences()
{
    gdw::Bytes code;
    for (size_t at = 0; at < 32; at += 8) {
        PutWord(code, at, 0x40050000u);
        PutWord(code, at + 4, 0x20000000u);  // a flag bit that must survive
    }
    return code;
}

TEST_F(CodeTables, VariableChainsOfBothLayoutsResolveEveryReference)
{
    for (int version : {14, 15}) {
        SCOPED_TRACE("version " + std::to_string(version));
        gdw::Game game = RunnerTest::TestGameModel();
        game.header.version = uint8_t(version);
        game.code[0].bytecode = FourReferences();
        gdw::VariableRecord v;
        v.name = std::string("ammo");
        v.scope = gdw::kScopeInstance;
        v.index = 1;
        // Distances 8 and -24: a chain may go backwards.
        v.refs = {{0, 16}, {0, 24}, {0, 0}};
        game.variables.push_back(v);
        gdw::Output out = gdw::Write(game);
        ConsoleCapture capture;
        ASSERT_TRUE(RunnerTest::Load(out.bytes).fullPass) << capture.Text();
        uint32_t code = out.layout.Symbol("CODE.bytecode[0]");
        int id = version > 14 ? 100001 : Code_Variable_FindExisting("ammo");
        ASSERT_GE(id, 100000);
        // The id goes into the low 28 bits; the flag bits above stay.
        for (uint32_t at : {0u, 16u, 24u}) {
            EXPECT_EQ(WordAt(code + at + 4) & 0x0FFFFFFFu, uint32_t(id)) << at;
            EXPECT_EQ(WordAt(code + at + 4) & 0x20000000u, 0x20000000u) << at;
        }
        EXPECT_EQ(WordAt(code + 8 + 4), 0x20000000u);  // not a reference
        RunnerTest::Unload();
        g_Headless = true;
    }
}

TEST_F(CodeTables, FunctionChainsWriteTheWholeWord)
{
    for (int version : {14, 15}) {
        SCOPED_TRACE("version " + std::to_string(version));
        gdw::Game game = RunnerTest::TestGameModel();
        game.header.version = uint8_t(version);
        game.code[1].bytecode = FourReferences();
        game.AddScript("scr_add", TestGame::CODE_SCR_ADD);
        gdw::FunctionRecord f;
        f.name = std::string("scr_add");
        f.refs = {{1, 8}, {1, 24}};
        game.functions.push_back(f);
        gdw::LocalsList locals;
        locals.codeName = std::string("qvl_Script_scr_add");
        locals.locals = {{0, std::string("i")}};
        game.locals.push_back(locals);
        gdw::Output out = gdw::Write(game);
        ConsoleCapture capture;
        ASSERT_TRUE(RunnerTest::Load(out.bytes).fullPass) << capture.Text();
        uint32_t code = out.layout.Symbol("CODE.bytecode[1]");
        EXPECT_EQ(WordAt(code + 12), 100000u);
        EXPECT_EQ(WordAt(code + 28), 100000u);
        RunnerTest::Unload();
        g_Headless = true;
    }
}

TEST_F(CodeTables, OldBytecodeIsRenumberedInPlace)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.header.version = 14;
    gdw::Bytes code;
    PutWord(code, 0, 0x13000000u);  // old compare, kind 3
    PutWord(code, 4, 0x10000000u);  // old 16 -> 20
    PutWord(code, 8, 0x41000000u);  // old 1 -> 5 with a real operand (type 0: 8 bytes)
    PutWord(code, 12, 0x1F1F1F1Fu);  // operand bytes, left alone
    PutWord(code, 16, 0x1F1F1F1Fu);
    PutWord(code, 20, 0x1F000000u);  // old 31 -> 31
    game.code[2].bytecode = code;
    gdw::Output out = gdw::Write(game);
    ConsoleCapture capture;
    ASSERT_TRUE(RunnerTest::Load(out.bytes).fullPass);
    uint32_t at = out.layout.Symbol("CODE.bytecode[2]");
    EXPECT_EQ(WordAt(at), 0x15000300u);
    EXPECT_EQ(WordAt(at + 4), 0x14000000u);
    EXPECT_EQ(WordAt(at + 8), 0x45000000u);
    EXPECT_EQ(WordAt(at + 12), 0x1F1F1F1Fu);
    EXPECT_EQ(WordAt(at + 16), 0x1F1F1F1Fu);
    EXPECT_EQ(WordAt(at + 20), 0x1F000000u);
    EXPECT_EQ(CodeTables_MapOldOpcode(17), 21);
    EXPECT_EQ(CodeTables_MapOldOpcode(23), 22);
}

TEST_F(CodeTables, NewBytecodeIsLeftAsItIs)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.header.version = 15;
    gdw::Bytes code;
    PutWord(code, 0, 0x13000000u);
    PutWord(code, 4, 0x10000000u);
    game.code[0].bytecode = code;
    game.code[3].sharesWith = 0;
    game.code[3].sharedOffset = 4;
    gdw::Output out = gdw::Write(game);
    ConsoleCapture capture;
    ASSERT_TRUE(RunnerTest::Load(out.bytes).fullPass);
    uint32_t at = out.layout.Symbol("CODE.bytecode[0]");
    EXPECT_EQ(WordAt(at), 0x13000000u);
    EXPECT_EQ(WordAt(at + 4), 0x10000000u);
}

TEST_F(CodeTables, VariableCountsOfTheNewLayout)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.header.version = 15;
    game.globalCount = 3;
    game.instanceCount = 0;  // taken as 2
    game.localCount = 4;
    ConsoleCapture capture;
    ASSERT_TRUE(RunnerTest::Load(gdw::WriteBytes(game)).fullPass);
    EXPECT_NE(capture.Text().find("VARI_Load()\ngot 3 global variables\ngot 2 instance variables\ngot 4 local variables\n"),
              std::string::npos)
        << capture.Text();
    int globals, instances, locals;
    CodeTables_GetVariableCounts(&globals, &instances, &locals);
    EXPECT_EQ(instances, 2);
    EXPECT_TRUE(Code_Variable_IsScoped());
}

TEST_F(CodeTables, StringTableIsCheckedAndReadable)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.strings = {"first", "second one"};
    ConsoleCapture capture;
    ASSERT_TRUE(RunnerTest::Load(gdw::WriteBytes(game)).fullPass);
    ASSERT_GE(GameData_GetStringCount(), 2);
    int length;
    EXPECT_STREQ(GameData_GetString(1, &length), "second one");
    EXPECT_EQ(length, 10);
    EXPECT_EQ(GameData_GetString(GameData_GetStringCount(), &length), nullptr);
}

TEST_F(CodeTables, TablesThatDoNotFitTheFileFailTheLoad)
{
    struct Case {
        const char* what;
        void (*damage)(gdw::Game&);
        void (*post)(gdw::Bytes&, const gdw::Layout&);
        const char* message;
    };
    const Case cases[] = {
        {"more code entries than the compiled game", [](gdw::Game& g) { g.AddCode("qvl_extra"); }, nullptr,
         "has 5 code entries but the compiled game has 4"},
        {"a code entry of another build", [](gdw::Game& g) { g.code[1].name = std::string("qvl_other"); }, nullptr,
         "Code entry 1 is qvl_other in the game data but qvl_Object_obj_test_Create_0"},
        {"a chain into the string table",
         [](gdw::Game& g) {
             gdw::VariableRecord v;
             v.name = std::string("hp");
             v.occurrences = 2;
             v.firstOccurrence = 0;  // patched below
             g.variables.push_back(v);
         },
         [](gdw::Bytes& b, const gdw::Layout& l) {
             uint32_t strg = l.Find("STRG")->payload;
             memcpy(b.data() + l.Symbol("VARI[0]") + 8, &strg, 4);
         },
         "lies outside the code"},
        {"a chain longer than the code",
         [](gdw::Game& g) {
             gdw::VariableRecord v;
             v.name = std::string("hp");
             v.occurrences = 0x7FFFFFFF;
             g.variables.push_back(v);
         },
         nullptr, "more than the code chunk holds"},
        {"a code count past the chunk", nullptr,
         [](gdw::Bytes& b, const gdw::Layout& l) {
             uint32_t huge = 0x10000000;
             memcpy(b.data() + l.Find("CODE")->payload, &huge, 4);
         },
         "lists 268435456 entries"},
        {"a code record outside the chunk", nullptr,
         [](gdw::Bytes& b, const gdw::Layout& l) {
             uint32_t far = uint32_t(b.size() - 4);
             memcpy(b.data() + l.Find("CODE")->payload + 8, &far, 4);
         },
         "code entry 1 (offset"},
        {"a string without its end", nullptr,
         [](gdw::Bytes& b, const gdw::Layout& l) {
             uint32_t first = 0;
             memcpy(&first, b.data() + l.Find("STRG")->payload + 4, 4);
             uint32_t huge = 0x7FFFFFF0;
             memcpy(b.data() + first, &huge, 4);
         },
         "does not end inside the file"},
        {"a name outside the file", nullptr,
         [](gdw::Bytes& b, const gdw::Layout& l) {
             uint32_t far = 0xFFFFFF00;
             memcpy(b.data() + l.Symbol("CODE[2]"), &far, 4);
         },
         "the name of code entry 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gdw::Game game = RunnerTest::TestGameModel();
        if (c.damage) c.damage(game);
        gdw::WriteOptions options;
        if (c.post) options.postProcess = c.post;
        ConsoleCapture capture;
        RunnerTest::LoadResult r = RunnerTest::Load(gdw::WriteBytes(game, options));
        EXPECT_FALSE(r.firstPass);
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
        RunnerTest::Unload();
        g_Headless = true;
    }
}

TEST_F(CodeTables, AVariableThatCannotBeNamedIsALinkError)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.header.version = 15;
    gdw::VariableRecord v;
    v.name = std::string("hp");
    v.scope = gdw::kScopeInstance;
    v.index = 0;
    game.variables.push_back(v);
    game.instanceCount = 0;  // two slots
    game.variables.push_back(v);
    game.variables.back().index = 7;  // outside the two slots
    ConsoleCapture capture;
    RunnerTest::LoadResult r = RunnerTest::Load(gdw::WriteBytes(game));
    EXPECT_FALSE(r.firstPass);
    EXPECT_TRUE(CodeTables_LinkFailed());
    EXPECT_NE(capture.Text().find("ERROR!!! :: Error on load\nUnable to find variable hp\n"), std::string::npos)
        << capture.Text();
}

TEST_F(CodeTables, ALinkErrorInALaunchedGameEndsItAndGoesOn)
{
    gdw::Game game = RunnerTest::TestGameModel();
    gdw::FunctionRecord missing;
    missing.name = std::string("nowhere_fn");
    gdw::FunctionRecord found;
    found.name = std::string("tg_log");
    game.functions = {missing, found};
    g_LaunchedByGame = true;
    ConsoleCapture capture;
    RunnerTest::LoadResult r = RunnerTest::Load(gdw::WriteBytes(game));
    EXPECT_TRUE(r.fullPass);
    EXPECT_TRUE(CodeTables_LinkFailed());
    EXPECT_EQ(New_Room, ROOM_CHANGE_END_GAME);  // the game is ended
    EXPECT_NE(capture.Text().find("Unable to find function nowhere_fn"), std::string::npos);
}

TEST_F(CodeTables, CompiledNamesAreLinkedAfterTheWalk)
{
    gdw::Game game = RunnerTest::TestGameModel();
    game.AddScript("scr_add", TestGame::CODE_SCR_ADD);
    ConsoleCapture capture;
    ASSERT_TRUE(RunnerTest::Load(gdw::WriteBytes(game)).fullPass);
    EXPECT_EQ(TestGame::fn_scr_add.id, 100000);
    EXPECT_GE(TestGame::fn_tg_log.id, 0);
    EXPECT_EQ(TestGame::fn_no_such_function.id, -1);
    EXPECT_GE(TestGame::var_ammo.id, 100000);
    EXPECT_LT(TestGame::var_x.id, 10000);  // a built-in variable
    EXPECT_EQ(TestGame::var_hp.id, TestGame::var_hp_again.id);
}

}  // namespace
