/*
 * Tests the script table, which is loaded from a record chunk inside a data image, from the legacy
 * stream form, or from the global-initialisation chunk. Script_Prepare then binds each script to a
 * compiled function or to bytecode, and Script_Execute calls it. Every test relies on the globals
 * SetUp sets: headless, compiled-code mode, and records without code indexes. TearDown restores
 * them and unloads the test game, so each test starts from an empty table. A failed load is
 * expected to leave zero scripts and to print a message beginning with the loader's name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/CStream.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"
#include "support/TestGame.h"

namespace {

using TestGame::record;

// Each test changes process-wide globals, so this fixture resets them on both sides of the test.
class Scripts : public testing::Test {
protected:
    void SetUp() override
    {
        g_Headless = true;
        g_ErrorEnding = false;
        g_CompiledCodeMode = true;
        g_RecordsCarryCodeIndexes = false;
    }
    void TearDown() override
    {
        // One test points g_pGlobal at a local of its own frame, so it is cleared here to stop it
        // outliving that test.
        g_pGlobal = nullptr;
        g_CompiledCodeMode = true;
        g_RecordsCarryCodeIndexes = false;
        g_ObjectMode = false;
        // Drops any bytecode-source callback a test installed, so later tests in bytecode mode
        // start without one.
        Code_SetBytecodeSource(nullptr);
        TestGame::Unload();
    }
};

TEST_F(Scripts, ChunkFillsTheTable)
{
    // The test game's chunk holds three slots, and slot 1 is empty.
    ASSERT_TRUE(TestGame::Load());
    EXPECT_EQ(Script_GetCount(), 3);
    EXPECT_TRUE(Script_Exists(0));
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_TRUE(Script_Exists(2));
    EXPECT_FALSE(Script_Exists(3));
    EXPECT_FALSE(Script_Exists(-1));
    EXPECT_STREQ(Script_GetName(0), "scr_add");
    // An empty, negative or out-of-range index gives the text "<undefined>", not a null pointer.
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    EXPECT_STREQ(Script_GetName(-1), "<undefined>");
    EXPECT_STREQ(Script_GetName(3), "<undefined>");
    EXPECT_EQ(Script_GetScript(2)->m_codeIndex, TestGame::CODE_SCR_TRACE);
    EXPECT_EQ(Script_Find("scr_trace"), 2);
    EXPECT_EQ(Script_Find("nope"), -1);
    // A null name is looked up like an unknown one and gives -1.
    EXPECT_EQ(Script_Find(nullptr), -1);
    // GetText hands back an allocated copy that must be freed with MEM_FREE, even when it is
    // empty.
    char* text = Script_GetScript(0)->GetText();
    EXPECT_STREQ(text, "") << "scripts that carry code indexes have no text";
    MEM_FREE(text);
}

TEST_F(Scripts, FindGivesTheHighestIndexOfAName)
{
    // Each pair is a name and a code index, and a null name makes an empty slot.
    TestGame::Image image = TestGame::BuildScriptImage({{"twin", 0}, {"other", 0}, {"twin", 3}, {nullptr, 0}});
    ASSERT_TRUE(Script_Load(image.Scpt(), image.scptSize, image.Span()));
    // "twin" sits at slots 0 and 2, and Find returns 2, so the later of two equal names wins.
    EXPECT_EQ(Script_Find("twin"), 2);
}

TEST_F(Scripts, ExtraEntriesFollowTheChunkSlots)
{
    // Registered before the load, the extra entry is placed after the chunk's slots. Two slots
    // ("a" and an empty one) put it at index 2, for a count of 3.
    Script_AddExtraEntry("gml_extra_one", 3, 77);
    TestGame::Image image = TestGame::BuildScriptImage({{"a", 0}, {nullptr, 0}});
    ASSERT_TRUE(Script_Load(image.Scpt(), image.scptSize, image.Span()));
    EXPECT_EQ(Script_GetCount(), 3);
    ASSERT_TRUE(Script_Exists(2));
    EXPECT_STREQ(Script_GetName(2), "gml_extra_one");
    EXPECT_EQ(Script_GetScript(2)->m_codeIndex, 3);
    EXPECT_EQ(Script_GetScript(2)->m_extra, 77);
    // Loading again (a restart) keeps the same table.
    ASSERT_TRUE(Script_Load(image.Scpt(), image.scptSize, image.Span()));
    // A second load does not append the extra entry again, so the count stays 3.
    EXPECT_EQ(Script_GetCount(), 3);
}

TEST_F(Scripts, PrepareBindsAndRunsTheGlobalInitialisationOnce)
{
    int globalObject = 0;
    // The initialisation must receive exactly this address as its self, which is checked by
    // comparing pointers.
    g_pGlobal = reinterpret_cast<CInstance*>(&globalObject);
    ASSERT_TRUE(TestGame::Load());
    // The test game's global-initialisation chunk holds one entry.
    EXPECT_EQ(Script_GetGlobalInitCount(), 1);
    ASSERT_TRUE(Script_Prepare());
    // Prepare runs that entry once.
    EXPECT_EQ(record.globalInitRuns, 1);
    EXPECT_EQ(record.globalInitSelf, g_pGlobal);
    EXPECT_NE(Script_GetScript(0)->ScriptFunction(), nullptr);
    // A bound compiled function is named "qvl_Script_" followed by the script name.
    EXPECT_STREQ(Script_GetScript(0)->m_pCompiled->name, "qvl_Script_scr_add");
}

TEST_F(Scripts, ExecuteConsumesItsArgumentsAndRestoresTheCurrentOnes)
{
    ASSERT_TRUE(TestGame::Load());
    ASSERT_TRUE(Script_Prepare());

    RValue args[3];
    args[0] = RValue_MakeReal(4);
    args[1] = RValue_MakeReal(5);
    RValue_InitString(&args[2], "third");
    // The string argument gets its flags cleared, as the other tests do for every string they
    // pass.
    args[2].flags = 0;
    RValue outer = RValue_MakeReal(99);
    // An outer argument frame is installed so the test can check that Script_Execute puts it back
    // afterwards.
    g_pCurrentArguments = &outer;
    g_CurrentArgumentCount = 1;

    RValue result = RValue_MakeUndefined();
    // scr_add returns 4 + 5 = 9. All three arguments, the string among them, must be undefined
    // afterwards.
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, 3, &result, args));
    EXPECT_EQ(RValue_Kind(result), VALUE_REAL);
    EXPECT_EQ(result.val, 9.0);
    for (const RValue& a : args) EXPECT_EQ(RValue_Kind(a), VALUE_UNDEFINED);
    EXPECT_EQ(g_pCurrentArguments, &outer);
    EXPECT_EQ(g_CurrentArgumentCount, 1);

    // Inside the call the passed arguments are the current ones.
    RValue two[2] = {RValue_MakeReal(1), RValue_MakeReal(2)};
    // scr_trace records the argument frame it saw and returns the argument count, here 2.
    EXPECT_TRUE(Script_Execute(2, nullptr, nullptr, 2, &result, two));
    EXPECT_EQ(record.currentArgumentCount, 2);
    EXPECT_EQ(record.currentArguments, two);
    EXPECT_EQ(result.val, 2.0);
    // Clears the globals so they do not point at this test's local after it ends.
    g_pCurrentArguments = nullptr;
    g_CurrentArgumentCount = 0;
}

TEST_F(Scripts, ExecuteWithManyArguments)
{
    ASSERT_TRUE(TestGame::Load());
    ASSERT_TRUE(Script_Prepare());
    RValue args[40];
    for (int i = 0; i < 40; ++i) {
        RValue_InitString(&args[i], "x");
        args[i].flags = 0;
    }
    RValue result = RValue_MakeUndefined();
    // With 40 arguments scr_trace returns 40, so the call takes any count the caller passes.
    EXPECT_TRUE(Script_Execute(2, nullptr, nullptr, 40, &result, args));
    EXPECT_EQ(result.val, 40.0);
    for (const RValue& a : args) EXPECT_EQ(RValue_Kind(a), VALUE_UNDEFINED);
}

TEST_F(Scripts, ExecuteOfAMissingOrUnboundScriptIsRefused)
{
    ASSERT_TRUE(TestGame::Load());
    RValue arg = RValue_MakeReal(1);
    RValue result = RValue_MakeUndefined();
    // Before Prepare nothing is bound, so the call is refused and its argument is left untouched.
    EXPECT_FALSE(Script_Execute(0, nullptr, nullptr, 1, &result, &arg)) << "not prepared: nothing to call";
    EXPECT_EQ(RValue_Kind(arg), VALUE_REAL) << "arguments of a refused call stay";
    ASSERT_TRUE(Script_Prepare());
    // Slot 1 is empty, 3 is past the table and -1 is negative, and each is refused.
    EXPECT_FALSE(Script_Execute(1, nullptr, nullptr, 1, &result, &arg));
    EXPECT_FALSE(Script_Execute(3, nullptr, nullptr, 1, &result, &arg));
    EXPECT_FALSE(Script_Execute(-1, nullptr, nullptr, 1, &result, &arg));
    // Zero arguments with a null array is accepted, and scr_add of nothing gives 0.
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_EQ(result.val, 0.0);
    // A null result pointer is accepted, and the argument is still consumed.
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, 1, nullptr, &arg)) << "no result wanted";
    EXPECT_EQ(RValue_Kind(arg), VALUE_UNDEFINED);
}

TEST_F(Scripts, ScriptOutsideTheCompiledTableFailsToPrepare)
{
    ASSERT_TRUE(TestGame::Load());
    // Reloads the chunk with a record whose code index, 57, lies past the compiled table of 4
    // entries.
    TestGame::Image image = TestGame::BuildScriptImage({{"scr_add", 0}, {"scr_lost", 57}});
    ASSERT_TRUE(Script_Load(image.Scpt(), image.scptSize, image.Span()));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Script_Prepare());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("script scr_lost has no compiled function (code index 57 of 4)"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR!!! :: COMPILATION ERROR in Script: scr_lost\n"), std::string::npos) << out;
    // A script that fails to prepare does not set the global error-ending flag.
    EXPECT_FALSE(g_ErrorEnding) << "non-fatal";
}

TEST_F(Scripts, BadScriptChunksFailCleanly)
{
    TestGame::Image good = TestGame::BuildScriptImage({{"a", 0}, {"b", 1}});
    // Where the slot table and the records lie in `good`.
    size_t table = good.scptOffset + 4;
    uint32_t firstRecord;
    // The first slot word holds the first record's offset within the whole image, which is why the
    // cases index the image bytes by it.
    memcpy(&firstRecord, &good.bytes[table], 4);

    // Each case changes a copy of the good image and may shorten the declared chunk size by `cut`
    // bytes.
    struct Case {
        const char* what;
        void (*mutate)(TestGame::Image&, size_t table, uint32_t record);
        size_t cut;
    };
    const Case cases[] = {
        {"short chunk", [](TestGame::Image&, size_t, uint32_t) {}, good.scptSize - 2},
        {"slot count beyond the chunk",
         [](TestGame::Image& im, size_t t, uint32_t) {
             // Writes a count of 0x00100000 slots into the count word just before the table, far
             // more slots than the chunk's bytes can hold.
             uint32_t many = 0x00100000;
             memcpy(&im.bytes[t - 4], &many, 4);
         },
         0},
        {"record outside the data",
         [](TestGame::Image& im, size_t t, uint32_t) { memset(&im.bytes[t], 0x7F, 4); }, 0},
        {"record cut by the data's end",
         [](TestGame::Image& im, size_t t, uint32_t) {
             // Points the first slot 4 bytes before the end of the data, so a record longer than
             // one word runs off the end.
             uint32_t nearEnd = uint32_t(im.bytes.size() - 4);
             memcpy(&im.bytes[t], &nearEnd, 4);
         },
         0},
        {"name outside the data",
         [](TestGame::Image& im, size_t, uint32_t r) { memset(&im.bytes[r], 0x7F, 4); }, 0},
        {"unterminated name",
         [](TestGame::Image& im, size_t, uint32_t r) {
             // Appends a final byte with no terminator after it and points the record's name word
             // at it.
             im.bytes.push_back('q');
             uint32_t last = uint32_t(im.bytes.size() - 1);
             memcpy(&im.bytes[r], &last, 4);
         },
         0},
    };
    for (const Case& c : cases) {
        // Every case starts again from an unchanged copy of the good image.
        TestGame::Image img = good;
        c.mutate(img, table, firstRecord);
        testing::internal::CaptureStdout();
        // Only the short-chunk case uses a non-zero cut. It drops 2 bytes, so the last slot word
        // is no longer whole.
        EXPECT_FALSE(Script_Load(img.Scpt(), img.scptSize - c.cut, img.Span())) << c.what;
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Script_Load: "), std::string::npos) << c.what;
        EXPECT_EQ(Script_GetCount(), 0) << c.what;
    }
    testing::internal::CaptureStdout();
    // A null chunk is refused as well, and the captured output is discarded.
    EXPECT_FALSE(Script_Load(nullptr, 0, good.Span()));
    testing::internal::GetCapturedStdout();
}

TEST_F(Scripts, TextRecordsWhenTheDataCarriesNoCodeIndexes)
{
    // With compiled-code mode off, the loaded record keeps its text and m_hasCodeIndex comes out
    // false.
    g_CompiledCodeMode = false;
    // Build an image whose record's second word is the offset of a text.
    TestGame::Image image = TestGame::BuildScriptImage({{"scr_text", 0}});
    uint32_t record;
    // Reads the record offset held in the first slot word.
    memcpy(&record, &image.bytes[image.scptOffset + 4], 4);
    uint32_t textAt = uint32_t(image.bytes.size());
    const char text[] = "return 1;";
    // Appends the text at the end of the image. Using sizeof copies its terminating zero too.
    image.bytes.insert(image.bytes.end(), text, text + sizeof text);
    // The record's second word, 4 bytes in, is made to hold the text's offset.
    memcpy(&image.bytes[record + 4], &textAt, 4);
    ASSERT_TRUE(Script_Load(image.Scpt(), image.scptSize, image.Span()));
    char* copy = Script_GetScript(0)->GetText();
    EXPECT_STREQ(copy, "return 1;");
    MEM_FREE(copy);
    EXPECT_FALSE(Script_GetScript(0)->m_hasCodeIndex);

    uint32_t bad = 0x7FFFFFF0;
    // An offset far beyond the image must make the load fail.
    memcpy(&image.bytes[record + 4], &bad, 4);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Script_Load(image.Scpt(), image.scptSize, image.Span()));
    testing::internal::GetCapturedStdout();
}

TEST_F(Scripts, GlobalInitialisationChunkIsBounded)
{
    uint32_t words[3] = {2, 5, 6};
    // The first word is the count, 2, followed by two entries, which fill 12 bytes exactly.
    EXPECT_TRUE(Script_LoadGlobalInit(reinterpret_cast<uint8_t*>(words), 12));
    EXPECT_EQ(Script_GetGlobalInitCount(), 2);
    testing::internal::CaptureStdout();
    // Eight bytes hold the count and only one entry, so the load fails and the count drops to 0.
    EXPECT_FALSE(Script_LoadGlobalInit(reinterpret_cast<uint8_t*>(words), 8));
    EXPECT_EQ(Script_GetGlobalInitCount(), 0);
    // Three bytes cannot even hold the count word.
    EXPECT_FALSE(Script_LoadGlobalInit(reinterpret_cast<uint8_t*>(words), 3));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Script_LoadGlobalInit: "), std::string::npos);
}

TEST_F(Scripts, BytecodeScriptWithoutCodeIsANoOpThatKeepsItsArguments)
{
    g_CompiledCodeMode = false;
    g_RecordsCarryCodeIndexes = true;
    // Bytecode mode with one code entry, whose bytes come from the callback installed below.
    g_CodeEntryCount = 1;
    static const uint8_t nothing[1] = {0};
    // The source gives every index a name and zero-length code.
    Code_SetBytecodeSource([](int, CodeEntryBytecode* e) {
        e->name = "gml_Script_empty";
        e->code = nothing;
        e->length = 0;
        return true;
    });
    TestGame::Image image = TestGame::BuildScriptImage({{"empty", 0}});
    ASSERT_TRUE(Script_Load(image.Scpt(), image.scptSize, image.Span()));
    ASSERT_TRUE(Script_Prepare());
    // Prepare bound the script to bytecode instead of a compiled function.
    ASSERT_NE(Script_GetScript(0)->m_pCode, nullptr);

    RValue arg;
    RValue_InitString(&arg, "kept");
    arg.flags = 0;
    RValue result = RValue_MakeUndefined();
    // Running empty bytecode succeeds but does not consume the argument, unlike the compiled path.
    // The test therefore releases the string itself.
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, 1, &result, &arg));
    EXPECT_EQ(RValue_Kind(arg), VALUE_STRING);
    RValue_Release(&arg);
}

TEST_F(Scripts, BytecodeModeWithoutCodeTableFailsToPrepare)
{
    g_CompiledCodeMode = false;
    g_RecordsCarryCodeIndexes = true;
    TestGame::Image image = TestGame::BuildScriptImage({{"orphan", 0}});
    ASSERT_TRUE(Script_Load(image.Scpt(), image.scptSize, image.Span()));
    testing::internal::CaptureStdout();
    // No bytecode source is installed in this test, so the script cannot be bound and Prepare
    // fails.
    EXPECT_FALSE(Script_Prepare());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("COMPILATION ERROR in Script: orphan"), std::string::npos);
}

// A slot of the legacy stream form: present with a name and a text.
void WriteSlot(CStream* out, const char* name, int32_t entryVersion, const char* text)
{
    // A slot is written as a presence flag, the name, then the entry version.
    out->WriteBoolean(true);
    out->WriteString(name);
    out->WriteInteger(entryVersion);
    // Version 400 text is scrambled with SCRIPT_TEXT_SEED and compressed into `out`. Any other
    // version writes it as a plain string.
    if (entryVersion == 400) {
        CStream plain;
        plain.WriteString(text);
        plain.Scramble(SCRIPT_TEXT_SEED, 0, 0);
        ZCompressStream(out, &plain);
    } else {
        out->WriteString(text);
    }
}

TEST_F(Scripts, LegacyStreamFormKeepsScrambledAndPlainTexts)
{
    CStream data;
    // The outer header: format version 800, then the slot count 3.
    data.WriteInteger(800);
    data.WriteInteger(3);
    CStream slot0, slot1, slot2;
    WriteSlot(&slot0, "scr_old", 400, "show_message(1)");
    // Slot 1 carries only a false presence flag, so it loads as an empty slot.
    slot1.WriteBoolean(false);
    WriteSlot(&slot2, "scr_plain", 800, "x = 2");
    // In version 800 each slot is compressed on its own into the data stream.
    ZCompressStream(&data, &slot0);
    ZCompressStream(&data, &slot1);
    ZCompressStream(&data, &slot2);
    // Rewinds so the loader reads from the first header word.
    data.SetPosition(0);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Script_LoadStream(&data));
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(Script_GetCount(), 3);
    EXPECT_EQ(Script_Find("scr_old"), 0);
    EXPECT_FALSE(Script_Exists(1));
    // GetText unscrambles the version-400 text.
    char* text = Script_GetScript(0)->GetText();
    EXPECT_STREQ(text, "show_message(1)");
    MEM_FREE(text);
    // A second call gives the same text, so unscrambling works on a copy and leaves the stored
    // stream as it was.
    text = Script_GetScript(0)->GetText();
    EXPECT_STREQ(text, "show_message(1)") << "the stored stream stays scrambled";
    MEM_FREE(text);
    text = Script_GetScript(2)->GetText();
    EXPECT_STREQ(text, "x = 2");
    MEM_FREE(text);
}

TEST_F(Scripts, BadLegacyStreamsFailWithAnEmptyTable)
{
    // A version-400 outer stream holds its slots without compression, and a slot of entry version
    // 800 inside it loads.
    CStream v400;
    v400.WriteInteger(400);
    v400.WriteInteger(1);
    WriteSlot(&v400, "ok", 800, "fine");
    v400.SetPosition(0);
    ASSERT_TRUE(Script_LoadStream(&v400));
    EXPECT_EQ(Script_GetCount(), 1);

    CStream wrongVersion;
    // Outer version 500 is not accepted.
    wrongVersion.WriteInteger(500);
    wrongVersion.WriteInteger(0);
    wrongVersion.SetPosition(0);

    CStream hugeCount;
    hugeCount.WriteInteger(400);
    // A count of one million with no slot data behind it.
    hugeCount.WriteInteger(1000000);
    hugeCount.SetPosition(0);

    CStream badEntry;
    badEntry.WriteInteger(400);
    badEntry.WriteInteger(1);
    badEntry.WriteBoolean(true);
    badEntry.WriteString("s");
    // Entry version 123 is not accepted.
    badEntry.WriteInteger(123);
    badEntry.SetPosition(0);

    CStream notCompressed;
    notCompressed.WriteInteger(800);
    notCompressed.WriteInteger(1);
    // A version-800 slot whose bytes are not valid compressed data.
    notCompressed.WriteInteger(8);
    notCompressed.WriteInteger(0x12345678);
    notCompressed.WriteInteger(0x12345678);
    notCompressed.SetPosition(0);

    // Each bad stream fails, prints a "Script_LoadStream: " message and leaves zero scripts.
    for (CStream* s : {&wrongVersion, &hugeCount, &badEntry, &notCompressed}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Script_LoadStream(s));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Script_LoadStream: "), std::string::npos);
        EXPECT_EQ(Script_GetCount(), 0);
    }
    testing::internal::CaptureStdout();
    // A null stream is refused.
    EXPECT_FALSE(Script_LoadStream(nullptr));
    testing::internal::GetCapturedStdout();
}

}  // namespace
