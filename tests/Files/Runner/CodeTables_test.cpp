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

// Each test starts from reset runner state in headless mode, and TearDown unloads the game. Tests
// that load more than once repeat Unload and set g_Headless between loads.
class CodeTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunnerTest::ResetRunnerState();
        g_Headless = true;
    }
    void TearDown() override { RunnerTest::Unload(); }
};

// Grows the buffer with zero bytes as needed, so words can be written at any offset. For example,
// PutWord on an empty buffer at 8 leaves 12 bytes, the first 8 of them zero. The word is copied in
// host byte order.
void PutWord(gdw::Bytes& b, size_t at, uint32_t w)
{
    if (b.size() < at + 4) b.resize(at + 4, 0);
    memcpy(b.data() + at, &w, 4);
}

// Reads the loaded file image, so after Load the test sees the bytecode as the loader patched it
// in place.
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
    // Each instruction is an opcode word followed by an operand word. The operand starts as the
    // flag bit alone, so a resolved id shows in the low bits.
    for (size_t at = 0; at < 32; at += 8) {
        PutWord(code, at, 0x40050000u);
        PutWord(code, at + 4, 0x20000000u);  // a flag bit that must survive
    }
    return code;
}

TEST_F(CodeTables, VariableChainsOfBothLayoutsResolveEveryReference)
{
    // Runs once per header version: above 14 a variable's id is 100000 plus its index, while
    // version 14 takes the id that the variable table gave the name.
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
        // Index 1 gives 100001 in the newer layout.
        int id = version > 14 ? 100001 : Code_Variable_FindExisting("ammo");
        ASSERT_GE(id, 100000);
        // The id goes into the low 28 bits; the flag bits above stay.
        for (uint32_t at : {0u, 16u, 24u}) {
            // The low 28 bits must hold the id, and bit 29 must still be set.
            EXPECT_EQ(WordAt(code + at + 4) & 0x0FFFFFFFu, uint32_t(id)) << at;
            EXPECT_EQ(WordAt(code + at + 4) & 0x20000000u, 0x20000000u) << at;
        }
        EXPECT_EQ(WordAt(code + 8 + 4), 0x20000000u);  // not a reference
        // Unload and restore headless mode before the next version's load.
        RunnerTest::Unload();
        g_Headless = true;
    }
}

// A function reference replaces the whole operand word, flag bit included. The references at 8 and
// 24 of code entry 1 therefore have their operand words at 12 and 28, and both become scr_add's
// id, 100000.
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
        // Gives the script's code entry a locals list with the one local "i", as the other tests
        // that add scr_add do.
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

// Many variables and functions whose chains interleave through the same
// bytecode: every reference gets its own record's id, and in a damaged table
// the first broken record in table order is the one reported, even when a
// later record's chain breaks at an earlier step.
TEST_F(CodeTables, InterleavedChainsResolveAndTheFirstBrokenRecordIsReported)
{
    // 96 eight-byte instructions, each of which is referenced by one of 22 variables or 11
    // functions.
    constexpr int kVariables = 22, kFunctions = 11, kInstructions = 96;
    auto build = [](int version) {
        gdw::Game game = RunnerTest::TestGameModel();
        game.header.version = uint8_t(version);
        gdw::Bytes code;
        for (size_t k = 0; k < kInstructions; ++k) {
            PutWord(code, 8 * k, 0x40050000u);
            PutWord(code, 8 * k + 4, 0);
        }
        game.code[0].bytecode = code;
        for (int v = 0; v < kVariables; ++v) {
            gdw::VariableRecord r;
            r.name = "var_" + std::to_string(v);
            r.scope = gdw::kScopeInstance;
            r.index = v;
            game.variables.push_back(r);
        }
        game.AddScript("scr_add", TestGame::CODE_SCR_ADD);
        for (int f = 0; f < kFunctions; ++f) {
            gdw::FunctionRecord r;
            r.name = std::string(f == 0 ? "scr_add" : "bench_fn_" + std::to_string(f));
            game.functions.push_back(r);
        }
        // Two of every three instructions refer to a variable, the third to a
        // function, each record's references spread over the whole code: the
        // chains of neighbouring records cross one another.
        for (int k = kInstructions - 1; k >= 0; --k) {
            gdw::CodeRef ref{0, uint32_t(8 * k)};
            if (k % 3 != 2)
                game.variables[size_t((k * 5) % kVariables)].refs.push_back(ref);
            else
                game.functions[size_t((k * 5) % kFunctions)].refs.push_back(ref);
        }
        gdw::LocalsList locals;
        locals.codeName = std::string("qvl_Script_scr_add");
        locals.locals = {{0, std::string("i")}};
        game.locals.push_back(locals);
        return game;
    };
    // These functions are registered before the first load and again after each Unload below, so
    // their names can be found while the chains are resolved.
    for (int f = 1; f < kFunctions; ++f)
        Code_Function_Add(("bench_fn_" + std::to_string(f)).c_str(), [](RValue*, CInstance*, CInstance*, int, RValue*) {}, -1);

    for (int version : {14, 15}) {
        SCOPED_TRACE("version " + std::to_string(version));
        gdw::Output out = gdw::Write(build(version));
        ConsoleCapture capture;
        ASSERT_TRUE(RunnerTest::Load(out.bytes).fullPass) << capture.Text();
        uint32_t code = out.layout.Symbol("CODE.bytecode[0]");
        for (int k = 0; k < kInstructions; ++k) {
            uint32_t operand = WordAt(code + 8 * uint32_t(k) + 4);
            if (k % 3 != 2) {
                std::string name = "var_" + std::to_string((k * 5) % kVariables);
                // In the newer layout the id is 100000 plus the variable's index, which here
                // equals its position in the table.
                int id = version > 14 ? 100000 + (k * 5) % kVariables : Code_Variable_FindExisting(name.c_str());
                EXPECT_EQ(operand & 0x0FFFFFFFu, uint32_t(id)) << k;
            } else {
                int f = (k * 5) % kFunctions;
                int id = -1;
                // Functions are compared on the whole word, matching the earlier function test.
                Code_Function_Find(f == 0 ? "scr_add" : ("bench_fn_" + std::to_string(f)).c_str(), &id);
                EXPECT_EQ(operand, uint32_t(id)) << k;
            }
        }
        RunnerTest::Unload();
        g_Headless = true;
        for (int f = 1; f < kFunctions; ++f)
            Code_Function_Add(("bench_fn_" + std::to_string(f)).c_str(),
                              [](RValue*, CInstance*, CInstance*, int, RValue*) {}, -1);

        // Variable 2's second step jumps far past the file; variable 5 (same
        // group of records) starts outside the code at once.  Function 3's
        // second step leaves the code backwards, function 4 starts outside it.
        gdw::WriteOptions options;
        // The first-reference field sits at offset 16 of a VARI record in the newer layout and at
        // offset 8 in the older one. Writing at first2+4 changes var_2's second step, which shows
        // that the operand word of each referencing instruction holds the distance to the next
        // reference. 0x00FFFFF0 sends that step far past the file. Pointing a first reference at
        // STRG's payload puts it outside the code at once.
        options.postProcess = [version](gdw::Bytes& b, const gdw::Layout& l) {
            size_t firstAt = version > 14 ? 16 : 8;
            uint32_t first2 = 0, strg = l.Find("STRG")->payload, far = 0x00FFFFF0u, back = 0x80000000u;
            memcpy(&first2, b.data() + l.Symbol("VARI[2]") + firstAt, 4);
            memcpy(b.data() + first2 + 4, &far, 4);
            memcpy(b.data() + l.Symbol("VARI[5]") + firstAt, &strg, 4);
            uint32_t first3 = 0;
            memcpy(&first3, b.data() + l.Symbol("FUNC[3]") + 8, 4);
            memcpy(b.data() + first3 + 4, &back, 4);
            memcpy(b.data() + l.Symbol("FUNC[4]") + 8, &strg, 4);
        };
        gdw::Bytes damaged = gdw::WriteBytes(build(version), options);
        ConsoleCapture broken;
        RunnerTest::LoadResult r = RunnerTest::Load(damaged);
        // The variables fail in the first pass. Only var_2, which comes first in the table, is
        // reported, even though var_5 breaks at its first step.
        EXPECT_FALSE(r.firstPass);
        EXPECT_NE(broken.Text().find("reference 1 of var_2 (offset"), std::string::npos) << broken.Text();
        EXPECT_EQ(broken.Text().find("var_5"), std::string::npos) << broken.Text();
        RunnerTest::Unload();
        g_Headless = true;

        // With the variables whole, the functions' pass reports function 3.
        options.postProcess = [](gdw::Bytes& b, const gdw::Layout& l) {
            uint32_t first3 = 0, strg = l.Find("STRG")->payload, back = 0x80000000u;
            memcpy(&first3, b.data() + l.Symbol("FUNC[3]") + 8, 4);
            memcpy(b.data() + first3 + 4, &back, 4);
            memcpy(b.data() + l.Symbol("FUNC[4]") + 8, &strg, 4);
        };
        for (int f = 1; f < kFunctions; ++f)
            Code_Function_Add(("bench_fn_" + std::to_string(f)).c_str(),
                              [](RValue*, CInstance*, CInstance*, int, RValue*) {}, -1);
        ConsoleCapture brokenFunction;
        r = RunnerTest::Load(gdw::WriteBytes(build(version), options));
        EXPECT_TRUE(r.firstPass);
        EXPECT_FALSE(r.fullPass);
        EXPECT_NE(brokenFunction.Text().find("reference 1 of bench_fn_3 (offset"), std::string::npos)
            << brokenFunction.Text();
        EXPECT_EQ(brokenFunction.Text().find("bench_fn_4"), std::string::npos) << brokenFunction.Text();
        RunnerTest::Unload();
        g_Headless = true;
        for (int f = 1; f < kFunctions; ++f)
            Code_Function_Add(("bench_fn_" + std::to_string(f)).c_str(),
                              [](RValue*, CInstance*, CInstance*, int, RValue*) {}, -1);
    }
}

// The expected words show the compare's kind 3 landing in the second byte of its new word,
// 0x15000300. The two operand words of the type 0 instruction are skipped unchanged, and the
// renumbering picks up again at byte 20.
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
    // Two further mappings are checked directly through the mapping function, without going
    // through a load.
    EXPECT_EQ(CodeTables_MapOldOpcode(17), 21);
    EXPECT_EQ(CodeTables_MapOldOpcode(23), 22);
}

// Entries of different lengths, one without bytecode and one whose last
// operand would run past its end, are each renumbered word for word.
TEST_F(CodeTables, OldBytecodeOfEveryEntryIsRenumberedWhateverItsLength)
{
    struct Instruction {
        uint32_t word, renumbered;
        int operandWords;
    };
    // Each kind pairs an old word with its expected new word and the number of operand words that
    // follow it.
    const Instruction kinds[] = {
        {0x13000000u, 0x15000300u, 0},  // compare, kind 3
        {0x10000000u, 0x14000000u, 0},
        {0x41000000u, 0x45000000u, 2},  // type 0: an 8-byte operand
        {0x42050000u, 0x46050000u, 1},  // type 5: a 4-byte operand
        {0x1F000000u, 0x1F000000u, 0},
    };
    gdw::Game game = RunnerTest::TestGameModel();
    game.header.version = 14;
    std::vector<std::vector<uint32_t>> before(4), after(4);
    // Entry 1 has no bytecode at all, and entry 2 is the longest, at 41 instructions plus their
    // operands.
    const int counts[4] = {3, 0, 41, 7};
    for (int e = 0; e < 4; ++e) {
        for (int k = 0; k < counts[e]; ++k) {
            // The kinds rotate per entry: entry 0 uses kinds 0, 3 and 1 for k = 0, 1 and 2, and
            // entry 3 starts at kind 3.
            const Instruction& in = kinds[(k * 3 + e) % 5];
            before[size_t(e)].push_back(in.word);
            after[size_t(e)].push_back(in.renumbered);
            for (int w = 0; w < in.operandWords; ++w) {
                before[size_t(e)].push_back(0x13131313u);  // operand bytes are left alone
                after[size_t(e)].push_back(0x13131313u);
            }
        }
    }
    // Entry 3 ends in a word whose 8-byte operand is cut short: the walk ends
    // there, and the operand's one word is not taken for an instruction.
    before[3].push_back(0x41000000u);
    // The trailing 0x10000000 would become 0x14000000 if it were read as an instruction, so
    // staying 0x10000000 shows that it was skipped as an operand word.
    after[3].push_back(0x45000000u);
    before[3].push_back(0x10000000u);
    after[3].push_back(0x10000000u);
    for (int e = 0; e < 4; ++e) {
        gdw::Bytes code;
        for (size_t w = 0; w < before[size_t(e)].size(); ++w) PutWord(code, 4 * w, before[size_t(e)][w]);
        game.code[size_t(e)].bytecode = code;
    }
    gdw::Output out = gdw::Write(game);
    ConsoleCapture capture;
    ASSERT_TRUE(RunnerTest::Load(out.bytes).fullPass) << capture.Text();
    for (int e = 0; e < 4; ++e) {
        // Entry 1 is skipped because it has no words to check.
        if (after[size_t(e)].empty()) continue;
        uint32_t at = out.layout.Symbol("CODE.bytecode[" + std::to_string(e) + "]");
        for (size_t w = 0; w < after[size_t(e)].size(); ++w)
            EXPECT_EQ(WordAt(at + 4 * uint32_t(w)), after[size_t(e)][w]) << "entry " << e << " word " << w;
    }
}

// A version 15 file keeps its opcodes as written, even with code entry 3 sharing entry 0's
// bytecode from offset 4.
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

// The console lines must appear in this order with these counts, and the instance count read back
// through the API must be the same 2.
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

// Strings are numbered from 0, so index 1 is "second one", whose length is 10. An index equal to
// the count lies past the end and gives a null pointer.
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
    // Each case either damages the model before it is written or patches the written bytes
    // afterwards, and each must fail the first pass with its own console message.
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
             // Points the variable's first reference, at offset 8 of its record, into the string
             // table.
             memcpy(b.data() + l.Symbol("VARI[0]") + 8, &strg, 4);
         },
         "lies outside the code"},
        {"a chain longer than the code",
         [](gdw::Game& g) {
             gdw::VariableRecord v;
             v.name = std::string("hp");
             // Asks for 0x7FFFFFFF occurrences, more than the code chunk can hold.
             v.occurrences = 0x7FFFFFFF;
             g.variables.push_back(v);
         },
         nullptr, "more than the code chunk holds"},
        {"a code count past the chunk", nullptr,
         [](gdw::Bytes& b, const gdw::Layout& l) {
             uint32_t huge = 0x10000000;
             // 0x10000000 is 268435456, the entry count quoted in the expected message.
             memcpy(b.data() + l.Find("CODE")->payload, &huge, 4);
         },
         "lists 268435456 entries"},
        {"a code record outside the chunk", nullptr,
         [](gdw::Bytes& b, const gdw::Layout& l) {
             uint32_t far = uint32_t(b.size() - 4);
             // After the count word, entry k's offset sits at payload + 4 + 4k, so this word
             // belongs to entry 1. It is pointed at the file's last four bytes.
             memcpy(b.data() + l.Find("CODE")->payload + 8, &far, 4);
         },
         "code entry 1 (offset"},
        {"a string without its end", nullptr,
         [](gdw::Bytes& b, const gdw::Layout& l) {
             uint32_t first = 0;
             // The word at payload + 4 is the first string's offset, and the length word found
             // there is set to 0x7FFFFFF0.
             memcpy(&first, b.data() + l.Find("STRG")->payload + 4, 4);
             uint32_t huge = 0x7FFFFFF0;
             memcpy(b.data() + first, &huge, 4);
         },
         "does not end inside the file"},
        {"a name outside the file", nullptr,
         [](gdw::Bytes& b, const gdw::Layout& l) {
             uint32_t far = 0xFFFFFF00;
             // The first word of code entry 2's record is its name offset, which is set to
             // 0xFFFFFF00.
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
    // An instance count of 0 gives two slots, so the second "hp" record, with index 7, cannot be
    // placed and cannot be named.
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

// With g_LaunchedByGame set, a missing function still lets the load finish, but it sets the
// link-failure flag and makes the next room change end the game.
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

// After the load, the compiled names hold their ids. scr_add gets 100000, and tg_log gets a
// built-in's id. An unknown function stays at -1. ammo is a game variable at 100000 or above,
// while x is a built-in below 10000. Both names for hp share one id.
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
