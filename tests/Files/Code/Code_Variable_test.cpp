/*
 * Tests how variable names map to ids. Built-in names keep their built-in index, and other names
 * get ids counting up from 100000. After Code_Variable_Init, names are stored per scope in a
 * global table and an instance table, where a slot gives the id 100000 plus slot.
 * Code_Variable_GetName turns an id back into a name, using a code entry's local-name list when
 * Code_Variable_LoadLocals has loaded one. The fixture builds the built-in table first, and
 * afterwards clears g_pGlobal, g_ObjectMode and the loaded game, because these globals outlive
 * each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Variable.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "support/TestGame.h"
#include "tools/gamedata/Writer.h"

namespace {

class VariableNames : public testing::Test {
protected:
    void SetUp() override { Variable_BuiltIn_Init(); }
    void TearDown() override
    {
        g_pGlobal = nullptr;
        g_ObjectMode = false;
        TestGame::Unload();
    }
};

TEST_F(VariableNames, BuiltinNamesKeepTheirIndexAndUserNamesAppendOnce)
{
    int alpha = Code_Variable_Find("image_alpha");
    EXPECT_EQ(alpha, Variable_BuiltIn_Find("image_alpha"));
    EXPECT_EQ(Code_Variable_GetUserCount(), 0) << "a built-in is not added";

    // User ids are handed out in order of first lookup, so hp gets 100000 and ammo 100001, and a
    // second lookup of hp returns its first id instead of adding another.
    EXPECT_EQ(Code_Variable_Find("hp"), 100000);
    EXPECT_EQ(Code_Variable_Find("ammo"), 100001);
    EXPECT_EQ(Code_Variable_Find("hp"), 100000);
    EXPECT_EQ(Code_Variable_GetUserCount(), 2);
    EXPECT_EQ(Code_Variable_FindExisting("ammo"), 100001);
    EXPECT_EQ(Code_Variable_FindExisting("never"), -1);
    EXPECT_EQ(Code_Variable_GetUserCount(), 2) << "FindExisting appends nothing";
    // A null name gives -1 and adds nothing.
    EXPECT_EQ(Code_Variable_Find(nullptr), -1);
}

TEST_F(VariableNames, PlainFormNamesIds)
{
    Code_Variable_Find("hp");
    // With no code entry and no scoped tables, ids below 100000 name built-ins (index 0 is x) and
    // ids from 100000 index the user list. Here 100001 is past the one user name and 5000 is past
    // the built-ins.
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 0), "x");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 100000), "hp");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 100001), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 5000), "<unknown built-in variable>");
}

TEST_F(VariableNames, ScopedTablesStoreByScopeAndRefuseSlotsOutsideThem)
{
    // Init takes the sizes of the two tables; the message checked below confirms that the -1 table
    // has 3 slots.
    Code_Variable_Init(2, 3);
    EXPECT_TRUE(Code_Variable_IsScoped());
    // SetName returns 100000 plus the slot for the -5 and -1 scopes, and the built-in index when
    // the name is a built-in.
    EXPECT_EQ(Code_Variable_SetName("lives_total", -5, 1), 100001);
    EXPECT_EQ(Code_Variable_SetName("hp", -1, 0), 100000);
    EXPECT_EQ(Code_Variable_SetName("ammo", -1, 2), 100002);
    EXPECT_EQ(Code_Variable_SetName("image_alpha", -6, 17), Variable_BuiltIn_Find("image_alpha"));
    EXPECT_EQ(Code_Variable_SetName("temp", -7, 4), 100004) << "other scopes store nothing";

    // A slot at or past the table's size, or a negative slot, is refused with -1 and a printed
    // message.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Code_Variable_SetName("bad", -1, 3), -1);
    EXPECT_EQ(Code_Variable_SetName("bad", -5, -1), -1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("bad has slot 3 outside its table of 3"), std::string::npos) << out;

    // FindGlobal and FindInstance search only their own table and return the slot, not the id.
    EXPECT_EQ(Code_Variable_FindGlobal("lives_total"), 1);
    EXPECT_EQ(Code_Variable_FindGlobal("hp"), -1);
    EXPECT_EQ(Code_Variable_FindInstance("ammo"), 2);
    EXPECT_EQ(Code_Variable_FindInstance("temp"), -1);
    EXPECT_EQ(Code_Variable_FindInstance(nullptr), -1) << "null entries never match";

    // A -5 scope is looked up in the global table only, so global slot 0, never set, stays
    // unknown. Scopes -1, -9 and -11, and a scope of 100000 or more, resolve through the instance
    // table, while -3 finds nothing.
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -5, 100001), "lives_total");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -5, 100000), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 100002), "ammo");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -9, 100000), "hp");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -11, 100000), "hp");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, 100123, 100000), "hp") << "an instance id scope";
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -1, 100003), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -3, 100000), "<unknown variable>");
}

TEST_F(VariableNames, FindNameUsesTheGlobalTableForTheGlobalObjectOnly)
{
    // The two int locals only supply distinct addresses. The test expects FindName to search the
    // global table when handed g_pGlobal and the instance table for any other pointer.
    Code_Variable_Init(1, 1);
    Code_Variable_SetName("g_only", -5, 0);
    Code_Variable_SetName("i_only", -1, 0);
    int globalObject = 0, instance = 0;
    g_pGlobal = reinterpret_cast<CInstance*>(&globalObject);
    CInstance* self = reinterpret_cast<CInstance*>(&instance);

    EXPECT_EQ(Code_Variable_FindName(g_pGlobal, "g_only"), 0);
    EXPECT_EQ(Code_Variable_FindName(g_pGlobal, "i_only"), -1);
    EXPECT_EQ(Code_Variable_FindName(self, "i_only"), 0);
    EXPECT_EQ(Code_Variable_FindName(self, "g_only"), -1);
    g_ObjectMode = true;
    EXPECT_EQ(Code_Variable_FindName(g_pGlobal, "i_only"), 0) << "object mode treats it like any instance";
    EXPECT_EQ(Code_Variable_FindName(g_pGlobal, "g_only"), -1);
}

// A game data image with a local-name chunk built by hand.
struct LocalsImage {
    // Starts with 8 zero bytes, so every text written later sits at offset 8 or beyond.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(8, 0);
    // Offset in bytes where the local-name chunk begins.
    size_t chunk = 0;

    // Appends t with its terminating zero and returns the offset it starts at, which the chunk
    // uses as a name reference.
    uint32_t Text(const char* t)
    {
        size_t at = bytes.size();
        bytes.insert(bytes.end(), t, t + strlen(t) + 1);
        return uint32_t(at);
    }
    // Appends w as four bytes in host byte order.
    void Word(uint32_t w)
    {
        uint8_t b[4];
        memcpy(b, &w, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
};

// The chunk holds a list count, then for each list its local count, the offset of its code entry's
// name, and one index and name-offset pair per local. Here the Step event has i at 0 and total at
// 1, and the script has tmp at 0.
LocalsImage TwoLists()
{
    LocalsImage img;
    uint32_t stepName = img.Text("gml_Object_obj_a_Step_0");
    uint32_t scrName = img.Text("gml_Script_scr_b");
    uint32_t i = img.Text("i"), total = img.Text("total"), tmp = img.Text("tmp");
    // The texts precede the chunk, so every name offset points back into the same image.
    img.chunk = img.bytes.size();
    img.Word(2);
    img.Word(2);
    img.Word(stepName);
    img.Word(0);
    img.Word(i);
    img.Word(1);
    img.Word(total);
    img.Word(1);
    img.Word(scrName);
    img.Word(0);
    img.Word(tmp);
    return img;
}

TEST_F(VariableNames, LocalNameListsNameLocalsOfTheirCodeEntry)
{
    Code_Variable_Init(0, 0);
    LocalsImage img = TwoLists();
    // The span covers the whole image, so name offsets are checked against it, while the size
    // passed covers only the chunk.
    GameDataSpan span{img.bytes.data(), img.bytes.size()};
    ASSERT_TRUE(Code_Variable_LoadLocals(img.bytes.data() + img.chunk, img.bytes.size() - img.chunk, span));

    // A local's id is 100000 plus its index in the list of the named code entry; the test expects
    // this for both scope -7 and scope -12.
    EXPECT_STREQ(Code_Variable_GetName("gml_Object_obj_a_Step_0", -7, 100001), "total");
    EXPECT_STREQ(Code_Variable_GetName("gml_Script_scr_b", -12, 100000), "tmp");
    EXPECT_STREQ(Code_Variable_GetName("gml_Script_scr_b", -7, 100001), "<unknown variable>")
        << "an index beyond the list's local count";
    // A code name with no list, or no code name at all, names no local.
    EXPECT_STREQ(Code_Variable_GetName("gml_Script_missing", -7, 100000), "<unknown variable>");
    EXPECT_STREQ(Code_Variable_GetName(nullptr, -7, 100000), "<unknown variable>");
}

TEST_F(VariableNames, LocalListsOfAWrittenGameDataFile)
{
    gdw::Game game;
    game.header.version = 15;  // the newer code tables, with local lists after FUNC
    game.AddCode("gml_Script_scr_walk");
    game.locals.push_back(gdw::LocalsList{std::string("gml_Script_scr_walk"),
                                          {gdw::LocalName{0, std::string("step")}, gdw::LocalName{1, std::string("dir")}}});
    game.locals.push_back(gdw::LocalsList{std::string("gml_Script_scr_idle"), {}});
    gdw::Output out = gdw::Write(game);
    const gdw::ChunkInfo* func = out.layout.Find("FUNC");
    ASSERT_NE(func, nullptr);
    // The chunk passed runs from the locals symbol to the end of FUNC's payload.
    uint32_t locals = out.layout.Symbol("FUNC.locals");
    GameDataSpan span{out.bytes.data(), out.bytes.size()};
    Code_Variable_Init(0, 0);
    ASSERT_TRUE(Code_Variable_LoadLocals(out.bytes.data() + locals, func->payload + func->size - locals, span));
    EXPECT_STREQ(Code_Variable_GetName("gml_Script_scr_walk", -7, 100001), "dir");
    // A list with no locals names nothing.
    EXPECT_STREQ(Code_Variable_GetName("gml_Script_scr_idle", -7, 100000), "<unknown variable>");
}

TEST_F(VariableNames, BadLocalNameChunksFailCleanly)
{
    Code_Variable_Init(0, 0);
    LocalsImage good = TwoLists();
    GameDataSpan goodSpan{good.bytes.data(), good.bytes.size()};
    ASSERT_TRUE(Code_Variable_LoadLocals(good.bytes.data() + good.chunk, good.bytes.size() - good.chunk, goodSpan));

    struct Case {
        const char* what;
        void (*mutate)(LocalsImage&);
        size_t cut;  // bytes cut from the chunk's end
    };
    // Each case damages one field of a fresh TwoLists image. Bytes 0 to 3 are the list count, 4 to
    // 7 the first list's local count, 8 to 11 its code name offset, and 16 to 19 the name offset
    // of i. 0x7F7F7F7F lies past the image, and cutting 4 bytes drops the last name offset.
    const Case cases[] = {
        {"truncated chunk", [](LocalsImage&) {}, 4},
        {"huge list count", [](LocalsImage& m) { memset(&m.bytes[m.chunk], 0xFF, 3); }, 0},
        {"negative local count", [](LocalsImage& m) { memset(&m.bytes[m.chunk + 4], 0xFF, 4); }, 0},
        {"code name outside the data", [](LocalsImage& m) { memset(&m.bytes[m.chunk + 8], 0x7F, 4); }, 0},
        {"local name outside the data", [](LocalsImage& m) { memset(&m.bytes[m.chunk + 16], 0x7F, 4); }, 0},
    };
    // Every damaged chunk must make the load return false and print a message naming the loader.
    for (const Case& c : cases) {
        LocalsImage img = TwoLists();
        c.mutate(img);
        GameDataSpan span{img.bytes.data(), img.bytes.size()};
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Code_Variable_LoadLocals(img.bytes.data() + img.chunk, img.bytes.size() - img.chunk - c.cut,
                                              span))
            << c.what;
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Code_Variable_LoadLocals: "), std::string::npos)
            << c.what;
    }
    // A name whose text runs to the end of the data without a terminator.
    LocalsImage img = TwoLists();
    // The z lies after the chunk, so the chunk size passed below still ends before it while the
    // span includes it. The first code name then points at text with no terminator before the data
    // ends.
    img.bytes.push_back('z');
    uint32_t unterminated = uint32_t(img.bytes.size() - 1);
    memcpy(&img.bytes[img.chunk + 8], &unterminated, 4);
    GameDataSpan span{img.bytes.data(), img.bytes.size()};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Code_Variable_LoadLocals(img.bytes.data() + img.chunk, img.bytes.size() - img.chunk - 1, span));
    testing::internal::GetCapturedStdout();

    EXPECT_STREQ(Code_Variable_GetName("gml_Object_obj_a_Step_0", -7, 100000), "i")
        << "a failed load keeps the lists of the last good one";
    testing::internal::CaptureStdout();
    // A null chunk fails as well.
    EXPECT_FALSE(Code_Variable_LoadLocals(nullptr, 0, span));
    testing::internal::GetCapturedStdout();
}

}  // namespace
